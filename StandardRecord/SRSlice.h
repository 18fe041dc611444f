// zev::SRSlice: the slice as a whole.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "TVector3.h"

namespace zev {

class SRSlice {
 public:
  unsigned int nhit = 0;  ///< number of hits in the slice
  unsigned int ncalhit = 0;  ///< number of calibrated hits
  unsigned int nmiphit = 0;  ///< number of hits in the range of a minimum-ionising particle
  unsigned int ncontplanes = 0;  ///< longest run of consecutive planes with hits
  unsigned int firstplane = 0;  ///< lowest plane with a hit
  unsigned int lastplane = 0;  ///< highest plane with a hit
  unsigned int firstcell = 0;  ///< lowest cell with a hit
  unsigned int lastcell = 0;  ///< highest cell with a hit
  unsigned int ncellsfromedge = 0;  ///< fewest cells between a hit of the slice and the edge of the detector
  unsigned int nnonnoise = 0;  ///< number of slices of the event that are neither noise nor empty
  float calE = kSignalingNaNF;  ///< calorimetric energy of the slice, GeV
  float starttime = kSignalingNaNF;  ///< earliest hit time, ns
  float endtime = kSignalingNaNF;  ///< latest hit time, ns
  float meantime = kSignalingNaNF;  ///< mean hit time, ns
  TVector3 boxmin;  ///< lower corner of the box around the hits, cm
  TVector3 boxmax;  ///< upper corner of the box around the hits, cm
  TVector3 meanpos;  ///< mean hit position, cm
};

}  // namespace zev
