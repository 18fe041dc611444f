// TView3D: the 3-D view of a pad. World coordinates inside the range [rmin, rmax] are moved to
// the range's centre, scaled per axis by sqrt(3)/2 × the axis length, and rotated by the view
// angles as ROOT defines them (longitude phi about z, latitude theta, then psi about the view
// axis); the result's x and y are the pad coordinates and z the depth. With perspective on,
// x and y are divided by (1 - z / kEyeDistance): the eye stands kEyeDistance in front of the
// centre. A pad shows it after TPad::SetView.
#pragma once

#include "TObject.h"

class TView3D : public TObject {
 public:
  static constexpr Double_t kEyeDistance = 3;
  TView3D() : TView3D(1, nullptr, nullptr) {}
  /// System 1 (cartesian); null ranges give [-1, 1] on every axis.
  TView3D(Int_t system, const Double_t* rmin, const Double_t* rmax);
  ~TView3D() override = default;

  void SetRange(const Double_t* min, const Double_t* max);
  void SetRange(Double_t x0, Double_t y0, Double_t z0, Double_t x1, Double_t y1, Double_t z1, Int_t flag = 0);
  void GetRange(Double_t* min, Double_t* max) const;
  /// Angles in degrees; irep is set to 0 (-1 for an empty range).
  void SetView(Double_t longitude, Double_t latitude, Double_t psi, Int_t& irep);
  Double_t GetLongitude() const { return fLongitude; }
  Double_t GetLatitude() const { return fLatitude; }
  Double_t GetPsi() const { return fPsi; }
  void SetPerspective() { fPerspective = kTRUE; }
  void SetParallel() { fPerspective = kFALSE; }
  Bool_t IsPerspective() const { return fPerspective; }
  Int_t GetSystem() const { return fSystem; }
  /// World to view coordinates: pn[0], pn[1] on the pad, pn[2] the depth.
  void WCtoNDC(const Double_t* pw, Double_t* pn) const;
  void WCtoNDC(const Float_t* pw, Float_t* pn) const;
  /// The 3 × 4 world-to-view matrix (row major) of the parallel projection.
  const Double_t* GetTnorm() const { return fTnorm; }

 private:
  void ResetView();

  Int_t fSystem = 1;
  Double_t fRmin[3] = {-1, -1, -1};
  Double_t fRmax[3] = {1, 1, 1};
  Double_t fLongitude = -90, fLatitude = 60, fPsi = 0;
  Bool_t fPerspective = kFALSE;
  Double_t fTnorm[12] = {};

  ClassDefOverride(TView3D, 3)
};
