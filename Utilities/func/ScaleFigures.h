// Energy-scale figures of a sample of reconstructed/true ratios, with statistical errors. Shared by
// the energy validations (showers, electron and muon neutrinos, the neutral-pion mass network) so
// that each figure means the same everywhere; the targets they are judged against are in
// Utilities/func/EnergyTargets.h.
//
// Figures: the median; the half-width of the central 68 % (16th to 84th percentile, linear between
// ranks) over the median; RMS over mean. Errors: the standard deviation of the figure over 200
// bootstrap resamples of the sample (fixed seed, so a sample always gives the same errors).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace util {

struct ScaleFigures {
  std::size_t n = 0;
  double median = 0, halfWidth = 0, rmsOverMean = 0;           ///< halfWidth relative to the median
  double medianError = 0, halfWidthError = 0, rmsOverMeanError = 0;
};

/// The q-quantile of sorted values (linear between ranks); 0 for none.
inline double SortedQuantile(const std::vector<double>& v, double q)
{
  if (v.empty()) return 0;
  const double r = q * static_cast<double>(v.size() - 1);
  const std::size_t i = static_cast<std::size_t>(r);
  return i + 1 < v.size() ? v[i] + (r - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

namespace detail {
inline void PointFigures(std::vector<double>& v, ScaleFigures& f)
{
  std::sort(v.begin(), v.end());
  f.n = v.size();
  f.median = SortedQuantile(v, 0.5);
  f.halfWidth = f.median != 0 ? 0.5 * (SortedQuantile(v, 0.84) - SortedQuantile(v, 0.16)) / f.median : 0;
  double s = 0, s2 = 0;
  for (double x : v) s += x, s2 += x * x;
  const double mean = v.empty() ? 0 : s / double(v.size());
  f.rmsOverMean = mean != 0 ? std::sqrt(std::max(0.0, s2 / double(v.size()) - mean * mean)) / std::fabs(mean) : 0;
}
}  // namespace detail

/// The figures of `values` with bootstrap errors; all 0 for an empty sample, errors 0 for one value.
inline ScaleFigures MeasureScale(std::vector<double> values, unsigned seed = 20260101u, int resamples = 200)
{
  ScaleFigures f;
  detail::PointFigures(values, f);
  if (values.size() < 2) return f;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
  std::vector<double> b(values.size());
  double vm = 0, vh = 0, vr = 0;
  for (int k = 0; k < resamples; ++k) {
    for (double& x : b) x = values[pick(rng)];
    ScaleFigures g;
    detail::PointFigures(b, g);
    vm += (g.median - f.median) * (g.median - f.median);
    vh += (g.halfWidth - f.halfWidth) * (g.halfWidth - f.halfWidth);
    vr += (g.rmsOverMean - f.rmsOverMean) * (g.rmsOverMean - f.rmsOverMean);
  }
  f.medianError = std::sqrt(vm / resamples);
  f.halfWidthError = std::sqrt(vh / resamples);
  f.rmsOverMeanError = std::sqrt(vr / resamples);
  return f;
}

}  // namespace util
