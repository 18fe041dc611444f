// Hit counts in a sliding time window over sorted relative hit times.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace onyxddt {

/// Calls fill(count) for each window [s, s + window] (both ends included), s = t0, t0 + (window -
/// overlap), ... while s < t1, counting the sorted times inside it. One walk over the times with
/// two pointers: O(times + windows). std::invalid_argument quoting "window_size > overlap" when the
/// step would not advance.
template <class Fill>
void SlidingWindowCounts(const std::vector<int32_t>& sorted, int32_t t0, int32_t t1, int32_t window,
                         int32_t overlap, Fill&& fill)
{
  if (!(window > overlap)) throw std::invalid_argument("hit density: condition \"window_size > overlap\" failed");
  const int64_t step = int64_t(window) - overlap;
  std::size_t lo = 0, hi = 0;
  for (int64_t s = t0; s < t1; s += step) {
    while (lo < sorted.size() && sorted[lo] < s) ++lo;
    if (hi < lo) hi = lo;
    while (hi < sorted.size() && sorted[hi] <= s + window) ++hi;
    fill(static_cast<int32_t>(hi - lo));
  }
}

}  // namespace onyxddt
