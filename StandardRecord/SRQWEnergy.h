// zev::SRQWEnergy: energies of the shower-reconstruction package.
// Held by no member of the record; defined with it and kept in its dictionary.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRQWEnergy {
 public:
  virtual ~SRQWEnergy() = default;
  /// Marks missing input: the listed fields take their missing-input values, the others keep theirs.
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
