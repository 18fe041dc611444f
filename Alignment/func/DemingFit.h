// The Deming regression of the split-track alignment: a straight line through points with errors
// in both coordinates, evaluated at two abscissae with the propagated uncertainties. The formula
// and its known quirks are in docs/commissioning.md ("Alignment").
#pragma once

#include <vector>

namespace align {

/// Fits y = ybar + M1 (x - xbar) to the points of non-zero weight w (every x with error sigX,
/// every y with sigY); y1, y2 are the line at x1, x2 and sigy1, sigy2 their uncertainties.
/// Returns 0. Requires x, y, w of one size and at least 2 points (an assertion quotes the broken
/// condition); fewer than 2 weighted points or a zero covariance give non-finite results.
double DemingRegFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
                    double& sigX, double& sigY, double& x1, double& y1, double& x2, double& y2, double& sigy1,
                    double& sigy2);

}  // namespace align
