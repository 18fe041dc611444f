#include "TriggerFixtures/func/Grouping.h"

#include <algorithm>
#include <numeric>

namespace trigfix {
namespace {
uint32_t Diff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }
}  // namespace

onyxddt::GroupedHitList<onyxddt::TDC> TimeSlices(onyxddt::HitList hits, uint64_t gapTicks)
{
  std::sort(hits.begin(), hits.end(), onyxddt::CompareDAQHit<onyxddt::TDC>());
  std::vector<std::size_t> bounds;
  if (!hits.empty()) {
    bounds.push_back(0);
    for (std::size_t i = 1; i < hits.size(); ++i)
      if (hits[i].TDC().val - hits[i - 1].TDC().val > gapTicks) bounds.push_back(i);
    bounds.push_back(hits.size());
  }
  return onyxddt::GroupedHitList<onyxddt::TDC>(std::move(hits), std::move(bounds));
}

bool SpaceNeighbours(const onyxddt::DAQHit& a, const onyxddt::DAQHit& b, const Neighbourhood& n)
{
  if (Diff(a.Plane().val, b.Plane().val) > n.planes) return false;
  return a.View().val != b.View().val || Diff(a.Cell().val, b.Cell().val) <= n.cells;
}

onyxddt::HitList RemoveNoise(const onyxddt::HitList& slice, const Neighbourhood& n)
{
  onyxddt::HitList kept;
  for (std::size_t i = 0; i < slice.size(); ++i) {
    const uint64_t t = slice[i].TDC().val;
    bool found = false;
    // Time-ordered: look both ways only as far as the tick distance reaches.
    for (std::size_t j = i; j-- > 0 && t - slice[j].TDC().val <= n.ticks && !found;)
      found = SpaceNeighbours(slice[i], slice[j], n);
    for (std::size_t j = i + 1; j < slice.size() && slice[j].TDC().val - t <= n.ticks && !found; ++j)
      found = SpaceNeighbours(slice[i], slice[j], n);
    if (found) kept.push_back(slice[i]);
  }
  return kept;
}

std::vector<onyxddt::HitList> SpaceSlices(const onyxddt::HitList& slice, const Neighbourhood& n)
{
  std::vector<std::size_t> parent(slice.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (std::size_t i = 0; i < slice.size(); ++i)
    for (std::size_t j = i + 1; j < slice.size(); ++j)
      if (SpaceNeighbours(slice[i], slice[j], n)) {
        const std::size_t a = root(i), b = root(j);
        parent[std::max(a, b)] = std::min(a, b);  // the root is the group's first hit
      }
  std::vector<onyxddt::HitList> groups;
  std::vector<std::size_t> groupOfRoot(slice.size(), SIZE_MAX);
  for (std::size_t i = 0; i < slice.size(); ++i) {
    const std::size_t r = root(i);
    if (groupOfRoot[r] == SIZE_MAX) {
      groupOfRoot[r] = groups.size();
      groups.emplace_back();
    }
    groups[groupOfRoot[r]].push_back(slice[i]);
  }
  return groups;
}

onyxddt::HitList HighADCHits(const onyxddt::HitList& hits, uint16_t minADC)
{
  onyxddt::HitList out;
  std::copy_if(hits.begin(), hits.end(), std::back_inserter(out), [&](const onyxddt::DAQHit& h) { return h.ADC().val >= minADC; });
  std::sort(out.begin(), out.end(), onyxddt::CompareDAQHit<onyxddt::TDC>());
  return out;
}

}  // namespace trigfix
