// The mutual-best pairing of slices and interactions by efficiency: a slice gets an interaction
// only when each is the other's most efficient match (the rule of MCCheater/MutualFavourites.h).
// Used by the slice-level reconstruction checks and the producers that place an artificial vertex.
#pragma once

#include <vector>

#include "MCCheater/BackTracker.h"
#include "MCCheater/MutualFavourites.h"
#include "Utilities/func/Assert.h"

namespace cheat {

/// One entry per slice (row of the table): the index into allTruth of its interaction, or -1.
/// Every row must have one entry per interaction. Efficiencies are compared against a running
/// best kept in single precision, in increasing index order, starting at 0.
inline std::vector<int> getFaveIdsByEfficiency(const std::vector<NeutrinoWithIndex>& allTruth,
                                               const std::vector<std::vector<NeutrinoEffPur>>& sliceTruthTable)
{
  for (const auto& row : sliceTruthTable)
    ONYX_ASSERT(row.size() == allTruth.size() && "Slice/truth table must be properly shaped");
  return MutualFavourites(allTruth.size(), sliceTruthTable, FaveScore::kEfficiency);
}

}  // namespace cheat
