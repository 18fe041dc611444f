#include "TrackFit/func/SliceMembership.h"

#include <algorithm>

namespace trk {

SliceMembership::SliceMembership(const std::vector<rb::Cluster>& slices) { Build(slices); }

void SliceMembership::Build(const std::vector<rb::Cluster>& slices)
{
  // One table per hit collection, sized once by its largest key; the buffers are kept from one
  // event to the next.
  for (Table& tb : fTables) tb.size = 0;
  const auto tableOf = [this](const art::ProductID& id) -> Table& {
    for (Table& tb : fTables)
      if (tb.id == id) return tb;
    return fTables.emplace_back(Table{id, {}, 0});
  };
  for (const rb::Cluster& slice : slices) {
    Table* tb = nullptr;
    for (const art::PtrVector<rb::CellHit>* view : {&slice.XCells(), &slice.YCells()})
      for (const art::Ptr<rb::CellHit>& hit : *view) {
        if (!tb || tb->id != hit.id()) tb = &tableOf(hit.id());
        tb->size = std::max<std::size_t>(tb->size, hit.key() + 1);
      }
  }
  for (Table& tb : fTables) {
    if (tb.slice.size() < tb.size) tb.slice.resize(tb.size);
    std::fill(tb.slice.begin(), tb.slice.begin() + static_cast<std::ptrdiff_t>(tb.size), kNone);
  }

  fRange.clear();
  fNoise.clear();
  for (std::size_t s = 0; s < slices.size(); ++s) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    Table* tb = nullptr;
    for (const art::PtrVector<rb::CellHit>* view : {&slices[s].XCells(), &slices[s].YCells()})
      for (const art::Ptr<rb::CellHit>& hit : *view) {
        const double t = hit->TNS();
        lo = std::min(lo, t), hi = std::max(hi, t);
        if (!tb || tb->id != hit.id()) tb = &tableOf(hit.id());
        std::size_t& first = tb->slice[hit.key()];
        if (first == kNone) first = s;
      }
    fRange.emplace_back(lo, hi);
    fNoise.push_back(slices[s].IsNoise());
  }
}

std::size_t SliceMembership::SliceOfHit(const art::Ptr<rb::CellHit>& hit) const
{
  for (const Table& tb : fTables)
    if (tb.id == hit.id()) return hit.key() < tb.size ? tb.slice[hit.key()] : kNone;
  return kNone;
}

std::size_t SliceMembership::SliceOfTime(double t) const
{
  // The noise slice spans the whole readout, so it would hold every time: it is the answer only
  // when no other slice's range holds t.
  std::size_t noise = kNone;
  for (std::size_t s = 0; s < fRange.size(); ++s)
    if (fRange[s].first <= t && t <= fRange[s].second) {
      if (!fNoise[s]) return s;
      if (noise == kNone) noise = s;
    }
  return noise;
}

}  // namespace trk
