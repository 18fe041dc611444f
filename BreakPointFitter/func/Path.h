// A track's path through the detector: its points in order, the radiation
// lengths along it and the kinematics of a particle that stops at its last
// point (cm, GeV).
//
// For a particle that leaves the detector the kinematics are a lower bound:
// only the range inside the path is counted.
#pragma once

#include <vector>

#include "BreakPointFitter/func/MaterialProfile.h"
#include "TVector3.h"

namespace geo {
class GeometryBase;
}

namespace bpfit {

class Path {
public:
  /// n points, all at the origin until SetPoint.
  Path(const geo::GeometryBase &geom, unsigned int n);
  /// The line p0 -> p1; positions along it start at s0.
  Path(const geo::GeometryBase &geom, const TVector3 &p0, const TVector3 &p1,
       double s0 = 0);

  /// Point i (kINDEX when i >= the point count).
  void SetPoint(unsigned int i, const TVector3 &xyz);

  /// Summed segment lengths (cm).
  double Length() const;
  /// Radiation lengths from the first point to position s (kINDEX outside [s0,
  /// s0 + Length]).
  double X0(double s) const;
  /// Kinetic energy T, momentum p, beta and gamma at s of a muon / pion /
  /// proton that stops at the last point; null outputs are skipped. At the end
  /// T = p = beta = 0, gamma = 1.
  void MuonParams(double s, double *T, double *p, double *beta,
                  double *gamma) const;
  void PionParams(double s, double *T, double *p, double *beta,
                  double *gamma) const;
  void ProtonParams(double s, double *T, double *p, double *beta,
                    double *gamma) const;

  /// The points, for reading; change them through SetPoint so the tables are
  /// rebuilt.
  std::vector<TVector3> fXYZ;

private:
  void Params(double mass, double s, double *T, double *p, double *beta,
              double *gamma) const;
  /// The materials along the points, walked once after the last change.
  const MaterialProfile &Profile() const;
  double Local(double s) const;

  const geo::GeometryBase &fGeom;
  double fS0 = 0;
  mutable bool fStale = true;
  mutable MaterialProfile fProfile;
  mutable double fLength = 0; ///< Length() when fProfile was built
};

} // namespace bpfit
