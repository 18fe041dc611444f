// Per-cell drift factors of the current run and subrun, read from the conditions database at
// the first query after the run, subrun or detector changed.
#pragma once

#include <map>

#include "OnyxDAQConventions/OfflineChan.h"

namespace calib {

class DriftCache {
public:
  DriftCache() = default;
  virtual ~DriftCache() = default;

  /// A different detector, run or subrun clears the factors (reloaded at the next query).
  void SetRun(int det, int run, int subrun);

  /// The factor of (plane, cell); 1.0 (with a warning) for a cell without a row. Requires a run
  /// to have been set. A failed load, or one without rows, throws cet::exception "DriftCache".
  double GetFactor(int plane, int cell);

  void LoadFromDatabase();

private:
  bool fDirty = true;
  int fCurDet = 0;
  int fCurRun = -1;
  int fCurSubrun = -1;
  std::map<geo::OfflineChan, double> fMap;
};

}  // namespace calib
