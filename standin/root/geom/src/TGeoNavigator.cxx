#include "TGeoNavigator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TGeoBBox.h"
#include "TGeoManager.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"

namespace {

constexpr Double_t kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

// Point of the mother frame into the daughter's frame (node matrix inverse).
inline void TGeoNavigator::ToDaughter(const TGeoNode* node, const Double_t* p, Double_t* out) {
  const Double_t* t = node->fMatrix.GetTranslation();
  const Double_t m0 = p[0] - t[0], m1 = p[1] - t[1], m2 = p[2] - t[2];
  if (!node->fRotated) {
    out[0] = m0;
    out[1] = m1;
    out[2] = m2;
    return;
  }
  const Double_t* r = node->fMatrix.GetRotationMatrix();
  for (int i = 0; i < 3; ++i) out[i] = r[i] * m0 + r[3 + i] * m1 + r[6 + i] * m2;
}

inline void TGeoNavigator::ToDaughterVect(const TGeoNode* node, const Double_t* d, Double_t* out) {
  if (!node->fRotated) {
    out[0] = d[0];
    out[1] = d[1];
    out[2] = d[2];
    return;
  }
  const Double_t* r = node->fMatrix.GetRotationMatrix();
  for (int i = 0; i < 3; ++i) out[i] = r[i] * d[0] + r[3 + i] * d[1] + r[6 + i] * d[2];
}

TGeoNavigator::TGeoNavigator(TGeoManager* geom) : fGeometry(geom) {
  fNodes[0] = geom->GetTopNode();
  Frame& f = fFrames[0];
  std::memcpy(f.r, kIdentity, sizeof f.r);
  f.t[0] = f.t[1] = f.t[2] = 0;
  f.rotated = kFALSE;
}

TGeoVolume* TGeoNavigator::GetCurrentVolume() const { return fNodes[fLevel]->GetVolume(); }

void TGeoNavigator::SetCurrentPoint(const Double_t* point) { SetCurrentPoint(point[0], point[1], point[2]); }

void TGeoNavigator::SetCurrentPoint(Double_t x, Double_t y, Double_t z) {
  fPoint[0] = x;
  fPoint[1] = y;
  fPoint[2] = z;
}

void TGeoNavigator::SetCurrentDirection(const Double_t* dir) { SetCurrentDirection(dir[0], dir[1], dir[2]); }

void TGeoNavigator::SetCurrentDirection(Double_t nx, Double_t ny, Double_t nz) {
  fDirection[0] = nx;
  fDirection[1] = ny;
  fDirection[2] = nz;
}

TGeoNode* TGeoNavigator::InitTrack(const Double_t* point, const Double_t* dir) {
  return InitTrack(point[0], point[1], point[2], dir[0], dir[1], dir[2]);
}

TGeoNode* TGeoNavigator::InitTrack(Double_t x, Double_t y, Double_t z, Double_t nx, Double_t ny, Double_t nz) {
  SetCurrentPoint(x, y, z);
  SetCurrentDirection(nx, ny, nz);
  Locate();
  return GetCurrentNode();
}

TGeoNode* TGeoNavigator::FindNode(Bool_t) {
  Locate();
  return GetCurrentNode();
}

TGeoNode* TGeoNavigator::FindNode(Double_t x, Double_t y, Double_t z) {
  SetCurrentPoint(x, y, z);
  Locate();
  return GetCurrentNode();
}

void TGeoNavigator::Locate() {
  fPathValid = kFALSE;
  fLevel = 0;
  const TGeoVolume* vol = fNodes[0]->GetVolume();
  Double_t local[3] = {fPoint[0], fPoint[1], fPoint[2]};
  fIsOutside = !vol->Box()->Contains(local);
  if (fIsOutside) return;
  for (;;) {
    uint32_t count;
    const uint32_t* cand = vol->PointCandidates(local, count);
    const TGeoNode* found = nullptr;
    Double_t inner[3];
    for (uint32_t k = 0; k < count; ++k) {
      const TGeoNode* node = vol->GetNode(static_cast<Int_t>(cand[k]));
      ToDaughter(node, local, inner);
      if (node->GetVolume()->Box()->Contains(inner)) {
        found = node;
        break;
      }
    }
    if (!found) return;
    // Local-to-world of the new level: parent frame * node matrix.
    const Frame& up = fFrames[fLevel];
    Frame& f = fFrames[fLevel + 1];
    const Double_t* t = found->fMatrix.GetTranslation();
    for (int i = 0; i < 3; ++i) f.t[i] = up.t[i] + up.r[3 * i] * t[0] + up.r[3 * i + 1] * t[1] + up.r[3 * i + 2] * t[2];
    if (found->IsTranslationOnly()) {
      std::memcpy(f.r, up.r, sizeof f.r);
      f.rotated = up.rotated;
    } else {
      const Double_t* r = found->fMatrix.GetRotationMatrix();
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          f.r[3 * i + j] = up.r[3 * i] * r[j] + up.r[3 * i + 1] * r[3 + j] + up.r[3 * i + 2] * r[6 + j];
        }
      }
      f.rotated = kTRUE;
    }
    fNodes[++fLevel] = const_cast<TGeoNode*>(found);
    std::memcpy(local, inner, sizeof local);
    vol = found->GetVolume();
  }
}

