#include "RecoQWShower/func/SampleFigures.h"

#include <algorithm>
#include <cmath>

namespace qwshower {

namespace {
void MeanRms(const std::vector<double>& v, double lo, double hi, double& mean, double& rms, std::size_t& n)
{
  double s = 0, s2 = 0;
  n = 0;
  for (double x : v)
    if (x >= lo && x <= hi) {
      s += x;
      s2 += x * x;
      ++n;
    }
  mean = n ? s / n : 0;
  rms = n ? std::sqrt(std::max(0.0, s2 / n - mean * mean)) : 0;
}
}  // namespace

SampleFigures Summarise(std::vector<double> values)
{
  SampleFigures f;
  f.n = values.size();
  if (values.empty()) return f;
  std::sort(values.begin(), values.end());
  const std::size_t m = values.size() / 2;
  f.median = values.size() % 2 ? values[m] : 0.5 * (values[m - 1] + values[m]);
  double rms = 0;
  std::size_t n = 0;
  MeanRms(values, -HUGE_VAL, HUGE_VAL, f.mean, rms, n);
  f.rmsOverMean = f.mean != 0 ? rms / std::abs(f.mean) : 0;
  // The core: clip at two widths around the clipped mean until the width settles (tails of
  // leaking or split showers would otherwise dominate it). The RMS of a Gaussian cut at ±2σ is
  // 0.879626 σ; dividing by it makes σ of a Gaussian the fixed point.
  constexpr double kTruncatedRms = 0.879626;
  double mean = f.mean, sigma = rms;
  for (int it = 0; it < 20 && sigma > 0; ++it) {
    double m2 = 0, s2 = 0;
    MeanRms(values, mean - 2 * sigma, mean + 2 * sigma, m2, s2, n);
    s2 /= kTruncatedRms;
    if (n < 2 || std::abs(s2 - sigma) <= 1e-9 * sigma) {
      if (n >= 2) sigma = s2;
      break;
    }
    mean = m2;
    sigma = s2;
  }
  f.coreSigma = sigma;
  return f;
}

}  // namespace qwshower
