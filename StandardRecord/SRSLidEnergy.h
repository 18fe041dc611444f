// zev::SRSLidEnergy: energies of the shower identification.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRSLidEnergy {
 public:
  virtual ~SRSLidEnergy() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    E = -5;
    depE = -5;
    shwE = -5;
    hadE = -5;
  }

  float E = kSignalingNaNF;  ///< electron-neutrino energy estimate, GeV
  float depE = kSignalingNaNF;  ///< deposited energy of the shower, GeV
  float shwE = kSignalingNaNF;  ///< shower energy, GeV
  float hadE = kSignalingNaNF;  ///< hadronic energy, GeV
};

}  // namespace zev
