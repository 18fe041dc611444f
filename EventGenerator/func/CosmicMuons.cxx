#include "EventGenerator/func/CosmicMuons.h"

#include <cmath>

#include "CLHEP/Random/RandomEngine.h"

namespace evgen {

namespace {
constexpr double kShift = 2.0;   // GeV
constexpr double kIndex = 2.7;
}  // namespace

double CosmicSpectrum::Intensity(double E, double c) {
  const double e = E + kShift;
  return 0.14 * std::pow(e, -kIndex) * (1 / (1 + 1.1 * e * c / 115) + 0.054 / (1 + 1.1 * e * c / 850));
}

CosmicMuon CosmicSpectrum::Draw(CLHEP::HepRandomEngine& rng) const {
  CosmicMuon mu;
  // cos θ through a horizontal plane: density ∝ cos²θ · cos θ = cos³θ -> c = u^(1/4).
  const double c = std::pow(rng.flat(), 0.25);
  // Energy: (E + 2)^-2.7 by inversion, then the bracket (at most 1.054) by acceptance.
  const double a = std::pow(eMin + kShift, 1 - kIndex), b = std::pow(eMax + kShift, 1 - kIndex);
  for (;;) {
    const double e = std::pow(a + rng.flat() * (b - a), 1 / (1 - kIndex)) - kShift;
    const double bracket = 1 / (1 + 1.1 * (e + kShift) * c / 115) + 0.054 / (1 + 1.1 * (e + kShift) * c / 850);
    if (rng.flat() * 1.054 <= bracket) {
      mu.energy = e;
      break;
    }
  }
  const double s = std::sqrt(1 - c * c), phi = 2 * M_PI * rng.flat();
  mu.direction.SetXYZ(s * std::cos(phi), -c, s * std::sin(phi));
  mu.pdg = rng.flat() < chargeRatio / (1 + chargeRatio) ? -13 : 13;
  return mu;
}

}  // namespace evgen
