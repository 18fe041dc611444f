// The matching input of one slice: its image (raw corrected photo-electrons, positions on the
// library's image grid) and its calorimetric energy.
#pragma once

#include <vector>

#include "LEM/func/EventSummary.h"

namespace lem {

class LEMInput {
 public:
  LEMInput();
  std::vector<LiteHit> hits;
  double totalGeV;  ///< calorimetric energy of the slice (GeV)
};

}  // namespace lem
