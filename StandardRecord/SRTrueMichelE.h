// zev::SRTrueMichelE: one true Michel electron, the electron of a muon decay.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "TLorentzVector.h"

namespace zev {

class SRTrueMichelE {
 public:
  float E = kSignalingNaNF;  ///< energy of the electron at its start, GeV
  float visE = kSignalingNaNF;  ///< energy the electron deposited in the event's hits, GeV
  float time = kSignalingNaNF;  ///< start time of the electron, ns
  TLorentzVector mustop;  ///< end point and time of the decaying muon
  TLorentzVector p;  ///< four-momentum of the electron at its start, GeV
};

}  // namespace zev
