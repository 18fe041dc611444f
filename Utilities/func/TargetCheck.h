// The rule every validation judges its figure by (docs/validation.md): a figure is met on the right
// side of its target, within 2σ when it misses by at most twice its statistical error (a reduced
// sample may do that by chance, so CI passes), and missed otherwise. The errors below are the ones
// docs/validation.md states; the command-line form is the `target_check` program.
//
// An empty sample has no figure: its error is NaN, and a figure or error that is not finite is
// always missed (an empty sample must never pass a target, whichever side the target is on).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utilities/func/ScaleFigures.h"

namespace target {

/// The whole of `text` as a finite number, or nothing (also for a value beyond the double range).
inline std::optional<double> FiniteNumber(const char* text)
{
  char* end = nullptr;
  const double x = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(x)) return std::nullopt;
  return x;
}

/// The goal of a figure program's `--target F` option standing at argv[i]: argv[i + 1] as a finite
/// number, with i moved onto it. Throws std::invalid_argument naming --target (and the value) when
/// the value is missing or is not a finite number.
inline double TargetOption(int argc, const char* const* argv, int& i)
{
  if (i + 1 >= argc) throw std::invalid_argument("no value after --target");
  const char* text = argv[++i];
  const std::optional<double> goal = FiniteNumber(text);
  if (!goal) throw std::invalid_argument(std::string("--target '") + text + "' is not a finite number");
  return *goal;
}

/// Binomial error of pass/total, sqrt(p (1 - p) / n); NaN for total 0.
inline double EfficiencyError(double pass, double total)
{
  if (!(total >= 0) || !(pass >= 0) || pass > total)
    throw std::invalid_argument("target::EfficiencyError: pass " + std::to_string(pass) + " and total " +
                                std::to_string(total) + " are not counts with 0 <= pass <= total");
  if (total == 0) return std::numeric_limits<double>::quiet_NaN();
  const double p = pass / total;
  return std::sqrt(p * (1 - p) / total);
}

/// Error of the median: 1.2533 × (half-width of the central 68 %) / sqrt(n); NaN for no values.
inline double MedianError(std::vector<double> values)
{
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  const double halfWidth = 0.5 * (util::SortedQuantile(values, 0.84) - util::SortedQuantile(values, 0.16));
  return 1.2533 * halfWidth / std::sqrt(static_cast<double>(values.size()));
}

/// The q-quantile of the values (linear between ranks); NaN for no values.
inline double Quantile(std::vector<double> values, double q)
{
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  return util::SortedQuantile(values, q);
}

/// Error of the q-quantile: half the distance between the quantiles at q ± sqrt(q (1 - q) / n),
/// the ranks one binomial standard deviation away (for the median of a Gaussian the same as
/// MedianError); NaN for no values. Throws std::invalid_argument for q outside [0, 1].
inline double QuantileError(std::vector<double> values, double q)
{
  if (!(q >= 0 && q <= 1)) throw std::invalid_argument("target::QuantileError: quantile " + std::to_string(q) + " is not in [0, 1]");
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  const double d = std::sqrt(q * (1 - q) / static_cast<double>(values.size()));
  return 0.5 * (util::SortedQuantile(values, std::min(1.0, q + d)) - util::SortedQuantile(values, std::max(0.0, q - d)));
}

/// Error of the mean: RMS / sqrt(n); NaN for no values.
inline double MeanError(const std::vector<double>& values)
{
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  const double n = static_cast<double>(values.size());
  double s = 0, s2 = 0;
  for (double x : values) s += x, s2 += x * x;
  const double mean = s / n;
  return std::sqrt(std::max(0.0, s2 / n - mean * mean) / n);
}

/// The signal efficiency at a background rejection, the identifiers' figure (docs/validation.md).
/// The cut is the lowest one that rejects at least the fraction `rejection` of the background; a
/// score passes when strictly above the cut, so background scores equal to the cut are rejected
/// (ties make the achieved rejection exceed the asked one rather than fall short of it).
///  - A NaN score never passes: NaN background counts as rejected, NaN signal as failed; both stay
///    in the totals.
///  - Rejection 0 asks for nothing to be rejected: the cut is -inf and every score above -inf
///    passes (the achieved rejection is then that of the NaN and -inf background).
///  - No signal or no background: no figure (cut, efficiency and rejection NaN; the counts set).
struct RejectionCut {
  double cut = std::numeric_limits<double>::quiet_NaN();
  double efficiency = std::numeric_limits<double>::quiet_NaN();   ///< signalPass / signalTotal
  double rejection = std::numeric_limits<double>::quiet_NaN();    ///< achieved: 1 - backgroundPass / backgroundTotal
  long signalPass = 0, signalTotal = 0;
  long backgroundPass = 0, backgroundTotal = 0;
};

