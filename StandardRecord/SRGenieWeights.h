// zev::SRGenieWeights: generator reweighting weights of one knob.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRGenieWeights {
 public:
  float minus2sigma = kSignalingNaNF;  ///< weight with the knob at -2 standard deviations
  float minus1sigma = kSignalingNaNF;  ///< weight at -1 standard deviation
  float plus1sigma = kSignalingNaNF;  ///< weight at +1 standard deviation
  float plus2sigma = kSignalingNaNF;  ///< weight at +2 standard deviations
};

}  // namespace zev
