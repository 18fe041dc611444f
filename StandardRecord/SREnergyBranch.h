// zev::SREnergyBranch: fillSizes() sets nshwlid to the length of shwlid; mutrkE has no counter.
#pragma once

#include <cstddef>
#include <vector>

#include "StandardRecord/SREnergy.h"
#include "StandardRecord/SRNumuEnergy.h"
#include "StandardRecord/SRSLidEnergy.h"

namespace zev {

class SREnergyBranch {
 public:
  /// Sets each counter to its vector's current length.
  void fillSizes() {
    nshwlid = shwlid.size();
  }

  SRNumuEnergy numusimp;  ///< muon-neutrino energy estimate of the slice
  std::vector<SREnergy> mutrkE;  ///< energy estimate of every Kalman track, in the order of trk.kalman
  SRSLidEnergy elecid;  ///< energies of the shower identification for the slice, taken from its first shower
  std::vector<SRSLidEnergy> shwlid;  ///< the same energies for every shower, in the order of shw.shwlid
  size_t nshwlid = 0;  ///< number of elements of shwlid (set by fillSizes())
};

}  // namespace zev
