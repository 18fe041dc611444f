// zev::SREnergy: one energy value.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SREnergy {
 public:
  virtual ~SREnergy() = default;
  /// Marks missing input: the listed fields take their missing-input values, the others keep theirs.
  virtual void setDefault() {
    E = -5;
  }

  float E = kSignalingNaNF;  ///< energy, GeV
};

}  // namespace zev
