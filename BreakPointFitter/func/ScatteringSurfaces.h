// Where a track may scatter: surfaces placed along the line between its end
// points, one per stretch of material that reaches a step tolerance, each with
// its rms projected angle.
#pragma once

#include <vector>

#include "BreakPointFitter/func/MaterialProfile.h"
#include "TVector3.h"

namespace geo {
class GeometryBase;
}

namespace bpfit {

class ScatteringSurfaces {
public:
  /// pdg: 13, 211 or 2212 (either sign; kBAD_P otherwise). A stretch closes
  /// when its length reaches dStol (cm), its material dXtol (radiation
  /// lengths), or the kinetic energy has fallen by the fraction dTtol since the
  /// last surface. A tolerance that is not positive throws (kBAD_P, kBAD_RADL,
  /// kBAD_KE respectively).
  ScatteringSurfaces(int pdg, double dStol, double dXtol, double dTtol);

  /// Places the surfaces on the line p0 -> p1 (detector frame) for a particle
  /// that stops at p1. s holds the measurement positions along the track: p0
  /// maps to its first value, p1 to its last, and every surface lies strictly
  /// between them. Fewer than two positions, or first and last equal, give no
  /// surface.
  void MakeSurfaces(const geo::GeometryBase &geom, const TVector3 &p0,
                    const TVector3 &p1, const std::vector<double> &s);
  /// The same for a given material profile from p0 (position 0) to p1 (its
  /// end).
  void MakeSurfaces(const MaterialProfile &profile, double sFirst,
                    double sLast);

  unsigned int N() const { return static_cast<unsigned int>(fS.size()); }
  /// Position of surface i in the coordinate of s (kINDEX when i >= N()).
  double S(unsigned int i) const;
  /// Rms projected scattering angle (rad) at surface i: Highland's formula with
  /// the stretch's thickness and the momentum and velocity at the surface.
  double SigAlpha(unsigned int i) const;

private:
  double fMass;
  double fdStol, fdXtol, fdTtol;
  std::vector<double> fS, fSigAlpha;
};

} // namespace bpfit
