// zev::SRMichelE: Michel-electron candidates.
#pragma once

#include <cstddef>
#include <vector>

#include "StandardRecord/SRSlcME.h"
#include "StandardRecord/SRTrkME.h"

namespace zev {

class SRMichelE {
 public:
  /// Sets each counter to its vector's current length.
  void fillSizes() {
    nkalman = trkkalman.size();
    ndiscrete = trkdiscrete.size();
    ncosmic = trkcosmic.size();
    nslc = slc.size();
  }

  std::vector<SRTrkME> trkkalman;  ///< candidates found at the ends of the Kalman tracks
  std::vector<SRTrkME> trkdiscrete;  ///< candidates found at the ends of the discrete tracks
  std::vector<SRTrkME> trkcosmic;  ///< candidates found at the ends of the cosmic tracks
  std::vector<SRSlcME> slc;  ///< candidates found in the slice as a whole
  size_t nkalman = 0;  ///< number of elements of trkkalman (set by fillSizes())
  size_t ndiscrete = 0;  ///< number of elements of trkdiscrete (set by fillSizes())
  size_t ncosmic = 0;  ///< number of elements of trkcosmic (set by fillSizes())
  size_t nslc = 0;  ///< number of elements of slc (set by fillSizes())
};

}  // namespace zev
