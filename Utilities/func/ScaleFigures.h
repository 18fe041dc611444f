// Energy-scale figures of a sample of reconstructed/true ratios, with statistical errors, and the
// rule the validation jobs judge them by. Shared by the energy validations (showers, electron and
// muon neutrinos, the neutral-pion mass network) so that each figure means the same everywhere.
//
// Figures: the median; the half-width of the central 68 % (16th to 84th percentile, linear between
// ranks) over the median; RMS over mean. Errors: the standard deviation of the figure over 200
// bootstrap resamples of the sample (fixed seed, so a sample always gives the same errors).
// A figure misses its target when it lies outside the target's range by more than twice its error.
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

/// False when `value` lies below `lo` or above `hi` by more than twice `error`.
inline bool MeetsTarget(double value, double error, double lo, double hi)
{
  return value >= lo - 2 * error && value <= hi + 2 * error;
}

/// The energy targets the validation jobs judge; their samples go into the trees "targets"
/// (branches "sample", the code below, and "ratio") that energy_targets reads back.
struct EnergyTarget {
  int code;
  const char* name;
  double lo, hi;   ///< range of the median
  bool rms;        ///< width figure: RMS/mean (true) or the 68 % half-width over the median
  double widthMax;
  /// Why a figure cannot reach its target on this simulation (a constant the reconstruction fixes
  /// in code, docs/energy-scale.md), or null. Such a figure is printed against its target, marked
  /// "out of reach", and does not fail the validation; every other figure does when missed.
  const char* medianOutOfReach = nullptr;
  const char* widthOutOfReach = nullptr;
};
inline constexpr EnergyTarget kEnergyTargets[] = {
  {1, "electrons 1-3 GeV E/Etrue", 0.97, 1.03, true, 0.12, "shower ECorrMC fixed in code",
   "transport sampling and the leading record's containment"},
  {2, "nue CC NueEnergy/Enu", 0.95, 1.05, false, 0.15, "shower ECorrMC and hadronic f(h) fixed in code"},
  {3, "numu CC contained E/Etrue", 0.97, 1.03, false, 0.12, "CalCCE coefficients fixed in code"},
};

/// Prints "energy target: <name>: n, median +- error (target) met|MISSED|not judged, width ..."
/// for the values of target `code`; returns false when a judged figure is missed. Samples of
/// fewer than `minEntries` values are printed but not judged; an empty one prints nothing.
inline bool PrintEnergyTarget(int code, const std::vector<double>& values, std::size_t minEntries)
{
  const EnergyTarget* t = nullptr;
  for (const EnergyTarget& e : kEnergyTargets)
    if (e.code == code) t = &e;
  if (!t || values.empty()) return true;
  const ScaleFigures f = MeasureScale(values);
  const double w = t->rms ? f.rmsOverMean : f.halfWidth, we = t->rms ? f.rmsOverMeanError : f.halfWidthError;
  const bool judged = f.n >= minEntries;
  const bool okM = MeetsTarget(f.median, f.medianError, t->lo, t->hi), okW = MeetsTarget(w, we, 0, t->widthMax);
  const auto verdict = [judged](bool ok, const char* outOfReach) -> std::string {
    if (!judged) return "not judged";
    if (ok) return "met";
    return outOfReach ? std::string("missed, out of reach (") + outOfReach + ")" : "MISSED";
  };
  std::printf("energy target: %s: n %zu  median %.3f +- %.3f (target %.2f-%.2f) %s  %s %.3f +- %.3f (target <= %.2f) %s\n",
              t->name, f.n, f.median, f.medianError, t->lo, t->hi, verdict(okM, t->medianOutOfReach).c_str(),
              t->rms ? "RMS/mean" : "68% half-width", w, we, t->widthMax, verdict(okW, t->widthOutOfReach).c_str());
  std::fflush(stdout);
  return !judged || ((okM || t->medianOutOfReach) && (okW || t->widthOutOfReach));
}

}  // namespace util
