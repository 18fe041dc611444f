// zev::SREnergy: one energy value.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SREnergy {
 public:
  virtual ~SREnergy() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    E = -5;
  }

  float E = kSignalingNaNF;  ///< energy, GeV
};

}  // namespace zev
