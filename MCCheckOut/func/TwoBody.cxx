/*
 * Scans the neutrino-lepton cosine for the closest match of two energy estimates, then builds the
 * neutrino direction from it in the plane of both legs.
 */
#include "MCCheckOut/func/TwoBody.h"

#include <cmath>

namespace mcchk {

bool ReconstructTwoBody(const TwoBodyLeg& l, const TwoBodyLeg& p, TwoBodyResult& result)
{
  if (p.momentum < kTwoBodyMinMomentum || l.momentum < kTwoBodyMinMomentum) return false;
  const double ml2half = 0.5 * l.mass * l.mass;
  const double mp = p.mass;
  double cosAlpha = l.dir[0] * p.dir[0] + l.dir[1] * p.dir[1] + l.dir[2] * p.dir[2];
  // Rounding may put the product of two unit vectors just outside [-1, 1].
  cosAlpha = std::fmax(-1.0, std::fmin(1.0, cosAlpha));
  const double alpha = std::acos(cosAlpha);
  const auto leptonEstimate = [&](double c) { return (mp * l.energy - ml2half) / (mp - l.energy + l.momentum * c); };
  const auto protonEstimate = [&](double cosPhi) {
    return (ml2half - mp * mp + mp * p.energy) / (mp - p.energy + p.momentum * cosPhi);
  };

  // best stays -1 if no step gives two non-negative estimates; the results are then evaluated
  // there.
  double best = -1, bestChi2 = 1e12;
  for (double c = -1; c < 1; c += kTwoBodyCosStep) {
    const double el = leptonEstimate(c);
    // With the neutrino in the lepton-proton plane, its angle to the proton is alpha minus that to
    // the lepton; the cosine ignores the sign.
    const double ep = protonEstimate(std::cos(alpha - std::acos(c)));
    if (el >= 0 && ep >= 0) {
      const double chi2 = (el - ep) * (el - ep);
      if (chi2 < bestChi2) {
        best = c;
        bestChi2 = chi2;
      }
    }
  }
  const double cosPhi = std::cos(alpha - std::acos(best));
  result.cosBest = best;
  result.enuLepton = leptonEstimate(best);
  result.enuProton = protonEstimate(cosPhi);
  const double sin2 = 1 - cosAlpha * cosAlpha;
  result.haveDirection = sin2 > 0;
  for (int k = 0; k < 3; ++k) result.dir[k] = 0;
  if (result.haveDirection) {
    // Solves dir.l = best and dir.p = cosPhi for dir = c1*l + c2*p; perpendicular legs (cosAlpha =
    // 0) give c1 = best, c2 = cosPhi.
    const double c1 = (best - cosPhi * cosAlpha) / sin2;
    const double c2 = (cosPhi - best * cosAlpha) / sin2;
    for (int k = 0; k < 3; ++k) result.dir[k] = c1 * l.dir[k] + c2 * p.dir[k];
  }
  return true;
}

}  // namespace mcchk
