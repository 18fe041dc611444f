// The two-body reconstruction of a charged-current interaction from its charged lepton and its
// proton alone, assuming a reaction on a nucleon at rest: the cosine of the neutrino-lepton
// angle is scanned for the value at which the lepton's and the proton's energy estimates agree.
#pragma once

namespace mcchk {

/// Kinematics of one particle: mass, energy, momentum magnitude (MeV, MeV/c) and unit direction.
struct TwoBodyLeg {
  double mass = 0, energy = 0, momentum = 0;
  double dir[3] = {0, 0, 0};
};

struct TwoBodyResult {
  double cosBest = -1;     ///< the scanned cosine c* of the neutrino-lepton angle
  double enuLepton = 0;    ///< the lepton's energy estimate at c* (MeV)
  double enuProton = 0;    ///< the proton's estimate at c* (MeV)
  bool haveDirection = false;  ///< false when lepton and proton are (anti)parallel
  double dir[3] = {0, 0, 0};   ///< reconstructed neutrino direction (unit when the inputs are)
};

/// Scan step of the cosine and the smallest momentum that is reconstructed (MeV/c).
constexpr double kTwoBodyCosStep = 0.001;
constexpr double kTwoBodyMinMomentum = 1e-5;

/// False (result untouched) when either momentum is below kTwoBodyMinMomentum.
bool ReconstructTwoBody(const TwoBodyLeg& lepton, const TwoBodyLeg& proton, TwoBodyResult& result);

}  // namespace mcchk
