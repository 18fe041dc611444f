// zev::SRShowerBranch: the showers of the shower identification.
#pragma once

#include <cstddef>
#include <vector>

#include "StandardRecord/SRShower.h"

namespace zev {

class SRShowerBranch {
 public:
  /// Sets each counter to its vector's current length.
  void fillSizes() {
    nshwlid = shwlid.size();
  }

  std::vector<SRShower> shwlid;  ///< showers of the slice with their identification, in the producer's order
  size_t nshwlid = 0;  ///< number of elements of shwlid (set by fillSizes())
};

}  // namespace zev
