// Framework-free grouping of the per-slice Michel-electron finder.
#pragma once

#include <cstddef>
#include <vector>

namespace me {

struct GroupHit {
  float tns = 0;
  unsigned int plane = 0;
  unsigned int cell = 0;
  bool isX = true;
};

/// Neighbours: under 200 ns apart (single precision), at most 4 planes apart, and, in one view,
/// at most 4 cells apart (hits of different views have no cell condition).
bool AreNeighbours(const GroupHit& a, const GroupHit& b);

/// Groups of hit indices. Hit i, not yet grouped, starts a group; one scan over j in increasing
/// order adds every ungrouped neighbour of each member j. A hit that joins at an index below the
/// j being scanned is not expanded itself (the single pass is the intended behaviour). Members
/// ascend within a group; groups come in the order of their first hit.
std::vector<std::vector<std::size_t>> GroupHits(const std::vector<GroupHit>& hits);

}  // namespace me
