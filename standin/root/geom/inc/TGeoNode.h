// TGeoNode: one placement of a volume inside its mother volume, with its local-to-mother
// matrix and copy number. Its name is "<volume name>_<copy number>". Owned by the mother
// volume.
#pragma once

#include <array>

#include "TGeoMatrix.h"
#include "TNamed.h"

class TGeoVolume;
class TGeoMedium;

class TGeoNode : public TNamed {
 public:
  /// Placement of `vol` in `mother` (nullptr for the top node) with copy number `number` and
  /// matrix `matrix` (copied; nullptr for the identity).
  TGeoNode(TGeoVolume* vol, TGeoVolume* mother, Int_t number, const TGeoMatrix* matrix);
  ~TGeoNode() override = default;

  TGeoVolume* GetVolume() const { return fVolume; }
  TGeoVolume* GetMotherVolume() const { return fMother; }
  TGeoMedium* GetMedium() const;
  /// The local-to-mother transformation (owned by the node).
  TGeoMatrix* GetMatrix() const { return const_cast<TGeoHMatrix*>(&fMatrix); }
  /// The copy number.
  Int_t GetNumber() const { return fNumber; }
  Int_t GetNdaughters() const;
  /// Daughter i of the node's volume, nullptr when out of range.
  TGeoNode* GetDaughter(Int_t i) const;
  /// Position of the node among its mother's daughters (0 for the top node).
  Int_t GetIndex() const { return fIndex; }
  void SetIndex(Int_t i) { fIndex = i; }

  void MasterToLocal(const Double_t* master, Double_t* local) const { fMatrix.MasterToLocal(master, local); }
  void MasterToLocalVect(const Double_t* master, Double_t* local) const { fMatrix.MasterToLocalVect(master, local); }
  void LocalToMaster(const Double_t* local, Double_t* master) const { fMatrix.LocalToMaster(local, master); }
  void LocalToMasterVect(const Double_t* local, Double_t* master) const { fMatrix.LocalToMasterVect(local, master); }
  /// True when the placement does not rotate (a pure translation).
  Bool_t IsTranslationOnly() const { return !fRotated; }
  /// Axis-aligned bounds of the volume's box in the mother's frame (cm): {xlo, ylo, zlo, xhi,
  /// yhi, zhi}, the extremes of the box's eight corners placed by the node's matrix.
  std::array<Double_t, 6> GetBoundsInMother() const;

 private:
  friend class TGeoNavigator;  // reads the matrix without virtual calls

  TGeoVolume* fVolume;
  TGeoVolume* fMother;
  Int_t fNumber;
  Int_t fIndex = 0;
  Bool_t fRotated;
  TGeoHMatrix fMatrix;

  ClassDefOverride(TGeoNode, 1)
};
