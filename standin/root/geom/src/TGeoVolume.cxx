#include "TGeoVolume.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TError.h"
#include "TGeoBBox.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoMedium.h"
#include "TGeoNode.h"

TGeoVolume::TGeoVolume(const char* name, const TGeoShape* shape, const TGeoMedium* med)
    : TNamed(name, ""),
      fShape(const_cast<TGeoShape*>(shape)),
      fBox(dynamic_cast<const TGeoBBox*>(shape)),
      fMedium(const_cast<TGeoMedium*>(med)) {}

TGeoVolume::~TGeoVolume() {
  for (TGeoNode* node : fNodes) delete node;
}

TGeoMaterial* TGeoVolume::GetMaterial() const { return fMedium ? fMedium->GetMaterial() : nullptr; }

TGeoNode* TGeoVolume::GetNode(Int_t i) const {
  return i >= 0 && i < GetNdaughters() ? fNodes[i] : nullptr;
}

TGeoNode* TGeoVolume::AddNode(TGeoVolume* vol, Int_t copy_no, const TGeoMatrix* mat, Option_t*) {
  auto* node = new TGeoNode(vol, this, copy_no, mat);
  node->SetIndex(GetNdaughters());
  fNodes.push_back(node);
  fWeight = -1;
  return node;
}

Double_t TGeoVolume::Capacity() const { return fShape ? fShape->Capacity() : 0.; }

Double_t TGeoVolume::Weight(Double_t, Option_t* option) {
  if (fWeight < 0) {
    Double_t free = Capacity();
    Double_t daughters = 0;
    for (TGeoNode* node : fNodes) {
      free -= node->GetVolume()->Capacity();
      daughters += node->GetVolume()->Weight(0.01, "a");
    }
    const TGeoMaterial* mat = GetMaterial();
    const Double_t density = mat ? mat->GetDensity() : 0.;
    fWeight = density * free * 1.e-3 + daughters;  // g -> kg
  }
  if (option && std::strchr(option, 'v') && TGeoManager::GetVerboseLevel() > 0) {
    Info("Weight", "Weight of %s: %g kg", GetName(), fWeight);
  }
  return fWeight;
}

namespace {

// Half-width added to each daughter's extent so that points on a face fall strictly inside
// the daughter's range of slices; the exact test follows.
constexpr Double_t kSliceMargin = 1.e-6;

struct Extent {
  Double_t lo[3];
  Double_t hi[3];
};

Extent MotherFrameExtent(const TGeoNode* node) {
  const TGeoBBox* box = node->GetVolume()->Box();
  const Double_t half[3] = {box->GetDX(), box->GetDY(), box->GetDZ()};
  Double_t centre[3];
  node->GetMatrix()->LocalToMaster(box->GetOrigin(), centre);
  const Double_t* r = node->GetMatrix()->GetRotationMatrix();
  Extent e;
  for (int i = 0; i < 3; ++i) {
    const Double_t h = std::abs(r[3 * i]) * half[0] + std::abs(r[3 * i + 1]) * half[1] + std::abs(r[3 * i + 2]) * half[2];
    e.lo[i] = centre[i] - h - kSliceMargin;
    e.hi[i] = centre[i] + h + kSliceMargin;
  }
  return e;
}

}  // namespace

void TGeoVolume::BuildDaughterIndex() {
  const size_t n = fNodes.size();
  fAll.resize(n);
  for (size_t i = 0; i < n; ++i) fAll[i] = static_cast<uint32_t>(i);
  fAxis = -1;
  fBounds.clear();
  fSliceStart.clear();
  fCandidates.clear();
  fBinSlice.clear();
  if (n < 4) return;

  std::vector<Extent> ext(n);
  for (size_t i = 0; i < n; ++i) ext[i] = MotherFrameExtent(fNodes[i]);

  // One axis is sliced; the one whose slices hold the fewest daughters wins. An axis whose
  // slices would hold too many references (heavily overlapping daughters) is not used.
  size_t bestMax = n, bestTotal = 0;
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<Double_t> bounds;
    bounds.reserve(2 * n);
    for (const Extent& e : ext) {
      bounds.push_back(e.lo[axis]);
      bounds.push_back(e.hi[axis]);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const size_t slices = bounds.size() - 1;
    std::vector<uint32_t> count(slices + 1, 0);
    size_t total = 0;
    for (const Extent& e : ext) {
      const size_t a = std::lower_bound(bounds.begin(), bounds.end(), e.lo[axis]) - bounds.begin();
      const size_t b = std::lower_bound(bounds.begin(), bounds.end(), e.hi[axis]) - bounds.begin();
      for (size_t j = a; j < b; ++j) ++count[j];
      total += b - a;
      if (total > 16 * n + 64) break;
    }
    if (total > 16 * n + 64) continue;
    const size_t maxCount = *std::max_element(count.begin(), count.end());
    if (maxCount < bestMax || (maxCount == bestMax && fAxis >= 0 && total < bestTotal)) {
      bestMax = maxCount;
      bestTotal = total;
      fAxis = axis;
      fBounds = std::move(bounds);
    }
  }
  if (fAxis < 0) return;

  const size_t slices = fBounds.size() - 1;
  std::vector<std::vector<uint32_t>> lists(slices);
  for (size_t i = 0; i < n; ++i) {
    const size_t a = std::lower_bound(fBounds.begin(), fBounds.end(), ext[i].lo[fAxis]) - fBounds.begin();
    const size_t b = std::lower_bound(fBounds.begin(), fBounds.end(), ext[i].hi[fAxis]) - fBounds.begin();
    for (size_t j = a; j < b; ++j) lists[j].push_back(static_cast<uint32_t>(i));  // placement order kept
  }
  fBinSlice.resize(4 * slices);
  fBinScale = fBinSlice.size() / (fBounds.back() - fBounds.front());
  for (size_t bin = 0; bin < fBinSlice.size(); ++bin) {
    const Double_t start = fBounds.front() + bin / fBinScale;
    const size_t j = std::upper_bound(fBounds.begin(), fBounds.end(), start) - fBounds.begin();
    fBinSlice[bin] = static_cast<uint32_t>(j == 0 ? 0 : std::min(j - 1, slices - 1));
  }
  fSliceStart.resize(slices + 1);
  fSliceStart[0] = 0;
  for (size_t j = 0; j < slices; ++j) {
    fCandidates.insert(fCandidates.end(), lists[j].begin(), lists[j].end());
    fSliceStart[j + 1] = static_cast<uint32_t>(fCandidates.size());
  }
}

