// The time resolution (ns) of a hit as the slicers and their studies use it: the calibrator's
// GetTimeRes. Until the calibrator in the tree offers it, a stand-in estimate keeps the slicers
// usable: photo-statistics over a 4 ns floor for finely timed hits, the 500 ns digitisation
// period over sqrt(12) for coarse ones (always > 0).
#pragma once

#include <cmath>

#include "Calibrator/Calibrator.h"
#include "RecoBaseHit/CellHit.h"

namespace slicer {

template <class Cal = calib::Calibrator>
double TimeRes(const Cal& cal, const rb::CellHit& hit)
{
  if constexpr (requires { cal.GetTimeRes(hit); }) {
    return cal.GetTimeRes(hit);
  }
  else {
    (void)cal;
    if (!hit.GoodTiming() || !(hit.PE() > 0)) return 500.0 / std::sqrt(12.0);
    const double a = 80.0 / hit.PE();
    return std::sqrt(a * a + 16.0);
  }
}

}  // namespace slicer
