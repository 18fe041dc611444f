#include "TGeoBBox.h"

#include <cmath>


TGeoBBox::TGeoBBox(Double_t dx, Double_t dy, Double_t dz, Double_t* origin) {
  SetBoxDimensions(dx, dy, dz, origin);
}

TGeoBBox::TGeoBBox(const char* name, Double_t dx, Double_t dy, Double_t dz, Double_t* origin)
    : TGeoShape(name) {
  SetBoxDimensions(dx, dy, dz, origin);
}

void TGeoBBox::SetBoxDimensions(Double_t dx, Double_t dy, Double_t dz, Double_t* origin) {
  fDX = dx;
  fDY = dy;
  fDZ = dz;
  for (int i = 0; i < 3; ++i) fOrigin[i] = origin ? origin[i] : 0.;
}

Double_t TGeoBBox::GetAxisRange(Int_t iaxis, Double_t& lo, Double_t& hi) const {
  const Double_t half[3] = {fDX, fDY, fDZ};
  if (iaxis < 1 || iaxis > 3) {
    lo = hi = 0;
    return 0;
  }
  lo = fOrigin[iaxis - 1] - half[iaxis - 1];
  hi = fOrigin[iaxis - 1] + half[iaxis - 1];
  return hi - lo;
}

Double_t TGeoBBox::DistFromInsideAxis(const Double_t* point, const Double_t* dir, Int_t& axis) const {
  const Double_t half[3] = {fDX, fDY, fDZ};
  Double_t best = Big();
  axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (dir[i] == 0) continue;
    const Double_t p = point[i] - fOrigin[i];
    const Double_t d = ((dir[i] > 0 ? half[i] : -half[i]) - p) / dir[i];
    if (d < best) {
      best = d;
      axis = i;
    }
  }
  return best < 0 ? 0 : best;
}

Double_t TGeoBBox::DistFromOutsideAxis(const Double_t* point, const Double_t* dir, Int_t& axis) const {
  // Slab method: the ray enters when it has crossed the near plane of every axis.
  const Double_t half[3] = {fDX, fDY, fDZ};
  Double_t tin = -Big(), tout = Big();
  axis = -1;
  for (int i = 0; i < 3; ++i) {
    const Double_t p = point[i] - fOrigin[i];
    if (dir[i] == 0) {
      if (std::abs(p) > half[i]) return Big();
      continue;
    }
    const Double_t inv = 1. / dir[i];
    Double_t t1 = (-half[i] - p) * inv, t2 = (half[i] - p) * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tin) {
      tin = t1;
      axis = i;
    }
    if (t2 < tout) tout = t2;
  }
  if (tout < tin || tout < 0) {
    axis = -1;
    return Big();
  }
  return tin < 0 ? 0 : tin;
}

Double_t TGeoBBox::DistFromInside(const Double_t* point, const Double_t* dir, Int_t, Double_t, Double_t* safe) const {
  if (safe) {
    *safe = std::min({fDX - std::abs(point[0] - fOrigin[0]), fDY - std::abs(point[1] - fOrigin[1]),
                      fDZ - std::abs(point[2] - fOrigin[2])});
  }
  Int_t axis;
  return DistFromInsideAxis(point, dir, axis);
}

Double_t TGeoBBox::DistFromOutside(const Double_t* point, const Double_t* dir, Int_t, Double_t, Double_t* safe) const {
  if (safe) {
    *safe = std::max({std::abs(point[0] - fOrigin[0]) - fDX, std::abs(point[1] - fOrigin[1]) - fDY,
                      std::abs(point[2] - fOrigin[2]) - fDZ});
  }
  Int_t axis;
  return DistFromOutsideAxis(point, dir, axis);
}

void TGeoBBox::ComputeNormal(const Double_t* point, const Double_t* dir, Double_t* norm) const {
  const Double_t half[3] = {fDX, fDY, fDZ};
  int axis = 0;
  Double_t nearest = Big();
  for (int i = 0; i < 3; ++i) {
    const Double_t gap = std::abs(half[i] - std::abs(point[i] - fOrigin[i]));
    if (gap < nearest) {
      nearest = gap;
      axis = i;
    }
  }
  norm[0] = norm[1] = norm[2] = 0;
  norm[axis] = dir[axis] < 0 ? -1 : 1;
}
