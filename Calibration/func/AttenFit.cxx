#include "Calibration/func/AttenFit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "TF1.h"
#include "TGraphErrors.h"

namespace calib {

AttenProfile::AttenProfile(double cellLength, int nbins)
    : fL(cellLength), fSum(nbins, 0), fSum2(nbins, 0), fTrue(nbins, 0), fTrue2(nbins, 0), fCross(nbins, 0),
      fCount(nbins, 0)
{
}

void AttenProfile::FillTruth(double w, double pe, double trueMeV)
{
  if (fPlain) throw std::logic_error("AttenProfile: a truth-weighted fill of a profile of pe / path");
  fTruth = true;
  const int nbins = int(fCount.size());
  const int b = int(std::floor((w + fL / 2) / fL * nbins));
  if (b < 0 || b >= nbins || !(trueMeV > 0)) return;
  fSum[b] += pe;
  fSum2[b] += pe * pe;
  fTrue[b] += trueMeV;
  fTrue2[b] += trueMeV * trueMeV;
  fCross[b] += pe * trueMeV;
  ++fCount[b];
  ++fN;
}

void AttenProfile::Fill(double w, double pePerCm)
{
  if (fTruth) throw std::logic_error("AttenProfile: a pe / path fill of a truth-weighted profile");
  fPlain = true;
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
    if (fTruth) {
      // r = Σpe / Σtrue; its variance Σ(pe - r true)² / ((n - 1) n mean(true)²).
      const double r = fSum[b] / fTrue[b], meanTrue = fTrue[b] / n;
      const double resid = std::max(0.0, fSum2[b] - 2 * r * fCross[b] + r * r * fTrue2[b]) / (n - 1);
      bins.push_back({-fL / 2 + (b + 0.5) * fL / nbins, fReference * r,
                      fReference * std::sqrt(resid / n) / meanTrue, n});
      continue;
    }
    const double mean = fSum[b] / n;
    const double var = std::max(0.0, (fSum2[b] - n * mean * mean) / (n - 1));
    bins.push_back({-fL / 2 + (b + 0.5) * fL / nbins, mean, std::sqrt(var / n), n});
  }
  return bins;
}

namespace {

struct ScanResult {
  double A = 0, lambda = 0, B = 0, lambdaError = 0;
  bool ok = false;
};

/// The same form by a scan of lambda (1 % steps from 20 cm to 10 cell lengths) with A and B
/// solved by weighted least squares at each step; the error of lambda from chi-square + 1. For
/// profiles that the free fit does not converge on: a response that changes little along a
/// short cell leaves lambda, A and B nearly degenerate. Beyond 10 cell lengths the form is a
/// parabola of huge A and -B whose difference the constants' six digits would not keep.
template <class Shape>
ScanResult ScanLambda(const std::vector<AttenProfile::Bin>& bins, const Shape& shape, double L)
{
  ScanResult best;
  double bestChi2 = 0;
  std::vector<std::pair<double, double>> chi2;  // (lambda, chi-square)
  for (double lambda = 20; lambda <= 10 * L; lambda *= 1.01) {
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const AttenProfile::Bin& b : bins) {
      const double e = b.error > 0 ? b.error : 1e-3 * b.mean, wt = 1 / (e * e), x = shape(b.w, lambda);
      sw += wt;
      sx += wt * x;
      sy += wt * b.mean;
      sxx += wt * x * x;
      sxy += wt * x * b.mean;
    }
    const double det = sw * sxx - sx * sx;
    if (!(std::abs(det) > 1e-12 * sw * sxx)) continue;
    const double A = (sw * sxy - sx * sy) / det, B = (sy - A * sx) / sw;
    double c = 0;
    for (const AttenProfile::Bin& b : bins) {
      const double e = b.error > 0 ? b.error : 1e-3 * b.mean, r = (b.mean - (A * shape(b.w, lambda) + B)) / e;
      c += r * r;
    }
    chi2.emplace_back(lambda, c);
    if (!best.ok || c < bestChi2) {
      best = {A, lambda, B, 0, true};
      bestChi2 = c;
    }
  }
  if (!best.ok) return best;
  double lo = best.lambda, hi = best.lambda;
  for (const auto& [lambda, c] : chi2)
    if (c <= bestChi2 + 1) {
      lo = std::min(lo, lambda);
      hi = std::max(hi, lambda);
    }
  best.lambdaError = (hi - lo) / 2;
  return best;
}

}  // namespace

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
  double A = 0, lambda = 0, B = 0, error = 0;
  if (int(g.Fit(&f, "QN")) == 0) {
    A = f.GetParameter(0);
    lambda = f.GetParameter(1);
    B = f.GetParameter(2);
    error = f.GetParError(1);
  }
  if (!(lambda > 0) || !std::isfinite(A) || !std::isfinite(B)) {
    const ScanResult scan = ScanLambda(bins, shape, L);
    if (!scan.ok) return false;
    A = scan.A;
    lambda = scan.lambda;
    B = scan.B;
    error = scan.lambdaError;
  }
  // The curve must stay positive along the cell for the calibrator's scale.
  for (const AttenProfile::Bin& b : bins)
    if (!(A * shape(b.w, lambda) + B > 0)) return false;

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
  if (lambdaError) *lambdaError = error;
  return true;
}

}  // namespace calib
