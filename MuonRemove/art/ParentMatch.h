// The parentage of a muon-removed slice, free of the framework: the full-event slice holding the
// largest fraction of its hits among those whose plane span holds its first or last plane, and
// how completely it collects that parent's hits that survived the removal.
#pragma once

#include <cstdint>
#include <vector>

namespace murem {

/// A slice as the match sees it: its plane span and the keys (HitKey) of its hits.
struct SliceHits {
  unsigned minPlane = 0, maxPlane = 0;
  bool noise = false;
  std::vector<uint64_t> keys;
  std::vector<uint16_t> planes;  ///< plane of each key
};

struct ParentResult {
  int index = -5;       ///< -5: no full-event slice qualified
  float purity = -1;
  float efficiency = -5;  ///< left at -5 without a parent
};

/// `mrEventKeys`/`mrEventPlanes`: every hit of the muon-removed event. An empty muon-removed
/// slice has purity 0 against every candidate; a parent without surviving hits efficiency 0.
ParentResult MatchToParent(const SliceHits& mr, const std::vector<SliceHits>& full,
                           const std::vector<uint64_t>& mrEventKeys, const std::vector<uint16_t>& mrEventPlanes);

}  // namespace murem
