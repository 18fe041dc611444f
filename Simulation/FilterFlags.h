// What a simulation filter rejected: integer keys of hits and a flag for the whole interaction.
#pragma once

#include <set>

namespace sim {

class FilterFlags {
public:
  FilterFlags() = default;
  std::set<int> fRejectHits;
  bool fRejectInter = false;
};

}  // namespace sim
