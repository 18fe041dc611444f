// Small arithmetic helpers that every package inlines: squares, vector lengths and the weighted
// straight-line fit used by the geometry's line functions.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace util {

/// x * x, computed in T (an int product wraps like any int multiplication).
template <class T>
inline T sqr(T x)
{
  return x * x;
}

/// Length of the 2-vector (x, y).
inline double pythag(double x, double y) { return std::sqrt(sqr(x) + sqr(y)); }

/// Length of the 3-vector (x, y, z).
inline double pythag(double x, double y, double z) { return std::sqrt((sqr(x) + sqr(y)) + sqr(z)); }

/// Weighted least-squares line y = m * x + c through the points (x[i], y[i]) with weights w[i].
/// Precondition: the three vectors have one size. Returns the weighted sum of squared residuals in
/// y (the fit's chi2). A degenerate set (all weights 0, or all x equal) gives m = 0 and c the
/// weighted mean of y (0 without weight).
inline double LinFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
                     double& m, double& c)
{
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sw += w[i];
    sx += w[i] * x[i];
    sy += w[i] * y[i];
    sxx += w[i] * x[i] * x[i];
    sxy += w[i] * x[i] * y[i];
  }
  const double det = sw * sxx - sx * sx;
  if (det != 0) {
    m = (sw * sxy - sx * sy) / det;
    c = (sy - m * sx) / sw;
  }
  else {
    m = 0;
    c = sw != 0 ? sy / sw : 0;
  }
  double chi2 = 0;
  for (std::size_t i = 0; i < x.size(); ++i) chi2 += w[i] * sqr(y[i] - (m * x[i] + c));
  return chi2;
}

/// LinFit with every weight 1.
inline double LinFitUnweighted(const std::vector<double>& x, const std::vector<double>& y, double& m, double& c)
{
  return LinFit(x, y, std::vector<double>(x.size(), 1.), m, c);
}

}  // namespace util
