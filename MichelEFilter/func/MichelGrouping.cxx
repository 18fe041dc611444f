#include "MichelEFilter/func/MichelGrouping.h"

#include <cmath>
#include <cstdlib>

namespace me {

bool AreNeighbours(const GroupHit& a, const GroupHit& b)
{
  if (!(std::fabs(a.tns - b.tns) < 200.f)) return false;
  if (std::abs(int(a.plane) - int(b.plane)) > 4) return false;
  if (a.isX == b.isX && std::abs(int(a.cell) - int(b.cell)) > 4) return false;
  return true;
}

std::vector<std::vector<std::size_t>> GroupHits(const std::vector<GroupHit>& hits)
{
  const std::size_t n = hits.size();
  std::vector<char> grouped(n, 0);
  std::vector<std::vector<std::size_t>> groups;
  std::vector<char> member(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (grouped[i]) continue;
    member.assign(n, 0);
    member[i] = grouped[i] = 1;
    for (std::size_t j = 0; j < n; ++j) {
      if (!member[j]) continue;
      for (std::size_t k = 0; k < n; ++k)
        if (!grouped[k] && AreNeighbours(hits[j], hits[k])) member[k] = grouped[k] = 1;
    }
    std::vector<std::size_t> g;
    for (std::size_t k = i; k < n; ++k)
      if (member[k]) g.push_back(k);
    groups.push_back(std::move(g));
  }
  return groups;
}

}  // namespace me
