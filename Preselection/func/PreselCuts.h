// Framework-free pieces of the electron-neutrino preselection and the cosmic veto.
#pragma once

#include <vector>

namespace presel {

/// Longest run of consecutive planes in an ascending list without repeats; -1 when no two
/// planes are adjacent (also for zero or one plane), so a single plane never counts as a run.
int LongestPlaneRun(const std::vector<unsigned int>& sortedPlanes);

/// Lower limit on angle² − dirY² of the cell-count-banded angle cut for a slice of n cells
/// (n > 50; smaller slices are never rejected by it).
double OldAngleLimit(unsigned int n);

/// True when the banded cut keeps the slice: n ≤ 50, or angleVarOld not below the band's limit.
bool PassOldAngleCut(unsigned int n, double angleVarOld);

}  // namespace presel
