// zev::SRSpill: the beam spill of the event, the same for every slice of the event.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRSpill {
 public:
  bool isgoodspill = false;  ///< the spill passed the beam-quality selection
  unsigned long spilltimesec = 0;  ///< spill time, whole seconds
  unsigned long spilltimensec = 0;  ///< spill time, nanoseconds within the second
  unsigned long gpsspilltimesec = 0;  ///< GPS spill time, whole seconds
  unsigned long gpsspilltimensec = 0;  ///< GPS spill time, nanoseconds within the second
  long long deltaspilltimensec = 0;  ///< time difference between the event and the spill, ns
  float spillpot = kSignalingNaNF;  ///< protons on target delivered in the spill
  float hornI = kSignalingNaNF;  ///< horn current
  float posx = kSignalingNaNF;  ///< horizontal beam position
  float posy = kSignalingNaNF;  ///< vertical beam position
  float widthx = kSignalingNaNF;  ///< horizontal beam width
  float widthy = kSignalingNaNF;  ///< vertical beam width
};

}  // namespace zev
