// Transformations of the geometry: TGeoMatrix (interface), TGeoIdentity, TGeoTranslation,
// TGeoRotation, TGeoCombiTrans and TGeoHMatrix (general rotation + translation).
//
// Every matrix maps a point of a daughter's local frame into its mother's frame:
// master = R * local + t, with R stored row-major. The matrices are plain, small value types
// (no name, no registration): millions of them may exist.
#pragma once

#include "RtypesCore.h"

class TGeoHMatrix;

/// Interface of all transformations. LocalToMaster/MasterToLocal act on three doubles.
class TGeoMatrix {
 public:
  virtual ~TGeoMatrix() = default;

  /// The translation (three doubles).
  virtual const Double_t* GetTranslation() const = 0;
  /// The rotation matrix, row-major (nine doubles).
  virtual const Double_t* GetRotationMatrix() const = 0;
  /// The name given at construction ("" for unnamed matrices).
  virtual const char* GetName() const { return ""; }

  /// True when the rotation is the identity matrix (exactly).
  Bool_t IsRotation() const;
  /// True when the translation is not zero.
  Bool_t IsTranslation() const;
  /// True for the identity transformation.
  Bool_t IsIdentity() const { return !IsRotation() && !IsTranslation(); }

  /// master = R * local + t.
  virtual void LocalToMaster(const Double_t* local, Double_t* master) const;
  /// master = R * local (directions).
  virtual void LocalToMasterVect(const Double_t* local, Double_t* master) const;
  /// local = R^T * (master - t).
  virtual void MasterToLocal(const Double_t* master, Double_t* local) const;
  /// local = R^T * master (directions).
  virtual void MasterToLocalVect(const Double_t* master, Double_t* local) const;

 protected:
  TGeoMatrix() = default;
  TGeoMatrix(const TGeoMatrix&) = default;
  TGeoMatrix& operator=(const TGeoMatrix&) = default;
};

/// The identity (gGeoIdentity is the shared instance).
class TGeoIdentity final : public TGeoMatrix {
 public:
  TGeoIdentity() = default;
  const Double_t* GetTranslation() const override;
  const Double_t* GetRotationMatrix() const override;
};

/// A pure translation.
class TGeoTranslation final : public TGeoMatrix {
 public:
  TGeoTranslation() = default;
  TGeoTranslation(Double_t dx, Double_t dy, Double_t dz) : fTranslation{dx, dy, dz} {}
  const Double_t* GetTranslation() const override { return fTranslation; }
  const Double_t* GetRotationMatrix() const override;
  void SetTranslation(Double_t dx, Double_t dy, Double_t dz);

 private:
  Double_t fTranslation[3] = {0, 0, 0};
};

/// A pure rotation.
class TGeoRotation final : public TGeoMatrix {
 public:
  TGeoRotation();
  /// Rotation from ROOT's Euler angles in degrees: R = Rz(phi) * Rx(theta) * Rz(psi).
  TGeoRotation(const char* name, Double_t phi, Double_t theta, Double_t psi);
  explicit TGeoRotation(const TGeoMatrix& other);
  TGeoRotation(const TGeoRotation& other);
  TGeoRotation& operator=(const TGeoRotation& other);
  ~TGeoRotation() override;

  const Double_t* GetTranslation() const override;
  const Double_t* GetRotationMatrix() const override { return fRotationMatrix; }
  const char* GetName() const override;

  /// Sets the Euler angles (degrees, convention as the constructor).
  void SetAngles(Double_t phi, Double_t theta, Double_t psi);
  /// Sets the matrix (row-major, nine doubles); the caller guarantees it is orthogonal.
  void SetMatrix(const Double_t* rot);
  /// this = Rx(angle) * this (degrees).
  void RotateX(Double_t angle);
  /// this = Ry(angle) * this (degrees).
  void RotateY(Double_t angle);
  /// this = Rz(angle) * this (degrees).
  void RotateZ(Double_t angle);
  /// The inverse rotation.
  TGeoRotation Inverse() const;

 private:
  void MultiplyLeftBy(const Double_t* m);
  Double_t fRotationMatrix[9];
  char* fName = nullptr;  // only named rotations pay for a name
};

/// A rotation followed by a translation (the rotation is copied).
class TGeoCombiTrans final : public TGeoMatrix {
 public:
  TGeoCombiTrans();
  TGeoCombiTrans(const TGeoTranslation& tr, const TGeoRotation& rot);
  /// A null rotation means none.
  TGeoCombiTrans(Double_t dx, Double_t dy, Double_t dz, TGeoRotation* rot);
  const Double_t* GetTranslation() const override { return fTranslation; }
  const Double_t* GetRotationMatrix() const override { return fRotationMatrix; }

 private:
  Double_t fTranslation[3];
  Double_t fRotationMatrix[9];
};

/// General transformation: rotation matrix and translation, identity by default.
class TGeoHMatrix final : public TGeoMatrix {
 public:
  TGeoHMatrix();
  TGeoHMatrix(const TGeoHMatrix& other) = default;
  /// Copy of any transformation.
  TGeoHMatrix(const TGeoMatrix& other);
  TGeoHMatrix& operator=(const TGeoHMatrix& other) = default;
  TGeoHMatrix& operator=(const TGeoMatrix& other);

  const Double_t* GetTranslation() const override { return fTranslation; }
  const Double_t* GetRotationMatrix() const override { return fRotationMatrix; }
  void SetTranslation(const Double_t* vect);
  void SetRotation(const Double_t* matrix);
  void SetDx(Double_t dx) { fTranslation[0] = dx; }
  void SetDy(Double_t dy) { fTranslation[1] = dy; }
  void SetDz(Double_t dz) { fTranslation[2] = dz; }

  /// this = this * right (apply `right` first, then this).
  void Multiply(const TGeoMatrix* right);
  void Multiply(const TGeoMatrix& right) { Multiply(&right); }
  /// this = left * this.
  void MultiplyLeft(const TGeoMatrix* left);
  void MultiplyLeft(const TGeoMatrix& left) { MultiplyLeft(&left); }
  /// this * right.
  TGeoHMatrix operator*(const TGeoMatrix& right) const;
  TGeoHMatrix& operator*=(const TGeoMatrix& right) { Multiply(&right); return *this; }
  /// The inverse transformation.
  TGeoHMatrix Inverse() const;

 private:
  Double_t fTranslation[3];
  Double_t fRotationMatrix[9];
};

/// The shared identity transformation (never null, never deleted).
extern TGeoIdentity* gGeoIdentity;
