// The mutual-best pairing of slices and interactions: a slice gets an interaction only when each
// is the other's most efficient match. Shared by the slice-level reconstruction checks and the
// producers that place an artificial vertex.
#pragma once

#include <vector>

#include "MCCheater/BackTracker.h"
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
  std::vector<int> fave(sliceTruthTable.size(), -1);
  if (allTruth.empty()) return fave;

  const auto bestOf = [](auto&& entryAt, std::size_t n) {
    int best = -1;
    float most = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const NeutrinoEffPur& e = entryAt(k);
      if (e.neutrinoInt.isNull()) continue;
      if (e.efficiency > most) {
        most = static_cast<float>(e.efficiency);
        best = static_cast<int>(k);
      }
    }
    return best;
  };
  std::vector<int> bestSlice(allTruth.size(), -1);
  for (std::size_t n = 0; n < allTruth.size(); ++n)
    bestSlice[n] = bestOf([&](std::size_t s) -> const NeutrinoEffPur& { return sliceTruthTable[s][n]; },
                          sliceTruthTable.size());
  for (std::size_t s = 0; s < sliceTruthTable.size(); ++s) {
    const int n = bestOf([&](std::size_t k) -> const NeutrinoEffPur& { return sliceTruthTable[s][k]; }, allTruth.size());
    if (n >= 0 && bestSlice[n] == static_cast<int>(s)) fave[s] = n;
  }
  return fave;
}

}  // namespace cheat
