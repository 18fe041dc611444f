// Summary figures of a sample of values (energy ratios, masses): mean, RMS over mean, the width of
// the Gaussian core and the median.
#pragma once

#include <vector>

namespace qwshower {

struct SampleFigures {
  std::size_t n = 0;
  double mean = 0;
  double rmsOverMean = 0;  ///< 0 when the mean is 0
  double coreSigma = 0;    ///< Gaussian σ of the core: RMS within ±2σ of the clipped mean, iterated
  double median = 0;
};

/// Figures of `values` (all 0 for an empty sample).
SampleFigures Summarise(std::vector<double> values);

}  // namespace qwshower
