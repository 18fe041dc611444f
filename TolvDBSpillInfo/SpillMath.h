// The beam quantities of one spill: closest spill time, protons on target, horn current, beam
// position projected to the target and beam width from the target profile monitor.
#pragma once

#include <cstdint>
#include <vector>

namespace tolvdb {

/// The listed spill time nearest to t; of equally near ones the first listed; 0 for an empty list.
double ClosestSpillTime(double t, const std::vector<double>& times);

/// Protons on target from the main and the fallback intensity devices: the main one unless it
/// reads below 0.02, then the fallback; never negative.
double SpillPOT(double main, double fallback);

/// Horn current from its four current readings (calibrated sum).
double HornCurrent(double a, double b, double c, double d);

/// Intensity-weighted mean beam position at the target, in m, from the position monitors (mm) and
/// the target intensities, one entry per batch; the first batch is skipped when there are more.
/// Each plane stays -9 when its weights sum to 0.
void BeamPosition(const std::vector<double>& vp121, const std::vector<double>& hp121,
                  const std::vector<double>& vptgt, const std::vector<double>& hptgt,
                  const std::vector<double>& vitgt, const std::vector<double>& hitgt, double& x,
                  double& y);

/// Gaussian width (m) of one plane's 48 wire charges; -9 when the profile cannot be fitted.
/// Precondition: `charges` points at 48 values.
double BeamWidth(const double* charges);

/// Beam widths in x (horizontal wires, entries 103-150) and y (vertical wires, 151-198) of the
/// profile monitor array; both -9 for an array shorter than 199 entries.
void BeamWidths(const std::vector<double>& mtgtds, double& wx, double& wy);

/// Seconds since 1970 of a spill time, truncated toward zero, in 64 bits.
inline int64_t WholeSeconds(double t) { return static_cast<int64_t>(t); }

}  // namespace tolvdb
