// The record of one track's timing fit: the inverse speed that lines up most hit times, and how
// many hits the forward (Start to Stop) and the backward light-speed hypotheses line up.
#pragma once

namespace tf {

struct TimingFitResult {
  double bestInvSpeed = 0;  ///< ns/cm; positive when the hits move from Start to Stop
  double bestScore = 0;     ///< hits in the best time window at bestInvSpeed
  double fwdScore = 0;      ///< the same at +1/c (moving from Start to Stop)
  double revScore = 0;      ///< the same at -1/c (moving from Stop to Start)
  bool valid = false;       ///< at least 3 hits on at least 2 planes and a non-zero length
};

}  // namespace tf
