// The track frame of the break-point fit: origin fO, z axis fZ1 along the hits,
// and the rotation between detector and track coordinates (cm).
//
// Orientation is a fixed convention, not "away from the origin": fZ1 is signed
// so that fZ1 . (-1, 1, 1) > 0, fX1 = unit(y x fZ1) (unit(z x fZ1) when fZ1
// lies within 25 degrees of
// +-y), fY1 = fZ1 x fX1. Beam-going tracks get fZ1 ~ +z and the identity.
#pragma once

#include <vector>

#include "TVector3.h"

namespace bpfit {

class TrackBasis {
public:
  /// The detector frame itself: origin 0, identity rotation.
  TrackBasis();

  /// Lays fZ1 along the points (six equally long vectors: positions and
  /// uncertainties, cm) and puts the origin at (x0, y0, z0). Throws kNn for
  /// fewer than two points or unequal lengths, kNAN for a non-finite value.
  void MakeBasis(const std::vector<double> &x, const std::vector<double> &y,
                 const std::vector<double> &z, const std::vector<double> &sx,
                 const std::vector<double> &sy, const std::vector<double> &sz,
                 double x0, double y0, double z0);

  /// The principal axis of the points' scatter about their weighted mean (each
  /// point weighted by the inverse of its mean coordinate variance), signed by
  /// the frame's convention.
  static void FindAxis(const std::vector<double> &x,
                       const std::vector<double> &y,
                       const std::vector<double> &z,
                       const std::vector<double> &sx,
                       const std::vector<double> &sy,
                       const std::vector<double> &sz, TVector3 &axis);

  void SetOrigin(double x0, double y0, double z0);

  /// r' = U (r - O); sigma'_i = sqrt(sum_j U_ij^2 sigma_j^2).
  void DetToTrk(double x, double y, double z, double sx, double sy, double sz,
                double *xt, double *yt, double *zt, double *sxt, double *syt,
                double *szt) const;
  /// The inverse of DetToTrk (uncertainties rotated the same way with the
  /// transpose).
  void TrkToDet(double xt, double yt, double zt, double sxt, double syt,
                double szt, double *x, double *y, double *z, double *sx,
                double *sy, double *sz) const;

  TVector3 fO;  ///< origin (detector frame)
  TVector3 fX1; ///< track-frame x axis (detector frame)
  TVector3 fY1;
  TVector3 fZ1;
  double fU[3][3];  ///< detector -> track rotation; rows fX1, fY1, fZ1
  double fUT[3][3]; ///< its transpose, track -> detector

private:
  void SetAxes(const TVector3 &z1);
};

} // namespace bpfit
