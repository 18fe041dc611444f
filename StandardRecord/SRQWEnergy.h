// zev::SRQWEnergy: energies of the shower-reconstruction package.
// Held by no member of the record; defined with it and kept in its dictionary.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRQWEnergy {
 public:
  virtual ~SRQWEnergy() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    E = -5;
    depE = -5;
    shwE = -5;
  }

  float E = kSignalingNaNF;  ///< neutrino energy estimate, GeV
  float depE = kSignalingNaNF;  ///< deposited energy, GeV
  float shwE = kSignalingNaNF;  ///< energy of the leading shower, GeV
};

}  // namespace zev
