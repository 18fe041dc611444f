#include "TolvDBSpillInfo/SpillMath.h"

#include <algorithm>
#include <cmath>

#include "TF1.h"
#include "TGraph.h"

namespace tolvdb {

namespace {
// Longitudinal positions (m) of the beam position monitors, the target at 0.
constexpr double kZVP121 = -21.73656816, kZHP121 = -22.015978320000002;
constexpr double kZVPTGT = -9.82666056, kZHPTGT = -10.10607072, kZTarget = 0.0;
constexpr int kWires = 48;
constexpr double kWirePitch = 0.0005;  // m

double project(double upstream, double zUp, double target, double zTgt)
{
  const double p1 = upstream * 1e-3, p2 = target * 1e-3;
  return p1 + (kZTarget - zUp) * (p2 - p1) / (zTgt - zUp);
}
}  // namespace

double ClosestSpillTime(double t, const std::vector<double>& times)
{
  double best = 1000000.0, closest = 0;
  for (double s : times)
    if (std::fabs(t - s) < best) {
      best = std::fabs(t - s);
      closest = s;
    }
  return closest;
}

double SpillPOT(double main, double fallback)
{
  const double pot = main < 0.02 ? fallback : main;
  return pot < 0 ? 0 : pot;
}

double HornCurrent(double a, double b, double c, double d)
{
  return (a - 0.01) / 0.9951 + (b + 0.14) / 0.9957 + (c + 0.05) / 0.9965 + (d + 0.07) / 0.9945;
}

void BeamPosition(const std::vector<double>& vp121, const std::vector<double>& hp121,
                  const std::vector<double>& vptgt, const std::vector<double>& hptgt,
                  const std::vector<double>& vitgt, const std::vector<double>& hitgt, double& x,
                  double& y)
{
  x = y = -9;
  const std::size_t n = std::min({vp121.size(), hp121.size(), vptgt.size(), hptgt.size(), vitgt.size(),
                                  hitgt.size()});
  double sumX = 0, sumIx = 0, sumY = 0, sumIy = 0;
  for (std::size_t i = n > 1 ? 1 : 0; i < n; ++i) {
    if (vitgt[i] == 0 || hitgt[i] == 0) continue;  // position and intensity 0: no weight
    const double px = project(hp121[i], kZHP121, hptgt[i], kZHPTGT);
    const double py = project(vp121[i], kZVP121, vptgt[i], kZVPTGT);
    const double ix = std::max(hitgt[i], 0.0), iy = std::max(vitgt[i], 0.0);
    sumX += ix * px;
    sumIx += ix;
    sumY += iy * py;
    sumIy += iy;
  }
  if (sumIx > 0 && sumIy > 0) {
    x = sumX / sumIx;
    y = sumY / sumIy;
  }
}

double BeamWidth(const double* charges)
{
  TGraph graph;
  for (int k = 1; k <= kWires; ++k) {
    const double value = -charges[k - 1] * 1000;
    if (value != 0) graph.AddPoint((k - 24.5) * kWirePitch * 1000, value);
  }
  const int n = graph.GetN();
  double* gx = graph.GetX();
  double* gy = graph.GetY();
  double lowest = 1000000;
  for (int i = 0; i < n; ++i) lowest = std::min(lowest, gy[i]);
  double qtot = 0, moment = 0;
  for (int i = 0; i < n; ++i) {
    gy[i] -= lowest;
    qtot += gy[i];
    moment += gy[i] * gx[i];
  }
  double mean = 0, spread = 0;
  if (qtot != 0) {
    mean = moment / qtot;
    double var = 0;
    for (int i = 0; i < n; ++i) var += gy[i] * (gx[i] - mean) * (gx[i] - mean);
    var /= qtot;
    spread = var > 0 ? std::sqrt(var) : 0;
  }
  double width = -9;
  if (n > 5 && std::fabs(qtot * 0.001) > 0.1 && std::fabs(mean) < 10 && std::fabs(spread) < 6) {
    TF1 gaus("gausF", "[3]+([0]*exp((-1*(x-[1])*(x-[1]))/(2*[2]*[2]))/(sqrt(2*3.142)*[2]))", -12, 12);
    gaus.SetParName(0, "Area");
    gaus.SetParName(1, "Mean");
    gaus.SetParName(2, "Sigma");
    gaus.SetParName(3, "Offset");
    gaus.SetParameters(qtot, mean, spread / 2, -3);
    const int status = graph.Fit(&gaus, "q", "", -12, 12);
    const double area = gaus.GetParameter(0), fmean = gaus.GetParameter(1), sigma = gaus.GetParameter(2);
    if (status == 0 && area >= 10 && std::fabs(fmean) <= 12 && sigma >= 0 && sigma <= 12) width = sigma * 0.001;
  }
  return width;
}

void BeamWidths(const std::vector<double>& mtgtds, double& wx, double& wy)
{
  wx = wy = -9;
  if (mtgtds.size() < 199) return;
  wx = BeamWidth(&mtgtds[103]);
  wy = BeamWidth(&mtgtds[151]);
}

}  // namespace tolvdb