/// Whether a score passes `cut` (false for a NaN score or cut).
inline bool PassesCut(double score, double cut) { return score > cut; }

/// See RejectionCut. Throws std::invalid_argument for a rejection outside [0, 1].
template <typename Score>
RejectionCut EfficiencyAtRejection(const std::vector<Score>& signal, const std::vector<Score>& background,
                                   double rejection)
{
  if (!(rejection >= 0 && rejection <= 1))
    throw std::invalid_argument("target::EfficiencyAtRejection: rejection " + std::to_string(rejection) +
                                " is not in [0, 1]");
  RejectionCut r;
  r.signalTotal = long(signal.size());
  r.backgroundTotal = long(background.size());
  if (signal.empty() || background.empty()) return r;
  std::vector<double> b;
  b.reserve(background.size());
  for (Score x : background)
    if (!std::isnan(double(x))) b.push_back(double(x));
  std::sort(b.begin(), b.end());
  // The background count to reject (the allowance keeps 0.9 x 30 at 27 despite rounding); NaN
  // background is rejected by any cut, so only the rest need a cut above them.
  const long reject = long(std::ceil(rejection * double(background.size()) - 1e-9));
  const long nan = r.backgroundTotal - long(b.size());
  r.cut = reject <= nan ? -std::numeric_limits<double>::infinity() : b[std::size_t(reject - nan - 1)];
  for (Score x : signal) r.signalPass += PassesCut(double(x), r.cut);
  for (double x : b) r.backgroundPass += PassesCut(x, r.cut);
  r.efficiency = double(r.signalPass) / double(r.signalTotal);
  r.rejection = 1 - double(r.backgroundPass) / double(r.backgroundTotal);
  return r;
}

struct Verdict {
  bool met = false;     ///< on the right side of the goal
  bool failed = true;   ///< missed by more than twice the error (or no figure)
  std::string line;     ///< "NAME: 0.623 ± 0.031, target >= 0.8: met | within 2σ | MISSED (5.7σ)"
};

namespace detail {
/// Shortest form that reads back as the same double.
inline std::string Shortest(double x)
{
  char buf[40];
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, x);
    if (std::strtod(buf, nullptr) == x) break;
  }
  return buf;
}

/// The figure and error with the error to two significant digits.
inline std::string FigureAndError(double figure, double error)
{
  char buf[80];
  if (!std::isfinite(figure)) return "no figure (empty sample)";
  if (!std::isfinite(error)) return detail::Shortest(figure) + " ± (no error)";
  if (error == 0) {
    std::snprintf(buf, sizeof buf, "%.4g ± 0", figure);
    return buf;
  }
  const int decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(error))), 0, 9);
  std::snprintf(buf, sizeof buf, "%.*f ± %.*f", decimals, figure, decimals, error);
  return buf;
}
}  // namespace detail

/// Judges `figure` ± `error` against `op` ("<=" or ">=") `goal`. Throws std::invalid_argument for
/// another op, a non-finite goal or a negative error.
inline Verdict Judge(std::string name, double figure, double error, std::string op, double goal)
{
  if (op != ">=" && op != "<=")
    throw std::invalid_argument("target::Judge(" + name + "): operator '" + op + "' is not >= or <=");
  if (!std::isfinite(goal))
    throw std::invalid_argument("target::Judge(" + name + "): goal is not a finite number");
  if (error < 0)
    throw std::invalid_argument("target::Judge(" + name + "): error " + detail::Shortest(error) + " is negative");
  Verdict v;
  std::string outcome;
  if (!std::isfinite(figure) || !std::isfinite(error)) {
    outcome = "MISSED (no figure)";
  } else {
    v.met = op == ">=" ? figure >= goal : figure <= goal;
    const double miss = v.met ? 0 : std::fabs(figure - goal);
    v.failed = miss > 2 * error * (1 + 1e-9);   // a miss of exactly 2σ passes despite rounding
    if (v.met) {
      outcome = "met";
    } else if (!v.failed) {
      outcome = "within 2σ";
    } else {
      char buf[48];
      if (error > 0) std::snprintf(buf, sizeof buf, "MISSED (%.1fσ)", miss / error);
      else std::snprintf(buf, sizeof buf, "MISSED (error 0)");
      outcome = buf;
    }
  }
  v.line = name + ": " + detail::FigureAndError(figure, error) + ", target " + op + " " + detail::Shortest(goal) +
           ": " + outcome;
  return v;
}

}  // namespace target