void TGeoNavigator::MasterToLocal(const Double_t* master, Double_t* local) const {
  const Frame& f = fFrames[fLevel];
  const Double_t m0 = master[0] - f.t[0], m1 = master[1] - f.t[1], m2 = master[2] - f.t[2];
  if (!f.rotated) {
    local[0] = m0;
    local[1] = m1;
    local[2] = m2;
    return;
  }
  for (int i = 0; i < 3; ++i) local[i] = f.r[i] * m0 + f.r[3 + i] * m1 + f.r[6 + i] * m2;
}

void TGeoNavigator::MasterToLocalVect(const Double_t* master, Double_t* local) const {
  const Frame& f = fFrames[fLevel];
  const Double_t m0 = master[0], m1 = master[1], m2 = master[2];
  for (int i = 0; i < 3; ++i) local[i] = f.r[i] * m0 + f.r[3 + i] * m1 + f.r[6 + i] * m2;
}

void TGeoNavigator::LocalToMaster(const Double_t* local, Double_t* master) const {
  const Frame& f = fFrames[fLevel];
  const Double_t l0 = local[0], l1 = local[1], l2 = local[2];
  for (int i = 0; i < 3; ++i) master[i] = f.t[i] + f.r[3 * i] * l0 + f.r[3 * i + 1] * l1 + f.r[3 * i + 2] * l2;
}

void TGeoNavigator::LocalToMasterVect(const Double_t* local, Double_t* master) const {
  const Frame& f = fFrames[fLevel];
  const Double_t l0 = local[0], l1 = local[1], l2 = local[2];
  for (int i = 0; i < 3; ++i) master[i] = f.r[3 * i] * l0 + f.r[3 * i + 1] * l1 + f.r[3 * i + 2] * l2;
}

TGeoNode* TGeoNavigator::FindNextBoundary(Double_t stepmax, const char*, Bool_t) {
  fIsEntering = fIsExiting = kFALSE;
  if (fIsOutside) {
    // Outside the world the only boundary is the world's own surface.
    Int_t axis;
    const Double_t d = fNodes[0]->GetVolume()->Box()->DistFromOutsideAxis(fPoint, fDirection, axis);
    fStep = std::min(d, stepmax);
    if (d <= stepmax && axis >= 0) {
      fIsEntering = kTRUE;
      fNormal[0] = fNormal[1] = fNormal[2] = 0;
      fNormal[axis] = fDirection[axis] < 0 ? -1 : 1;
    }
    return GetCurrentNode();
  }
  const TGeoVolume* vol = GetCurrentVolume();
  Double_t lp[3], ld[3];
  MasterToLocal(fPoint, lp);
  MasterToLocalVect(fDirection, ld);

  Int_t axis;
  Double_t best = vol->Box()->DistFromInsideAxis(lp, ld, axis);
  Int_t bestAxis = axis;
  const TGeoNode* bestNode = nullptr;
  Double_t bestLocalDir[3] = {ld[0], ld[1], ld[2]};

  auto tryDaughters = [&](const uint32_t* cand, uint32_t count) {
    Double_t dp[3], dd[3];
    for (uint32_t k = 0; k < count; ++k) {
      const TGeoNode* node = vol->GetNode(static_cast<Int_t>(cand[k]));
      ToDaughter(node, lp, dp);
      ToDaughterVect(node, ld, dd);
      Int_t ax;
      const Double_t d = node->GetVolume()->Box()->DistFromOutsideAxis(dp, dd, ax);
      if (d < best) {
        best = d;
        bestAxis = ax;
        bestNode = node;
        std::memcpy(bestLocalDir, dd, sizeof dd);
      }
    }
  };

  if (vol->GetNdaughters() > 0) {
    const Int_t a = vol->IndexAxis();
    if (a < 0) {
      tryDaughters(vol->AllDaughters(), static_cast<uint32_t>(vol->GetNdaughters()));
    } else {
      // Walk the slices the ray passes through, nearest first, until the slice starts
      // beyond the best distance found.
      const std::vector<Double_t>& b = vol->SliceBounds();
      const size_t slices = b.size() - 1;
      const Double_t v0 = lp[a], dv = ld[a];
      long j;
      Double_t tEnter = 0;
      if (v0 < b.front()) {
        j = dv > 0 ? 0 : -1;
        tEnter = dv > 0 ? (b.front() - v0) / dv : 0;
      } else if (v0 >= b.back()) {
        j = dv < 0 ? static_cast<long>(slices) - 1 : -1;
        tEnter = dv < 0 ? (b.back() - v0) / dv : 0;
      } else {
        j = std::upper_bound(b.begin(), b.end(), v0) - b.begin() - 1;
      }
      while (j >= 0 && j < static_cast<long>(slices) && tEnter <= best) {
        uint32_t count;
        const uint32_t* cand = vol->SliceCandidates(static_cast<size_t>(j), count);
        tryDaughters(cand, count);
        if (dv > 0) {
          ++j;
          if (j < static_cast<long>(slices)) tEnter = (b[j] - v0) / dv;
        } else if (dv < 0) {
          tEnter = (b[j] - v0) / dv;
          --j;
        } else {
          break;
        }
      }
    }
  }

  if (best > stepmax) {
    fStep = stepmax;
    return GetCurrentNode();
  }
  fStep = best;
  fIsEntering = bestNode != nullptr;
  fIsExiting = bestNode == nullptr;
  // Normal of the face, along the direction of travel, back in the world frame.
  Double_t n[3] = {0, 0, 0};
  if (bestAxis >= 0) n[bestAxis] = bestLocalDir[bestAxis] < 0 ? -1 : 1;
  if (bestNode && !bestNode->IsTranslationOnly()) {
    Double_t m[3];
    bestNode->GetMatrix()->LocalToMasterVect(n, m);
    std::memcpy(n, m, sizeof n);
  }
  LocalToMasterVect(n, fNormal);
  return GetCurrentNode();
}

