// zev::SRTrkME: one Michel-electron candidate at a track end.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SREnums.h"
#include "TVector3.h"

namespace zev {

class SRTrkME {
 public:
  unsigned short nhit = 0;  ///< number of hits of the candidate cluster
  float calE = kSignalingNaNF;  ///< calorimetric energy, GeV
  float deltat = kSignalingNaNF;  ///< time between the candidate and the track end, ns
  float disttotrack = kSignalingNaNF;  ///< distance from the candidate to the track end, cm
  bool atend = false;  ///< the candidate lies at the end of the track
  View_t view = kX;  ///< view of the candidate cluster
  TVector3 meanpos;  ///< mean hit position, cm
  short trkidx = -1;  ///< index of the track in its track vector of zev::SRTrackBranch
};

}  // namespace zev
