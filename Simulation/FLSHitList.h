// The energy deposits of one neutrino interaction (one list per interaction in the event).
#pragma once

#include <vector>

#include "Simulation/FLSHit.h"

namespace sim {

class FLSHitList {
public:
  FLSHitList() = default;
  std::vector<sim::FLSHit> fHits;
};

}  // namespace sim
