// The signal efficiency of a classifier score at a fixed background rejection: the cut is the
// lowest at which at least the asked fraction of the background is rejected ("pass" means score >
// cut, so background at the cut is rejected). Framework-free, shared by the identifier's
// validation and its tests. A NaN score never passes (and is not sorted).
#pragma once

#include <vector>

namespace rvp {

struct RejectionPoint {
  double cut = 0;  ///< -inf when the background allowed through is at least all of it
  long signalPass = 0, signalTotal = 0;
  long backgroundPass = 0, backgroundTotal = 0;
  double Efficiency() const { return signalTotal > 0 ? double(signalPass) / double(signalTotal) : 0; }
  double Rejection() const
  {
    return backgroundTotal > 0 ? 1 - double(backgroundPass) / double(backgroundTotal) : 1;
  }
};

/// `rejection` in [0, 1]: at most floor((1 - rejection) x background) background scores pass.
RejectionPoint EfficiencyAtRejection(const std::vector<float>& signal, const std::vector<float>& background,
                                     double rejection);

}  // namespace rvp
