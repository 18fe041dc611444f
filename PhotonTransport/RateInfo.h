// One position bin of the collection-rate map as photon transport uses it: the light collected
// from emission points at offset z (cm) from the bin centre, its rate and its delay distribution.
#pragma once

#include <memory>

#include "TH1D.h"

namespace photrans {

struct RateInfo {
  double rate = 0;                  ///< half the map's content of the bin, summed over delays
  double z = 0;                     ///< offset between emission point and bin centre, cm
  double zWidth = 0;                ///< bin width, cm
  std::unique_ptr<TH1D> timePDF;    ///< collection delay (ns) of this bin, detached from files
};

}  // namespace photrans
