// Joining the match lists of one slice from several parts of a split library, without the
// framework: the 1001 lowest potentials of all parts, and which part gave the best one.
#pragma once

#include <vector>

#include "LEM/func/MatchList.h"

namespace lem {

/// The parts' summaries in part order, sorted by potential and made exactly kMaxNumMatches long
/// (cut, or padded with default summaries of weight -1, which the identification drops).
std::vector<MatchSummary> MergeLists(const std::vector<const std::vector<MatchSummary>*>& parts);

/// The last part whose list is not empty and starts with exactly the merged best potential; -1
/// when none does.
int BestPart(const std::vector<const std::vector<MatchSummary>*>& parts, const std::vector<MatchSummary>& merged);

}  // namespace lem
