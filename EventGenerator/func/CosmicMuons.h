// Sea-level cosmic muons through a horizontal plane: zenith angle from I(θ) ∝ cos²θ weighted by
// the plane's cos θ, energy from the Review of Particle Physics' parametrisation (below), charge
// from the μ+/μ- ratio. Framework-free: the caller gives the random engine.
#pragma once

#include "TVector3.h"

namespace CLHEP {
class HepRandomEngine;
}

namespace evgen {

struct CosmicMuon {
  int pdg = 13;       ///< 13 or -13
  double energy = 0;  ///< total energy, GeV
  TVector3 direction; ///< unit vector, downward (y < 0)
};

struct CosmicSpectrum {
  double eMin = 1.0;     ///< GeV (total energy)
  double eMax = 1000.0;  ///< GeV
  double chargeRatio = 1.27;  ///< μ+ / μ-
  /// Relative differential intensity dN/dE dΩ at energy E (GeV) and cos θ: the Review's
  /// 0.14 E^-2.7 [1/(1 + 1.1 E cosθ/115) + 0.054/(1 + 1.1 E cosθ/850)] evaluated at E + 2 GeV
  /// (the energy lost crossing the atmosphere), which flattens it below a few GeV.
  static double Intensity(double E, double cosTheta);
  /// One muon.
  CosmicMuon Draw(CLHEP::HepRandomEngine& rng) const;
};

}  // namespace evgen
