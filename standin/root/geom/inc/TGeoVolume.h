// TGeoVolume: a logical volume: a shape, a medium and the placements (nodes) of its daughter
// volumes, in the order they were added (the file's order). Owned by the geometry manager;
// the volume owns its nodes.
#pragma once

#include <cstdint>
#include <vector>

#include "TNamed.h"

class TGeoShape;
class TGeoBBox;
class TGeoMedium;
class TGeoMaterial;
class TGeoMatrix;
class TGeoNode;

class TGeoVolume : public TNamed {
 public:
  TGeoVolume() = default;
  /// Volume `name` of shape `shape` and medium `med` (neither owned; the manager owns them).
  TGeoVolume(const char* name, const TGeoShape* shape, const TGeoMedium* med = nullptr);
  ~TGeoVolume() override;
  TGeoVolume(const TGeoVolume&) = delete;
  TGeoVolume& operator=(const TGeoVolume&) = delete;

  TGeoShape* GetShape() const { return fShape; }
  TGeoMedium* GetMedium() const { return fMedium; }
  /// The medium's material, nullptr without a medium.
  TGeoMaterial* GetMaterial() const;
  Int_t GetNdaughters() const { return static_cast<Int_t>(fNodes.size()); }
  /// Daughter node i in placement order, nullptr when out of range.
  TGeoNode* GetNode(Int_t i) const;
  /// Places `vol` inside this volume with copy number copy_no and matrix mat (copied; nullptr
  /// for the identity). Returns the new node.
  TGeoNode* AddNode(TGeoVolume* vol, Int_t copy_no, const TGeoMatrix* mat = nullptr, Option_t* option = "");

  /// Volume of the shape in cm3.
  Double_t Capacity() const;
  /// Mass in kg: density times the volume not taken by daughters, plus the daughters' masses
  /// (computed exactly; `precision` is accepted for compatibility). Option "v" prints the
  /// result when the manager's verbosity is above 0.
  Double_t Weight(Double_t precision = 0.01, Option_t* option = "va");

  // Navigation support (used by TGeoNavigator after the geometry is closed).
  /// The box of the volume (every shape is a box).
  const TGeoBBox* Box() const { return fBox; }
  /// Builds the daughter search index; called when the geometry is closed.
  void BuildDaughterIndex();
  /// Daughters that may contain the local point: first candidate index and count.
  const uint32_t* PointCandidates(const Double_t* local, uint32_t& count) const {
    if (fAxis < 0) {
      count = static_cast<uint32_t>(fAll.size());
      return fAll.data();
    }
    const Double_t v = local[fAxis];
    if (!(v >= fBounds.front() && v < fBounds.back())) {
      count = 0;
      return nullptr;
    }
    // Uniform bins give the first slice that can hold v; a short walk finds it.
    size_t bin = static_cast<size_t>((v - fBounds.front()) * fBinScale);
    if (bin >= fBinSlice.size()) bin = fBinSlice.size() - 1;
    size_t j = fBinSlice[bin];
    while (fBounds[j + 1] <= v) ++j;
    return SliceCandidates(j, count);
  }
  /// Axis of the daughter index (0, 1, 2), -1 when every daughter is checked.
  Int_t IndexAxis() const { return fAxis; }
  /// Slice boundaries along IndexAxis() (ascending).
  const std::vector<Double_t>& SliceBounds() const { return fBounds; }
  /// Daughters overlapping slice j (between SliceBounds()[j] and [j + 1]).
  const uint32_t* SliceCandidates(size_t j, uint32_t& count) const {
    count = fSliceStart[j + 1] - fSliceStart[j];
    return fCandidates.data() + fSliceStart[j];
  }
  /// Every daughter index 0 ... n-1 (for volumes without an index).
  const uint32_t* AllDaughters() const { return fAll.data(); }

 private:
  TGeoShape* fShape = nullptr;
  const TGeoBBox* fBox = nullptr;
  TGeoMedium* fMedium = nullptr;
  std::vector<TGeoNode*> fNodes;
  Double_t fWeight = -1;  // kg, memoised

  Int_t fAxis = -1;
  std::vector<Double_t> fBounds;
  std::vector<uint32_t> fSliceStart;
  std::vector<uint32_t> fCandidates;
  std::vector<uint32_t> fAll;
  Double_t fBinScale = 0;           // bins per cm along fAxis
  std::vector<uint32_t> fBinSlice;  // first slice overlapping each bin

  ClassDefOverride(TGeoVolume, 1)
};
