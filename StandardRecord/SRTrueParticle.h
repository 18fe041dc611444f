// zev::SRTrueParticle: one primary particle of an interaction.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "TLorentzVector.h"

namespace zev {

class SRTrueParticle {
 public:
  int pdg = 0;  ///< particle code
  float visE = kSignalingNaNF;  ///< energy the particle deposited in all hits of the event, GeV
  float visEinslc = kSignalingNaNF;  ///< energy it deposited in this slice, GeV
  float time = kSignalingNaNF;  ///< start time of the particle, ns; the producer leaves it at its start value
  TLorentzVector p;  ///< four-momentum at the particle's start, GeV
};

}  // namespace zev
