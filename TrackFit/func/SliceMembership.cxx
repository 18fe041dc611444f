#include "TrackFit/func/SliceMembership.h"

#include <algorithm>

namespace trk {

SliceMembership::SliceMembership(const std::vector<rb::Cluster>& slices)
{
  fRange.reserve(slices.size());
  for (std::size_t s = 0; s < slices.size(); ++s) {
    const rb::Cluster& slice = slices[s];
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (unsigned int i = 0; i < slice.NCell(); ++i) {
      const art::Ptr<rb::CellHit> hit = slice.Cell(i);
      const double t = hit->TNS();
      lo = std::min(lo, t), hi = std::max(hi, t);
      auto table = std::find_if(fTables.begin(), fTables.end(), [&](const Table& tb) { return tb.id == hit.id(); });
      if (table == fTables.end()) table = fTables.insert(fTables.end(), Table{hit.id(), {}});
      if (table->slice.size() <= hit.key()) table->slice.resize(hit.key() + 1, kNone);
      std::size_t& first = table->slice[hit.key()];
      if (first == kNone) first = s;
    }
    fRange.emplace_back(lo, hi);
  }
}

std::size_t SliceMembership::SliceOfHit(const art::Ptr<rb::CellHit>& hit) const
{
  for (const Table& tb : fTables)
    if (tb.id == hit.id()) return hit.key() < tb.slice.size() ? tb.slice[hit.key()] : kNone;
  return kNone;
}

std::size_t SliceMembership::SliceOfTime(double t) const
{
  for (std::size_t s = 0; s < fRange.size(); ++s)
    if (fRange[s].first <= t && t <= fRange[s].second) return s;
  return kNone;
}

}  // namespace trk
