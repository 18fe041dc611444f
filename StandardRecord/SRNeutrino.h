// zev::SRNeutrino: one neutrino interaction.
#pragma once

#include <vector>

#include "StandardRecord/SRBeam.h"
#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SRTrueMichelE.h"
#include "StandardRecord/SRTrueParticle.h"
#include "TLorentzVector.h"
#include "TVector3.h"

namespace zev {

class SRNeutrino {
 public:
  short pdg = -1;  ///< particle code of the incoming neutrino
  float E = kSignalingNaNF;  ///< neutrino energy, GeV
  float visE = kSignalingNaNF;  ///< energy the interaction deposited in all slices, GeV
  float visEinslc = kSignalingNaNF;  ///< energy it deposited in this slice, GeV
  float eff = kSignalingNaNF;  ///< visEinslc over visE
  float pur = kSignalingNaNF;  ///< fraction of the slice's deposited energy that comes from this interaction
  unsigned int nhitslc = 4294967295u;  ///< hits of this slice with energy from the interaction
  unsigned int nhittot = 4294967295u;  ///< hits of all slices with energy from the interaction
  float time = kSignalingNaNF;  ///< interaction time, ns
  TLorentzVector p;  ///< four-momentum of the incoming neutrino, GeV
  TVector3 vtx;  ///< interaction vertex, cm
  std::vector<SRTrueMichelE> michel;  ///< true Michel electrons among the interaction's particles
  short pdgorig = 0;  ///< neutrino flavour at its production in the beam line
  short hitnuc = 0;  ///< code of the struck nucleon
  float woscdumb = kSignalingNaNF;  ///< simple two-flavour oscillation weight
  int mode = 0;  ///< interaction mode, codes kQE to kCoh of zev::int_type_
  bool iscc = true;  ///< charged-current interaction
  int inttype = 0;  ///< interaction type, codes of zev::int_type_ from 1000 on
  float q2 = kSignalingNaNF;  ///< squared four-momentum transfer, GeV squared
  float x = kSignalingNaNF;  ///< Bjorken x
  float y = kSignalingNaNF;  ///< inelasticity y
  float W2 = kSignalingNaNF;  ///< squared invariant mass of the hadronic system, GeV squared
  std::vector<SRTrueParticle> prim;  ///< primary particles: the primary lepton first, then the other primaries by ascending track id
  SRBeam beam;  ///< beam-parent record of the neutrino
};

}  // namespace zev
