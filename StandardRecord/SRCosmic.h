// zev::SRCosmic: one cosmic-ray primary.
#pragma once

#include <vector>

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SRTrueMichelE.h"
#include "TLorentzVector.h"
#include "TVector3.h"

namespace zev {

class SRCosmic {
 public:
  short pdg = -1;  ///< particle code of the primary
  float E = kSignalingNaNF;  ///< energy of the primary, GeV
  float visE = kSignalingNaNF;  ///< energy its particles deposited in all slices, GeV
  float visEinslc = kSignalingNaNF;  ///< energy they deposited in this slice, GeV
  float eff = kSignalingNaNF;  ///< visEinslc over visE
  float pur = kSignalingNaNF;  ///< fraction of the slice's deposited energy that comes from this primary
  unsigned int nhitslc = 4294967295u;  ///< hits of this slice with energy from the primary
  unsigned int nhittot = 4294967295u;  ///< hits of all slices with energy from the primary
  float time = kSignalingNaNF;  ///< start time of the primary, ns
  TLorentzVector p;  ///< four-momentum of the primary, GeV
  TVector3 vtx;  ///< start position of the primary, cm
  std::vector<SRTrueMichelE> michel;  ///< true Michel electrons among its particles
  float azimuth = kSignalingNaNF;  ///< azimuth of the primary's momentum in the horizontal plane, radians
  float zenith = kSignalingNaNF;  ///< cosine of the angle between the direction of travel and the downward vertical
  TVector3 enter;  ///< point where the primary entered the detector box, cm
  TVector3 exit;  ///< point where it left the detector box, cm
  TVector3 stop;  ///< last point of its trajectory, cm
};

}  // namespace zev
