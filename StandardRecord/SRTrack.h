// zev::SRTrack: one track.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SREnums.h"
#include "TVector3.h"

namespace zev {

class SRTrack {
 public:
  unsigned short nhit = 65535;  ///< number of hits
  unsigned short nhitx = 65535;  ///< number of hits in x planes
  unsigned short nhity = 65535;  ///< number of hits in y planes
  unsigned short nplane = 65535;  ///< number of planes from the first to the last plane of the track
  unsigned short maxplanecont = 0;  ///< longest run of consecutive planes with hits
  unsigned short maxplanegap = 0;  ///< longest run of consecutive planes without hits inside the track
  float calE = kSignalingNaNF;  ///< calorimetric energy, GeV
  TVector3 start;  ///< start point, cm
  TVector3 dir;  ///< unit direction at the start
  float len = kSignalingNaNF;  ///< total length, cm
  View_t view = kX;  ///< view of the track
  float lenE = kSignalingNaNF;  ///< energy from the length: len times 0.00157 GeV per cm
  TVector3 stop;  ///< end point, cm
};

}  // namespace zev
