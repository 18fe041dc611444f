// The energy targets of docs/energy-scale.md and how a sample of reco/true ratios is judged against
// them: by the shared rule of the validations (target::Judge, Utilities/func/TargetCheck.h: met,
// within twice the figure's error, or missed), the median with the error of a median
// (target::MedianError), the width figures with their bootstrap errors (ScaleFigures.h).
// Used by the validation analyzers (showers, muon neutrinos), by energy_targets (the pooled pieces
// of the full-size and CI validations) and by the default job's summary block.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Utilities/func/ScaleFigures.h"
#include "Utilities/func/TargetCheck.h"

namespace util {

/// False when `value` lies below `lo` or above `hi` by more than twice `error` (target::Judge
/// against the end of the range on the value's side).
inline bool MeetsTarget(double value, double error, double lo, double hi)
{
  const target::Verdict v =
      value < lo ? target::Judge("value", value, error, ">=", lo) : target::Judge("value", value, error, "<=", hi);
  return !v.failed;
}

/// The energy targets the validation jobs judge; their samples go into the trees "targets"
/// (branches "sample", the code below, and "ratio") that energy_targets reads back.
struct EnergyTarget {
  int code;
  const char* name;
  double lo, hi;   ///< range of the median
  bool rms;        ///< width figure: RMS/mean (true) or the 68 % half-width over the median
  double widthMax; ///< NaN: the width is printed, not judged
  /// Why a figure cannot reach its target on this simulation (a constant the reconstruction fixes
  /// in code, docs/energy-scale.md), or null. Such a figure is printed against its target as
  /// missed, with the cause, and does not fail the validation; every other figure does when missed.
  const char* medianOutOfReach = nullptr;
  const char* widthOutOfReach = nullptr;
};
inline constexpr EnergyTarget kEnergyTargets[] = {
  {1, "electrons 1-3 GeV E/Etrue", 0.97, 1.03, true, 0.12, "shower ECorrMC fixed in code",
   "transport sampling and the leading record's containment"},
  {2, "nue CC NueEnergy/Enu", 0.95, 1.05, false, 0.15, "shower ECorrMC and hadronic f(h) fixed in code"},
  {3, "numu CC contained E/Etrue", 0.97, 1.03, false, 0.12, "CalCCE coefficients fixed in code"},
  {4, "calibrated/true slice energy", 0.97, 1.03, false, std::numeric_limits<double>::quiet_NaN()},
};

inline const EnergyTarget* FindEnergyTarget(int code)
{
  for (const EnergyTarget& e : kEnergyTargets)
    if (e.code == code) return &e;
  return nullptr;
}

/// Prints the "energy target:" lines of target `code` for `values`, one per figure:
///   "energy target: <name> median (n N): 1.217 ± 0.030, target <= 1.03: MISSED (6.2σ)[, out of reach (cause)]"
/// The median is judged against the end of its range on its side. Returns false when a judged
/// figure without a documented cause is missed by more than twice its error. Samples of fewer than
/// `minEntries` values are printed "not judged"; an empty one prints nothing. Each line starts
/// with `indent`.
inline bool PrintEnergyTarget(int code, const std::vector<double>& values, std::size_t minEntries,
                              const char* indent = "")
{
  const EnergyTarget* t = FindEnergyTarget(code);
  if (!t || values.empty()) return true;
  const ScaleFigures f = MeasureScale(values);
  const bool judged = f.n >= minEntries;
  bool ok = true;
  const auto print = [&](const std::string& figure, double value, double error, const char* op, double goal,
                         const char* outOfReach) {
    const target::Verdict v =
        target::Judge(std::string(t->name) + " " + figure + " (n " + std::to_string(f.n) + ")", value, error, op, goal);
    std::string line = std::string(indent) + "energy target: " + v.line;
    if (!judged) line += ", not judged (fewer than " + std::to_string(minEntries) + " values)";
    else if (v.failed && outOfReach) line += ", out of reach (" + std::string(outOfReach) + ", docs/energy-scale.md)";
    else if (v.failed) ok = false;
    std::printf("%s\n", line.c_str());
  };
  const double medianError = target::MedianError(values);
  if (f.median < 0.5 * (t->lo + t->hi)) print("median", f.median, medianError, ">=", t->lo, t->medianOutOfReach);
  else print("median", f.median, medianError, "<=", t->hi, t->medianOutOfReach);
  const double w = t->rms ? f.rmsOverMean : f.halfWidth, we = t->rms ? f.rmsOverMeanError : f.halfWidthError;
  const char* width = t->rms ? "RMS/mean" : "68% half-width";
  if (std::isnan(t->widthMax)) std::printf("%senergy target: %s %s (n %zu): %.3f (printed)\n", indent, t->name, width, f.n, w);
  else print(width, w, we, "<=", t->widthMax, t->widthOutOfReach);
  std::fflush(stdout);
  return ok;
}

}  // namespace util
