#pragma once
// Where a product lives: the event, the subrun or the run.

#include <string>

namespace art {
  enum BranchType { InEvent, InSubRun, InRun, InResults, NumBranchTypes };
  /// "Event", "SubRun", "Run" or "Results".
  std::string const& BranchTypeToString(BranchType);
} // namespace art
