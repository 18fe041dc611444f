#pragma once
// Test support: exact two-body kinematics of a charged-current quasi-elastic interaction on a
// nucleon at rest of the proton's mass, the reaction the two-body reconstruction assumes.
#include <cmath>

namespace chktest {

struct QEEvent {
  double enu;         ///< neutrino energy (GeV)
  double lepton[4];   ///< px, py, pz, E (GeV)
  double proton[4];
};

constexpr double kProtonMass = 0.938272;
constexpr double kMuonMass = 0.105658;

/// A neutrino along the unit vector `axis` (with `perp` a unit vector normal to it) giving a
/// lepton of energy `el` at `theta` (radians) from it; the proton takes the rest.
inline QEEvent MakeQE(double el, double theta, const double* axis, const double* perp, double ml = kMuonMass,
                      double mp = kProtonMass)
{
  QEEvent q{};
  const double pl = std::sqrt(el * el - ml * ml);
  const double c = std::cos(theta), s = std::sin(theta);
  q.enu = (mp * el - 0.5 * ml * ml) / (mp - el + pl * c);
  for (int k = 0; k < 3; ++k) {
    q.lepton[k] = pl * (c * axis[k] + s * perp[k]);
    q.proton[k] = q.enu * axis[k] - q.lepton[k];
  }
  q.lepton[3] = el;
  q.proton[3] = q.enu + mp - el;
  return q;
}

}  // namespace chktest
