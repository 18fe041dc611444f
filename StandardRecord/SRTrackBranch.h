// zev::SRTrackBranch: the tracks of the slice, one vector per tracker.
#pragma once

#include <cstddef>
#include <vector>

#include "StandardRecord/SRTrack.h"

namespace zev {

class SRTrackBranch {
 public:
  /// Sets each counter to its vector's current length.
  void fillSizes() {
    nkalman = kalman.size();
    ndiscrete = discrete.size();
    ndiscrete2d = discrete2d.size();
    ncosmic = cosmic.size();
  }

  std::vector<SRTrack> kalman;  ///< tracks of the Kalman tracker, in the producer's order
  std::vector<SRTrack> discrete;  ///< tracks of the discrete tracker (three-dimensional)
  std::vector<SRTrack> discrete2d;  ///< two-dimensional tracks of the discrete tracker
  std::vector<SRTrack> cosmic;  ///< tracks of the cosmic tracker
  size_t nkalman = 0;  ///< number of elements of kalman (set by fillSizes())
  size_t ndiscrete = 0;  ///< number of elements of discrete (set by fillSizes())
  size_t ndiscrete2d = 0;  ///< number of elements of discrete2d (set by fillSizes())
  size_t ncosmic = 0;  ///< number of elements of cosmic (set by fillSizes())
};

}  // namespace zev
