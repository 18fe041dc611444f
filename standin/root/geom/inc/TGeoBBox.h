// TGeoBBox: a box of half-lengths fDX, fDY, fDZ (cm) centred at fOrigin of its local frame.
// Faces belong to the box (Contains is inclusive).
#pragma once

#include <cmath>

#include "TGeoShape.h"

class TGeoBBox : public TGeoShape {
 public:
  TGeoBBox() = default;
  /// Box of half-lengths dx, dy, dz; origin (three doubles) or nullptr for (0, 0, 0).
  TGeoBBox(Double_t dx, Double_t dy, Double_t dz, Double_t* origin = nullptr);
  TGeoBBox(const char* name, Double_t dx, Double_t dy, Double_t dz, Double_t* origin = nullptr);
  ~TGeoBBox() override = default;

  Double_t GetDX() const { return fDX; }
  Double_t GetDY() const { return fDY; }
  Double_t GetDZ() const { return fDZ; }
  const Double_t* GetOrigin() const { return fOrigin; }
  /// Changes the half-lengths.
  void SetBoxDimensions(Double_t dx, Double_t dy, Double_t dz, Double_t* origin = nullptr);

  Double_t GetAxisRange(Int_t iaxis, Double_t& lo, Double_t& hi) const override;
  Double_t Capacity() const override { return 8. * fDX * fDY * fDZ; }
  Bool_t Contains(const Double_t* point) const override {
    return std::abs(point[0] - fOrigin[0]) <= fDX && std::abs(point[1] - fOrigin[1]) <= fDY &&
           std::abs(point[2] - fOrigin[2]) <= fDZ;
  }
  Double_t DistFromInside(const Double_t* point, const Double_t* dir, Int_t iact = 1,
                          Double_t step = Big(), Double_t* safe = nullptr) const override;
  Double_t DistFromOutside(const Double_t* point, const Double_t* dir, Int_t iact = 1,
                           Double_t step = Big(), Double_t* safe = nullptr) const override;
  void ComputeNormal(const Double_t* point, const Double_t* dir, Double_t* norm) const override;

  /// As DistFromInside; also the axis (0, 1, 2) of the face reached.
  Double_t DistFromInsideAxis(const Double_t* point, const Double_t* dir, Int_t& axis) const;
  /// As DistFromOutside; also the axis of the face entered (-1 when the ray misses).
  Double_t DistFromOutsideAxis(const Double_t* point, const Double_t* dir, Int_t& axis) const;

 private:
  Double_t fDX = 0;
  Double_t fDY = 0;
  Double_t fDZ = 0;
  Double_t fOrigin[3] = {0, 0, 0};

  ClassDefOverride(TGeoBBox, 1)
};