TGeoNode* TGeoNavigator::Step(Bool_t is_geom, Bool_t cross) {
  for (int i = 0; i < 3; ++i) fPoint[i] += fStep * fDirection[i];
  if (is_geom && !cross) return GetCurrentNode();
  if (is_geom) {
    for (int i = 0; i < 3; ++i) fPoint[i] += kBoundaryPush * fDirection[i];
  }
  Locate();
  return GetCurrentNode();
}

Double_t* TGeoNavigator::FindNormal(Bool_t) { return fNormal; }

Bool_t TGeoNavigator::InDaughter(const TGeoVolume* vol, const Double_t* local) const {
  uint32_t count;
  const uint32_t* cand = vol->PointCandidates(local, count);
  Double_t inner[3];
  for (uint32_t k = 0; k < count; ++k) {
    const TGeoNode* node = vol->GetNode(static_cast<Int_t>(cand[k]));
    ToDaughter(node, local, inner);
    if (node->GetVolume()->Box()->Contains(inner)) return kTRUE;
  }
  return kFALSE;
}

Bool_t TGeoNavigator::IsSameLocation(Double_t x, Double_t y, Double_t z, Bool_t change) {
  const Double_t p[3] = {x, y, z};
  Bool_t same;
  if (fIsOutside) {
    same = !fNodes[0]->GetVolume()->Box()->Contains(p);
  } else {
    Double_t local[3];
    MasterToLocal(p, local);
    const TGeoVolume* vol = GetCurrentVolume();
    same = vol->Box()->Contains(local) && !InDaughter(vol, local);
  }
  if (!same && change) FindNode(x, y, z);
  return same;
}

Int_t TGeoNavigator::GetCurrentNodeId() const {
  UInt_t id = 0;
  for (Int_t level = 1; level <= fLevel; ++level) id = id * 1000003u + static_cast<UInt_t>(fNodes[level]->GetIndex()) + 1u;
  return static_cast<Int_t>(id & 0x7fffffffu);
}

const char* TGeoNavigator::GetPath() const {
  if (!fPathValid) {
    fPath.clear();
    for (Int_t level = 0; level <= fLevel; ++level) {
      fPath += '/';
      fPath += fNodes[level]->GetName();
    }
    fPathValid = kTRUE;
  }
  return fPath.c_str();
}

TGeoHMatrix* TGeoNavigator::GetCurrentMatrix() const {
  const Frame& f = fFrames[fLevel];
  fCurrentMatrix.SetRotation(f.r);
  fCurrentMatrix.SetTranslation(f.t);
  return &fCurrentMatrix;
}
