/*
 * Turns sums and hit lists into plain numbers without keeping state between calls. GetRegression
 * supplies the slope and intercept that TrackD expects for placing a hit along the line. The
 * pattern functions first group hits by plane in ordered containers, so the order of the input
 * hits does not matter; MaxRowOfCells instead relies on lists its caller has sorted.
 */
#include "NueSandbox/func/SandboxVars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

namespace nuesand {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Hits per plane, X view and Y view separately, planes ascending.
void CountPerPlane(const std::vector<PlaneCell>& hits, std::map<unsigned int, int>& x, std::map<unsigned int, int>& y)
{
  // A plane without hits gets no entry, so each count is at least 1 and neighbouring entries may
  // be several planes apart.
  for (const PlaneCell& h : hits) ++(h.isX ? x : y)[h.plane];
}
}  // namespace

double SafeRatio(double a, double b)
{
  if (b == 0) return a == 0 ? kNaN : kInf;
  return a / b;
}

void GetRegression(float sumz, float sumz2, float sumr, float sumzr, float totweight, float& slope, float& inter)
{
  slope = 0;
  inter = 0;
  // Written as a negation so that a NaN weight returns here too.
  if (!(totweight > 0)) return;
  const float a = (1 / totweight) * sumz;
  // Holds when the weighted spread in z vanishes: two unit weights at z = 3 give sums 6 and 18,
  // and 3 · 6 equals 18. The fixed slope avoids dividing by that zero.
  if (a * sumz == sumz2)
    slope = 10000;
  else
    slope = (sumzr - a * sumr) / (sumz2 - a * sumz);
  inter = sumr / totweight - slope * sumz / totweight;
}

double TrackD(float pz0, float pr, float slope, float inter)
{
  const float pz = pz0 < 0 ? 0 : pz0;
  const float prod = (pr - inter) * slope;
  const float norm2 = slope * slope + 1;
  // With slope 0.75 and intercept 0, a hit at z = 4, r = 3 gives (2.25 + 4) / 1.25 = 5.
  const double d = (double(prod) + double(pz)) / std::sqrt(double(norm2));
  return d < 0 ? 0 : d;
}

double FracAngChanges(const std::vector<PlaneCell>& hits, bool loose)
{
  std::map<unsigned int, int> x, y;
  CountPerPlane(hits, x, y);
  int changes = 0;
  for (const auto* view : {&x, &y}) {
    int prev = -1;
    for (const auto& [plane, n] : *view) {
      // The starting value of -1 keeps a view's first plane from counting as a change. Counts of
      // 1, 3, 4 give two changes, or one when loose.
      if (prev > 0 && (loose ? std::abs(n - prev) > 1 : n != prev)) ++changes;
      prev = n;
    }
  }
  // Unsigned 64-bit as the definition has it: fewer than two planes wrap to a huge denominator (0).
  const uint64_t denom = uint64_t(x.size()) + uint64_t(y.size()) - 2;
  return SafeRatio(changes, double(denom));
}

double FracModalHits(const std::vector<PlaneCell>& hits)
{
  std::map<unsigned int, int> x, y;
  CountPerPlane(hits, x, y);
  double result = 0;
  for (const auto* view : {&x, &y}) {
    int largest = 0, nLargest = 0;
    for (const auto& [plane, n] : *view) {
      if (n > largest) {
        largest = n;
        nLargest = 1;
      }
      else if (n == largest)
        ++nLargest;
    }
    // Counts of 2, 1, 2 contribute 0.5 · 2/3. A view without hits contributes NaN, which makes the
    // whole sum NaN.
    result += 0.5 * SafeRatio(nLargest, double(view->size()));
  }
  return result;
}

double FracNonContiguous(const std::vector<PlaneCell>& hits, bool loose)
{
  std::map<unsigned int, std::vector<unsigned int>> cells;
  for (const PlaneCell& h : hits) cells[h.plane].push_back(h.cell);
  const unsigned int threshold = loose ? 2 : 1;
  int nonContig = 0;
  for (auto& [plane, c] : cells) {
    std::sort(c.begin(), c.end());
    for (std::size_t i = 1; i < c.size(); ++i)
      if (c[i] - c[i - 1] > threshold) {
        ++nonContig;
        break;
      }
  }
  return SafeRatio(nonContig, double(cells.size()));
}

int MaxGap(const std::vector<PlaneCell>& hits)
{
  std::set<unsigned int> planes;
  for (const PlaneCell& h : hits) planes.insert(h.plane);
  int gap = 0;
  for (auto it = planes.begin(); it != planes.end() && std::next(it) != planes.end(); ++it)
    gap = std::max(gap, int(*std::next(it) - *it - 1));
  return gap;
}

int MaxRowOfCells(const std::vector<std::vector<unsigned int>>& sortedCellsPerPlane)
{
  int best = 0;
  for (const std::vector<unsigned int>& c : sortedCellsPerPlane) {
    // A lone cell is no row: the best only moves when a run grows.
    int run = 1, planeBest = 0;
    for (std::size_t i = 1; i < c.size(); ++i) {
      if (c[i] == c[i - 1] + 1) {
        ++run;
        if (run > planeBest) planeBest = run;
      }
      else
        run = 1;
    }
    // Cells 2, 3, 4, 7, 8 give this plane a best of 3, as the jump to 7 restarts the run.
    best = std::max(best, planeBest);
  }
  return best;
}

}  // namespace nuesand
