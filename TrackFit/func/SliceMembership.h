// Which slice an object belongs to, found once per event: a flat table per hit collection maps
// each hit (product, key) to the first slice in collection order that holds it, and each slice's
// hit-time range is computed once. Gives the same answers as scanning the slices in order.
#pragma once

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "RecoBase/Cluster.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace trk {

class SliceMembership {
public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  SliceMembership() = default;
  explicit SliceMembership(const std::vector<rb::Cluster>& slices);
  /// Forgets the previous slices and takes these (the tables' memory is reused).
  void Build(const std::vector<rb::Cluster>& slices);

  /// The first slice holding the hit, or kNone.
  std::size_t SliceOfHit(const art::Ptr<rb::CellHit>& hit) const;
  /// The slice of an object: that of its first hit (Cell(0)); kNone without hits.
  std::size_t SliceOfObject(const rb::Cluster& obj) const
  {
    return obj.NCell() > 0 ? SliceOfHit(obj.Cell(0)) : kNone;
  }
  /// The first non-noise slice with MinTNS <= t <= MaxTNS, else the first such noise slice (an
  /// empty slice has no range); kNone.
  std::size_t SliceOfTime(double t) const;

private:
  struct Table {
    art::ProductID id;
    std::vector<std::size_t> slice;  ///< by key; the first `size` entries are this event's
    std::size_t size = 0;
  };
  std::vector<Table> fTables;
  std::vector<std::pair<double, double>> fRange;  ///< per slice; (+inf, -inf) when empty
  std::vector<bool> fNoise;                       ///< per slice: IsNoise()
};

}  // namespace trk
