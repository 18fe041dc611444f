// The 64-bit cell identifier made from the copy numbers of the last six volumes on a cell's node
// path: six base-1000 digits, the outermost most significant. 0 means no cell.
#pragma once

#include <cstdint>
#include <vector>

namespace geo {

typedef uint64_t CellUniqueId;

/// Appends to `numbers` one number per "_" in `name`: the text after it up to the next "/" (or the
/// end) read as atoi reads it (0 when it does not start with a digit; at most 15 characters used).
void GetNodeNumbers(const char* name, std::vector<int>& numbers);

/// Identifier from the last six of `numbers`; 0 when there are fewer than six.
CellUniqueId IdsToUniqueId(const std::vector<int>& numbers);

/// Identifier of a full navigator path ("/top_1/plane_3/.../cell_7"). Reuses one process-wide work
/// list: not re-entrant, event thread only.
CellUniqueId PathToUniqueId(const char* path);

namespace detail {
/// The work list shared by PathToUniqueId and NodesToUniqueId.
std::vector<int>& UniqueIdWorkList();
}  // namespace detail

/// Identifier of the node at position `depth` of `nodes` (the chain from the top node down to it).
/// `Node` is the geometry's node class (anything with GetName()); precondition: depth < nodes.size().
template <class Node>
CellUniqueId NodesToUniqueId(const std::vector<const Node*>& nodes, unsigned int depth)
{
  std::vector<int>& numbers = detail::UniqueIdWorkList();
  numbers.clear();
  for (unsigned int i = 0; i <= depth; ++i) GetNodeNumbers(nodes[i]->GetName(), numbers);
  return IdsToUniqueId(numbers);
}

}  // namespace geo
