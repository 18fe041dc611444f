// Straight-line fits of the upward-muon timing study: unweighted and weighted least squares, and
// the two tests of measured hit times against the times of a particle moving at the speed of
// light upward (slope +1) or downward (slope -1) along the track.
#pragma once

#include <vector>

namespace onyxddt::timing {

/// Unweighted fit of y against x: fitpar = intercept, slope, r^2.
void LinFit(const std::vector<double>& x, const std::vector<double>& y, float fitpar[3]);

/// Fit weighted by 1/e^2: fitpar[0] = intercept, fitpar[1] = slope.
void LinFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& e,
            float fitpar[2]);

/// Result of the outlier-resistant hypothesis test.
struct LLRResult {
  double slope = 0;
  double chi2 = 999;  ///< reduced chi-square of the free fit
  double pUp = 1e-30, pDown = 1e-30;
};

/// Weighted fit, drops up to 10 % + 1 points lying 5 errors off (the first ones in list order),
/// refits and, with more than 4 points left, gives the chi-square probabilities of the best lines
/// of slope +1 and -1 (n - 2 degrees of freedom), each at least 1e-30.
LLRResult LinFitLLR(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& e);

/// Chi-square probability of a graph fit of "pol1" with the slope fixed (range -10 to 150, options
/// "BRQ"), after removing up to 5 % of the points lying more than 5 errors from the first fit.
float RootFitLLR(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& e,
                 float slope);

/// Chi-square probability Q(ndf/2, chi2/2), 1e-30 when below or when an argument is not usable.
double ChiSquareProbability(double chi2, double ndf);

}  // namespace onyxddt::timing
