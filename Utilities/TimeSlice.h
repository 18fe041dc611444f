// Time ordering and time windows of raw digits (shared_toolbox).
#pragma once

#include <utility>
#include <vector>

#include "RawData/RawDigit.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace util {

/// Orders the digits by TDC(), keeping the input order of equal times.
void TimeSort(std::vector<art::Ptr<rawdata::RawDigit>>& digits);

/// Splits time-sorted digits into windows: a gap of more than `ticks` between consecutive digits
/// closes a window. Windows with fewer than `nhit` digits, `nhitX` x-view or `nhitY` y-view digits
/// are dropped; the others are appended to `out` as inclusive index pairs (first, last) in time
/// order. Returns the number of windows kept.
unsigned TimeSlice(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, int ticks, unsigned nhit, unsigned nhitX,
                   unsigned nhitY, std::vector<std::pair<unsigned, unsigned>>& out);

/// The x-view and y-view digits among digits[first ... last] (views through the channel map and
/// the geometry services). An empty or reversed range counts nothing.
void CountXY(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, unsigned first, unsigned last, unsigned& nx,
             unsigned& ny);

}  // namespace util
