/*
 * Joins the match lists of several parts and stable-sorts them, so that equal matches keep the
 * order of their parts; BestPart then traces the merged front back to a part by its potential,
 * giving -1 when the merged list is empty or no part's front has that potential.
 */
#include "LEM/MatchMerge.h"

#include <algorithm>

#include "LEM/func/FindMatches.h"

namespace lem {

std::vector<MatchSummary> MergeLists(const std::vector<const std::vector<MatchSummary>*>& parts) {
  std::vector<MatchSummary> merged;
  for (const std::vector<MatchSummary>* p : parts) merged.insert(merged.end(), p->begin(), p->end());
  std::stable_sort(merged.begin(), merged.end());
  merged.resize(kMaxNumMatches);
  return merged;
}

int BestPart(const std::vector<const std::vector<MatchSummary>*>& parts, const std::vector<MatchSummary>& merged) {
  int best = -1;
  if (merged.empty()) return best;
  for (size_t p = 0; p < parts.size(); ++p)
    if (!parts[p]->empty() && parts[p]->front().potential == merged.front().potential) best = int(p);
  return best;
}

}  // namespace lem
