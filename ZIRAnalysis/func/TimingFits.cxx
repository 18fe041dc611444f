#include "ZIRAnalysis/func/TimingFits.h"

#include <cmath>
#include <cstddef>

#include <boost/math/special_functions/gamma.hpp>

#include "TF1.h"
#include "TGraphErrors.h"

namespace onyxddt::timing {

void LinFit(const std::vector<double>& x, const std::vector<double>& y, float fitpar[3])
{
  const double n = double(x.size());
  double mx = 0, my = 0, mxx = 0, myy = 0, mxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    mx += x[i];
    my += y[i];
    mxx += x[i] * x[i];
    myy += y[i] * y[i];
    mxy += x[i] * y[i];
  }
  mx /= n;
  my /= n;
  mxx /= n;
  myy /= n;
  mxy /= n;
  const double sxx = mxx - mx * mx, syy = myy - my * my, sxy = mxy - mx * my;
  const double b = sxy / sxx;
  const double r = sxy / std::sqrt(syy * sxx);
  fitpar[0] = float(my - b * mx);
  fitpar[1] = float(b);
  fitpar[2] = float(r * r);
}

namespace {
struct WeightedSums {
  double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  void Add(double x, double y, double e)
  {
    const double w = 1 / (e * e);
    s += w;
    sx += x * w;
    sy += y * w;
    sxx += x * x * w;
    sxy += x * y * w;
  }
  /// (intercept, slope); the intercept from the second normal equation, or from the first when
  /// that equation cannot give it (sum of x/e^2 zero).
  void Solve(float fitpar[2]) const
  {
    const double b = (sxy * s - sx * sy) / (sxx * s - sx * sx);
    const double a = sx != 0 ? (sxy - b * sxx) / sx : (sy - b * sx) / s;
    fitpar[0] = float(a);
    fitpar[1] = float(b);
  }
};
}  // namespace

void LinFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& e, float fitpar[2])
{
  WeightedSums sums;
  for (std::size_t i = 0; i < x.size(); ++i) sums.Add(x[i], y[i], e[i]);
  sums.Solve(fitpar);
}

double ChiSquareProbability(double chi2, double ndf)
{
  if (!std::isfinite(chi2) || !(ndf > 0) || chi2 < 0) return 1e-30;
  const double p = boost::math::gamma_q(ndf / 2, chi2 / 2);
  return p < 1e-30 ? 1e-30 : p;
}

LLRResult LinFitLLR(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& e)
{
  float fit[2];
  LinFit(x, y, e, fit);
  const int allowed = int(double(x.size()) * 0.1);
  int outliers = 0;
  std::vector<double> kx, ky, ke;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float yFit = fit[0] + fit[1] * float(x[i]);
    if (5 * e[i] > std::fabs(y[i] - yFit) || outliers > allowed) {
      kx.push_back(x[i]);
      ky.push_back(y[i]);
      ke.push_back(e[i]);
    }
    else
      ++outliers;
  }
  LLRResult r;
  const std::size_t n = kx.size();
  if (n <= 4) return r;
  LinFit(kx, ky, ke, fit);
  const double a = fit[0], b = fit[1];
  WeightedSums sums;
  double chi2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = (ky[i] - (a + b * kx[i])) / ke[i];
    chi2 += d * d;
    sums.Add(kx[i], ky[i], ke[i]);
  }
  r.slope = b;
  r.chi2 = chi2 / double(n - 2);
  const double upInter = (sums.sy - sums.sx) / sums.s, downInter = (sums.sy + sums.sx) / sums.s;
  double upChi2 = 0, downChi2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = (ky[i] - (kx[i] + upInter)) / ke[i], d = (ky[i] - (downInter - kx[i])) / ke[i];
    upChi2 += u * u;
    downChi2 += d * d;
  }
  r.pUp = ChiSquareProbability(upChi2, double(n - 2));
  r.pDown = ChiSquareProbability(downChi2, double(n - 2));
  return r;
}

float RootFitLLR(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& e, float slope)
{
  const int n = int(x.size());
  TGraphErrors graph(n);
  for (int i = 0; i < n; ++i) {
    graph.SetPoint(i, x[i], y[i]);
    graph.SetPointError(i, 0, e[i]);
  }
  TF1 line("SlopeFit", "pol1", -10, 150);
  line.FixParameter(1, slope);
  graph.Fit(&line, "BRQ");
  constexpr double kSigmaCut = 5;
  const int allowed = int(double(n) * 0.05);
  int removed = 0;
  for (int i = 0; i < graph.GetN();) {
    const float expected = float(line.GetParameter(1) * graph.GetX()[i] + line.GetParameter(0));
    const double sigma = std::fabs((expected - graph.GetY()[i]) / graph.GetEY()[i]);
    if (sigma > kSigmaCut && removed < allowed) {
      graph.RemovePoint(i);
      ++removed;
    }
    else
      ++i;
  }
  graph.Fit(&line, "BRQ");
  return float(line.GetProb());
}

}  // namespace onyxddt::timing
