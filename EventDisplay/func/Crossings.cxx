/*
 * Sorts digit indices into per-plane lists ordered by time, then lets each digit binary-search the
 * next plane's list for partners. Digits whose plane is out of range are left out.
 */
#include "EventDisplay/func/Crossings.h"

#include <algorithm>
#include <cmath>

namespace evd {

std::vector<Crossing> FindCrossings(const std::vector<CrossingDigit>& digits, unsigned nPlanes)
{
  std::vector<Crossing> out;
  std::vector<std::vector<size_t>> byPlane(nPlanes);
  for (size_t i = 0; i < digits.size(); ++i)
    if (digits[i].plane < nPlanes) byPlane[digits[i].plane].push_back(i);
  for (auto& bucket : byPlane)
    std::sort(bucket.begin(), bucket.end(), [&](size_t a, size_t b) { return digits[a].t < digits[b].t; });
  for (size_t i = 0; i < digits.size(); ++i) {
    const CrossingDigit& a = digits[i];
    // The last plane has no neighbour above it.
    if (a.plane + 1 >= nPlanes) continue;
    const std::vector<size_t>& next = byPlane[a.plane + 1];
    auto first = std::lower_bound(next.begin(), next.end(), a.t - 1.5, [&](size_t k, double t) { return digits[k].t < t; });
    // Every test first; only the pairs that pass are put in index order.
    const size_t begin = out.size();
    for (auto it = first; it != next.end() && digits[*it].t <= a.t + 1.5; ++it) {
      const size_t j = *it;
      const CrossingDigit& b = digits[j];
      // A partner earlier in the list is dropped for good, since the search looks only one plane
      // up. The zero-sum test protects the division below.
      if (j <= i || std::fabs(a.t - b.t) > 1.5 || a.view == b.view || a.q + b.q == 0) continue;
      const double qavg = 2 * a.q * b.q / (a.q + b.q);
      // Charges 150 and 300 give 90000 / 450 = 200, which just passes.
      if (qavg >= 200) out.push_back({i, j, qavg});
    }
    std::sort(out.begin() + begin, out.end(), [](const Crossing& x, const Crossing& y) { return x.j < y.j; });
  }
  return out;
}

}  // namespace evd
