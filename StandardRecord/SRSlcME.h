// zev::SRSlcME: one Michel-electron candidate found in the slice.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "TVector3.h"

namespace zev {

class SRSlcME {
 public:
  unsigned short nhit = 0;  ///< number of hits of the candidate cluster
  unsigned short nmatches = 0;  ///< number of matches of the candidate with the slice
  float calE = kSignalingNaNF;  ///< calorimetric energy, GeV
  float deltat = kSignalingNaNF;  ///< time between the candidate and the slice, ns
  float disttoslc = kSignalingNaNF;  ///< distance from the candidate to the slice, cm
  TVector3 meanpos;  ///< mean hit position, cm
};

}  // namespace zev
