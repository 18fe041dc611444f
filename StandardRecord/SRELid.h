// zev::SRELid: electron identification of the shower identification.
#pragma once

#include <cstddef>
#include <vector>

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SRSLid.h"

namespace zev {

class SRELid {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    ann = -5;
    anne = -5;
  }
  /// Sets each counter to its vector's current length.
  void fillSizes() {
    nshwlid = shwlid.size();
  }

  float ann = kSignalingNaNF;  ///< electron identification value of the slice
  float anne = 0;  ///< the same identification with the energy as input
  std::vector<SRSLid> shwlid;  ///< identification of every shower, in the order of shw.shwlid
  size_t nshwlid = 0;  ///< number of elements of shwlid (set by fillSizes())
};

}  // namespace zev
