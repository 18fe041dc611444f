// zev::SRTruth: a truth record of one interaction, with the leading fields of zev::SRNeutrino.
// Held by no member of the record; defined with it and kept in its dictionary.
#pragma once

#include <vector>

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SRTrueMichelE.h"
#include "TLorentzVector.h"
#include "TVector3.h"

namespace zev {

class SRTruth {
 public:
  short pdg = 0;  ///< particle code
  float E = kSignalingNaNF;  ///< energy, GeV
  float visE = kSignalingNaNF;  ///< energy deposited in all slices, GeV
  float visEinslc = kSignalingNaNF;  ///< energy deposited in this slice, GeV
  float eff = kSignalingNaNF;  ///< efficiency
  float pur = kSignalingNaNF;  ///< purity
  unsigned int nhitslc = 0;  ///< hits of this slice
  unsigned int nhittot = 0;  ///< hits of all slices
  float time = kSignalingNaNF;  ///< time, ns
  TLorentzVector p;  ///< four-momentum, GeV
  TVector3 vtx;  ///< vertex, cm
  std::vector<SRTrueMichelE> michel;  ///< true Michel electrons
};

}  // namespace zev
