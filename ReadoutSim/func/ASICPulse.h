// The shaped amplifier pulse of one photo-electron signal, added to a channel's trace on the
// channel's digitisation ticks only. Framework-free.
#pragma once

#include <algorithm>
#include <cmath>

namespace rsim {

class ASICPulse {
public:
  ASICPulse() = default;
  /// Ticks of `clocktick` ns, a trace of `nTicks`, digitisation every `stride` ticks, rise and
  /// fall times (ns); `newCurve` selects F/(F-R)(e^-t/F - e^-t/R) instead of the perfect curve
  /// (1 - e^-t/R) e^-t/F / P, which peaks at 1. The new curve needs rise != fall.
  ASICPulse(double clocktick, int nTicks, int stride, double rise, double fall, bool newCurve)
    : clocktick(clocktick), nTicks(nTicks), stride(stride), rise(rise), fall(fall), newCurve(newCurve),
      peak(Peak(rise, fall)), riseFactor(std::exp(-clocktick * stride / rise)),
      fallFactor(std::exp(-clocktick * stride / fall)), norm(newCurve ? fall / (fall - rise) : 1 / peak)
  {}

  /// P, the maximum of (1 - e^-t/R) e^-t/F.
  static double Peak(double rise, double fall)
  {
    const double x = rise / (rise + fall);
    return std::pow(x, rise / fall) - std::pow(x, rise / fall + 1);
  }

  /// Adds `amplitude` x shape(t - hitTime) to trace[k] for the ticks k = offset (mod stride) from
  /// the last one at or before the signal (at least `offset`) while k x clocktick < hitTime + 7F
  /// and k < N; ticks before the signal get nothing. The exponentials are computed once and then
  /// advanced by e^(-stride x clocktick / R or F) per digitisation tick.
  void Add(double* trace, double hitTime, double amplitude, int offset) const
  {
    // Nothing reaches the window from a signal after its end or whose pulse ended before it (also
    // keeps far-off or non-finite times out of the integer tick arithmetic).
    if (!(hitTime < nTicks * clocktick) || !(hitTime + 7 * fall > 0)) return;
    int first = static_cast<int>(hitTime / clocktick);
    if (first < offset) first = offset;
    first -= (first - offset) % stride;
    const int end = std::min(static_cast<int>((hitTime + 7 * fall) / clocktick), nTicks);
    double er = 0, ef = 0;
    bool started = false;
    for (int k = first; k < end; k += stride) {
      const double t = k * clocktick - hitTime;
      if (t < 0) continue;
      if (!started) {
        er = std::exp(-t / rise);
        ef = std::exp(-t / fall);
        started = true;
      }
      else {
        er *= riseFactor;
        ef *= fallFactor;
      }
      trace[k] += (newCurve ? (ef - er) : (1 - er) * ef) * norm * amplitude;
    }
  }

  double clocktick = 1;
  int nTicks = 0;
  int stride = 1;
  double rise = 1, fall = 2;
  bool newCurve = false;
  double peak = 0;                          ///< P
  double riseFactor = 0, fallFactor = 0;    ///< e^(-D x clocktick / R), e^(-D x clocktick / F)
  double norm = 0;                          ///< F/(F-R) or 1/P
};

}  // namespace rsim
