#include "Calibration/func/AttenFit.h"

#include <cmath>

#include "TF1.h"
#include "TGraphErrors.h"

namespace calib {

AttenProfile::AttenProfile(double cellLength, int nbins)
    : fL(cellLength), fSum(nbins, 0), fSum2(nbins, 0), fCount(nbins, 0)
{
}

void AttenProfile::Fill(double w, double pePerCm)
{
  const int nbins = int(fCount.size());
  const int b = int(std::floor((w + fL / 2) / fL * nbins));
  if (b < 0 || b >= nbins) return;
  fSum[b] += pePerCm;
  fSum2[b] += pePerCm * pePerCm;
  ++fCount[b];
  ++fN;
}

std::vector<AttenProfile::Bin> AttenProfile::Populated() const
{
  std::vector<Bin> bins;
  const int nbins = int(fCount.size());
  for (int b = 0; b < nbins; ++b) {
    const long n = fCount[b];
    if (n < 2) continue;
    const double mean = fSum[b] / n;
    const double var = std::max(0.0, (fSum2[b] - n * mean * mean) / (n - 1));
    bins.push_back({-fL / 2 + (b + 0.5) * fL / nbins, mean, std::sqrt(var / n), n});
  }
  return bins;
}

bool FitAttenuation(const AttenProfile& profile, AttenCurve& curve, double* lambdaError)
{
  const std::vector<AttenProfile::Bin> bins = profile.Populated();
  if (bins.size() < 4) return false;
  const double L = profile.CellLength();
  TGraphErrors g(int(bins.size()));
  for (std::size_t i = 0; i < bins.size(); ++i) {
    g.SetPoint(int(i), bins[i].w, bins[i].mean);
    g.SetPointError(int(i), 0, bins[i].error > 0 ? bins[i].error : 1e-3 * bins[i].mean);
  }
  const auto shape = [L](double w, double lambda) { return std::exp(w / lambda) + std::exp(-(1.5 * L + w) / lambda); };
  TF1 f("atten_fit", [shape](double* x, double* p) { return p[0] * shape(x[0], p[1]) + p[2]; }, -L / 2, L / 2, 3);
  // Start: lambda 400 cm, the amplitude from the readout end with no background.
  const double lambda0 = 400;
  f.SetParameters(bins.back().mean / shape(bins.back().w, lambda0), lambda0, 0);
  if (int(g.Fit(&f, "QN")) != 0) return false;
  const double A = f.GetParameter(0), lambda = f.GetParameter(1), B = f.GetParameter(2);
  if (!(lambda > 0) || !std::isfinite(A) || !std::isfinite(B)) return false;

  curve.coeff_exp = float(A);
  curve.atten_length = float(lambda);
  curve.background = float(B);
  curve.edge_low = curve.edge_high = float(L / 2);
  curve.coeff_low = curve.coeff_high = 0;
  curve.cell_length = float(L);
  curve.interp_pts.clear();
  double sum = 0;
  for (const AttenProfile::Bin& b : bins) {
    const double fit = A * shape(b.w, lambda) + B;
    const double rel = (b.mean - fit) / fit;
    sum += rel * rel;
    curve.AddInterpPoint(float(b.w), float(b.mean / fit));
  }
  curve.chisq = float(sum / bins.size());
  curve.initialized = true;
  if (lambdaError) *lambdaError = f.GetParError(1);
  return true;
}

}  // namespace calib
