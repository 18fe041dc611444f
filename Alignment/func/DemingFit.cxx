#include "Alignment/func/DemingFit.h"

#include <cassert>
#include <cmath>

namespace align {

double DemingRegFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
                    double& sigX, double& sigY, double& x1, double& y1, double& x2, double& y2, double& sigy1,
                    double& sigy2)
{
  assert(x.size()==y.size());
  assert(x.size()==w.size());
  assert(x.size()>=2);
  double n = 0, sx = 0, sy = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (w[i] != 0) {
      n += 1;
      sx += x[i];
      sy += y[i];
    }
  const double N1 = n - 1;
  const double delta = sigY / sigX;  // the ratio of the uncertainties, not of their squares
  const double xbar = sx / n, ybar = sy / n;
  double Sxx = 0, Syy = 0, Sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (w[i] != 0) {
      const double dx = x[i] - xbar, dy = y[i] - ybar;
      Sxx += dx * dx;
      Syy += dy * dy;
      Sxy += dx * dy;
    }
  Sxx /= N1;
  Syy /= N1;
  Sxy /= N1;
  const double xydiff = Syy - delta * Sxx;
  const double R = std::sqrt(xydiff * xydiff + 4 * delta * Sxy * Sxy);
  const double numer = xydiff + R, denom = 2 * Sxy;
  const double M1 = numer / denom;
  y1 = (x1 - xbar) * M1 + ybar;
  y2 = (x2 - xbar) * M1 + ybar;

  double sig2y1 = 0, sig2y2 = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (w[i] == 0) continue;
    const double dx = x[i] - xbar, dy = y[i] - ybar;
    const double dnumdx = (2 * delta / N1) * dx + ((8 * delta * Sxy / N1) * dy - (4 * delta * xydiff / N1) * dx) / (2 * R);
    const double dnumdy = (2 / N1) * dy + ((8 * Sxy / N1) * dx + (4 * xydiff / N1) * dy) / (2 * R);
    double dM1dx = 0, dM1dy = 0;
    if (denom != 0) {
      dM1dx = (dnumdx - (2 * M1 / N1) * dy) / denom;
      dM1dy = (dnumdy - (2 * M1 / N1) * dx) / denom;
    }
    const double dy1dx = (x1 - xbar) * dM1dx + M1, dy1dy = (x1 - xbar) * dM1dy + 1 / n;
    const double dy2dx = (x2 - xbar) * dM1dx + M1, dy2dy = (x2 - xbar) * dM1dy + 1 / n;
    sig2y1 += dy1dx * dy1dx * sigX * sigX + dy1dy * dy1dy * sigY * sigY;
    sig2y2 += dy2dx * dy2dx * sigX * sigX + dy2dy * dy2dy * sigY * sigY;
  }
  sigy1 = std::sqrt(sig2y1);
  sigy2 = std::sqrt(sig2y2);
  return 0;
}

}  // namespace align
