/*
 * Stores the points of 3-D lines and markers and projects world coordinates into a pad's view.
 * Points sit in flat x, y, z triples that grow on demand through one shared helper. The view keeps
 * its range and angles and folds both into one 3 by 4 matrix, fTnorm, which must be rebuilt after
 * either changes; SetRange and SetView do so through ResetView. WCtoNDC then only applies the
 * matrix and, if switched on, the perspective division.
 */
#include <cmath>

#include "TPolyLine3D.h"
#include "TPolyMarker3D.h"
#include "TView3D.h"

ClassImp(TPolyLine3D)
ClassImp(TPolyMarker3D)
ClassImp(TView3D)

namespace {
template <class V>
void SetPoint3(V& p, Int_t i, Double_t x, Double_t y, Double_t z) {
  if (i < 0) return;
  // Writing past the end fills the gap with zeros: setting point 4 of an empty list makes 15
  // floats, so points 0 to 3 lie at the origin.
  if (p.size() < 3 * static_cast<size_t>(i + 1)) p.resize(3 * static_cast<size_t>(i + 1), 0);
  p[3 * i] = static_cast<Float_t>(x);
  p[3 * i + 1] = static_cast<Float_t>(y);
  p[3 * i + 2] = static_cast<Float_t>(z);
}
}  // namespace

void TPolyLine3D::SetPoint(Int_t i, Double_t x, Double_t y, Double_t z) { SetPoint3(fP, i, x, y, z); }
void TPolyLine3D::SetPolyLine(Int_t n) { fP.resize(3 * static_cast<size_t>(n > 0 ? n : 0), 0); }
void TPolyMarker3D::SetPoint(Int_t i, Double_t x, Double_t y, Double_t z) { SetPoint3(fP, i, x, y, z); }
void TPolyMarker3D::SetPolyMarker(Int_t n) { fP.resize(3 * static_cast<size_t>(n > 0 ? n : 0), 0); }

TView3D::TView3D(Int_t system, const Double_t* rmin, const Double_t* rmax) : fSystem(system) {
  if (rmin && rmax) SetRange(rmin, rmax);
  else ResetView();
}

void TView3D::SetRange(const Double_t* min, const Double_t* max) {
  for (int i = 0; i < 3; ++i) {
    fRmin[i] = min[i];
    fRmax[i] = max[i];
  }
  ResetView();
}

void TView3D::SetRange(Double_t x0, Double_t y0, Double_t z0, Double_t x1, Double_t y1, Double_t z1, Int_t) {
  const Double_t lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
  SetRange(lo, hi);
}

void TView3D::GetRange(Double_t* min, Double_t* max) const {
  for (int i = 0; i < 3; ++i) {
    min[i] = fRmin[i];
    max[i] = fRmax[i];
  }
}

void TView3D::SetView(Double_t longitude, Double_t latitude, Double_t psi, Int_t& irep) {
  fLongitude = longitude;
  fLatitude = latitude;
  fPsi = psi;
  irep = 0;
  // Written as a negated "less than" so that a NaN limit counts as an empty range too. The view is
  // still rebuilt when irep is -1.
  for (int i = 0; i < 3; ++i)
    if (!(fRmin[i] < fRmax[i])) irep = -1;
  ResetView();
}

void TView3D::ResetView() {
  const Double_t rad = M_PI / 180;
  const Double_t sinphi = std::sin(fLongitude * rad), cosphi = std::cos(fLongitude * rad);
  const Double_t sinthe = std::sin(fLatitude * rad), costhe = std::cos(fLatitude * rad);
  const Double_t sinpsi = std::sin(fPsi * rad), cospsi = std::cos(fPsi * rad);
  // Rotation: psi about the view axis, theta, and phi (with x' = -sin phi, y' = cos phi).
  const Double_t c1 = cospsi, s1 = sinpsi, c2 = costhe, s2 = sinthe, c3 = -sinphi, s3 = cosphi;
  const Double_t rota[9] = {c1 * c3 - s1 * c2 * s3,  c1 * s3 + s1 * c2 * c3, s1 * s2,
                            -s1 * c3 - c1 * c2 * s3, c1 * c2 * c3 - s1 * s3, c1 * s2,
                            s2 * s3,                 -s2 * c3,               c2};
  Double_t scale[3], centre[3];
  for (int i = 0; i < 3; ++i) {
    const Double_t span = fRmax[i] - fRmin[i];
    // A face at half the span from the centre lands at 0.5 / 0.866 = 0.577, so the corners of the
    // box lie at distance 1 and stay within it at any angle. An empty or reversed axis uses length
    // 1 to avoid a division by zero.
    scale[i] = 0.5 * std::sqrt(3.0) * (span > 0 ? span : 1);
    centre[i] = 0.5 * (fRmax[i] + fRmin[i]);
  }
  for (int r = 0; r < 3; ++r) {
    Double_t offset = 0;
    for (int c = 0; c < 3; ++c) {
      fTnorm[4 * r + c] = rota[3 * r + c] / scale[c];
      // Moves the centre into the fourth column, so that the centre of the range maps to the
      // origin.
      offset -= rota[3 * r + c] * centre[c] / scale[c];
    }
    fTnorm[4 * r + 3] = offset;
  }
}

void TView3D::WCtoNDC(const Double_t* pw, Double_t* pn) const {
  Double_t q[3];
  for (int r = 0; r < 3; ++r) q[r] = fTnorm[4 * r] * pw[0] + fTnorm[4 * r + 1] * pw[1] + fTnorm[4 * r + 2] * pw[2] + fTnorm[4 * r + 3];
  if (fPerspective) {
    // Inside the range the depth lies between -1 and 1, so the divisor stays between 2/3 and 4/3.
    const Double_t f = 1 - q[2] / kEyeDistance;
    q[0] /= f;
    q[1] /= f;
  }
  pn[0] = q[0];
  pn[1] = q[1];
  pn[2] = q[2];
}

void TView3D::WCtoNDC(const Float_t* pw, Float_t* pn) const {
  const Double_t w[3] = {pw[0], pw[1], pw[2]};
  Double_t n[3];
  WCtoNDC(w, n);
  for (int i = 0; i < 3; ++i) pn[i] = static_cast<Float_t>(n[i]);
}
