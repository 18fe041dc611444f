// zev::SRProng: one prong attached to a vertex.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SREnums.h"
#include "TVector3.h"

namespace zev {

class SRProng {
 public:
  unsigned short nhit = 0;  ///< number of hits
  unsigned short nhitx = 0;  ///< number of hits in x planes
  unsigned short nhity = 0;  ///< number of hits in y planes
  unsigned short nplane = 0;  ///< number of planes from the first to the last plane of the prong
  unsigned short maxplanecont = 0;  ///< longest run of consecutive planes with hits
  unsigned short maxplanegap = 0;  ///< longest run of consecutive planes without hits
  float calE = kSignalingNaNF;  ///< calorimetric energy, GeV
  TVector3 start;  ///< start point, cm
  TVector3 dir;  ///< unit direction
  float len = kSignalingNaNF;  ///< length, cm
  View_t view = kX;  ///< view of the prong
};

}  // namespace zev
