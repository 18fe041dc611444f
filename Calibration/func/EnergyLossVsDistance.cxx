#include "Calibration/func/EnergyLossVsDistance.h"

#include "TF1.h"
#include "TGraph.h"

namespace calib {

EnergyLossVsDistance::EnergyLossVsDistance(const IBetheBloch& bb, double localDensity, double bulkDensity)
{
  fX_pts.reserve(10000001);
  double T = 2;
  double x = 0;
  while (x < 1000000) {
    const double L = bb.dEdx(T);
    fX_pts.push_back({x, localDensity * L});
    T += 0.1 * L * bulkDensity;
    x += 0.1;
  }
}

double EnergyLossVsDistance::GetEnergyLoss(double x) const
{
  return detail::Interpolate(fX_pts, x, [](const x_pt& p) { return p.x; }, [](const x_pt& p) { return p.dEdx; });
}

TGraph* EnergyLossVsDistance::GetEnergyLossGraph() const
{
  auto* g = new TGraph();
  for (double x = 0.1; x < 10000; x *= 1.05) g->SetPoint(g->GetN(), x, GetEnergyLoss(x));
  return g;
}

double EnergyLossVsDistance::Eval(double* xs, double* pars) const { return GetEnergyLoss(xs[0]) * pars[0]; }

TF1* EnergyLossVsDistance::GetTF1() const
{
  auto* f = new TF1("el", this, &EnergyLossVsDistance::Eval, 0, 500, 1);
  f->SetParName(0, "energy_scale");
  f->SetParameter(0, 1);
  return f;
}

}  // namespace calib
