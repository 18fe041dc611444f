// Writes the electron identification's reweighting file: three TH1D against the
// neutrino energy (GeV) from the generator's flux spectra and three-flavour
// vacuum oscillation at a baseline:
//   "ht_nue_rw"      P(νμ→νe) · Φνμ / Φνe   (0 where Φνe is 0)
//   "ht_bkg_nue_rw"  P(νe→νe)
//   "ht_bkg_numu_rw" P(νμ→νμ)
//
//   make_oscillation_reweight --output FILE [--near] [--baseline KM]
// The far detector's file uses the far flux and 810 km; --near the near flux
// and 1 km. Parameters (docs/shower-identification.md): θ12 33.44°, θ13 8.57°,
// θ23 49.0°, δ 0, Δm²21 7.42e-5 eV², Δm²31 2.51e-3 eV²; 100 bins over 0..10
// GeV.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TFile.h"
#include "TH1.h"
#include "nutools/EventGeneratorBase/GENIE/FluxShapes.h"

namespace {

constexpr double kDeg = M_PI / 180;

// The real mixing matrix (δ = 0), rows e, μ, τ.
void Mixing(double U[3][3]) {
  const double s12 = std::sin(33.44 * kDeg), c12 = std::cos(33.44 * kDeg);
  const double s13 = std::sin(8.57 * kDeg), c13 = std::cos(8.57 * kDeg);
  const double s23 = std::sin(49.0 * kDeg), c23 = std::cos(49.0 * kDeg);
  const double m[3][3] = {
      {c12 * c13, s12 * c13, s13},
      {-s12 * c23 - c12 * s23 * s13, c12 * c23 - s12 * s23 * s13, s23 * c13},
      {s12 * s23 - c12 * c23 * s13, -c12 * s23 - s12 * c23 * s13, c23 * c13}};
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 3; ++i)
      U[a][i] = m[a][i];
}

// P(α→β) in vacuum with real U: δαβ − 4 Σ_{i>j} UαiUβiUαjUβj sin²(1.267 Δm²ij L
// / E).
double Probability(int a, int b, double lKm, double eGeV) {
  if (eGeV <= 0)
    return a == b ? 1 : 0;
  double U[3][3];
  Mixing(U);
  const double dm[3] = {0, 7.42e-5, 2.51e-3};
  double p = a == b ? 1 : 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < i; ++j) {
      const double s = std::sin(1.267 * (dm[i] - dm[j]) * lKm / eGeV);
      p -= 4 * U[a][i] * U[b][i] * U[a][j] * U[b][j] * s * s;
    }
  return p;
}

} // namespace

int main(int argc, char **argv) {
  std::string output;
  bool near = false;
  double baseline = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--output" && i + 1 < argc)
      output = argv[++i];
    else if (a == "--near")
      near = true;
    else if (a == "--baseline" && i + 1 < argc)
      baseline = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: make_oscillation_reweight --output FILE "
                           "[--near] [--baseline KM]\n");
      return 2;
    }
  }
  if (output.empty()) {
    std::fprintf(stderr,
                 "make_oscillation_reweight: --output FILE is required\n");
    return 2;
  }
  if (baseline < 0)
    baseline = near ? 1.0 : 810.0;
  const int nBins = 100;
  const double eMax = 10;
  std::vector<double> numu, nue;
  for (const evgb::FluxShape &s : evgb::DefaultFluxShapes(near)) {
    if (s.pdg == 14)
      numu = evgb::FluxSpectrum(s, 0, eMax, nBins);
    if (s.pdg == 12)
      nue = evgb::FluxSpectrum(s, 0, eMax, nBins);
  }
  if (numu.empty() || nue.empty()) {
    std::fprintf(stderr,
                 "make_oscillation_reweight: the flux shapes lack νμ or νe\n");
    return 1;
  }
  TFile out(output.c_str(), "RECREATE");
  if (out.IsZombie()) {
    std::fprintf(stderr, "make_oscillation_reweight: cannot create %s\n",
                 output.c_str());
    return 1;
  }
  {
    // The histograms belong to the file's directory until they go out of scope,
    // before Close.
    TH1D sig("ht_nue_rw", "#nu_{e} appearance weight;E_{#nu} (GeV)", nBins, 0,
             eMax);
    TH1D bkgE("ht_bkg_nue_rw", "#nu_{e} survival;E_{#nu} (GeV)", nBins, 0,
              eMax);
    TH1D bkgMu("ht_bkg_numu_rw", "#nu_{#mu} survival;E_{#nu} (GeV)", nBins, 0,
               eMax);
    for (int b = 1; b <= nBins; ++b) {
      const double e = sig.GetBinCenter(b);
      const double ratio = nue[b - 1] > 0 ? numu[b - 1] / nue[b - 1] : 0;
      sig.SetBinContent(b, Probability(1, 0, baseline, e) * ratio);
      bkgE.SetBinContent(b, Probability(0, 0, baseline, e));
      bkgMu.SetBinContent(b, Probability(1, 1, baseline, e));
    }
    sig.Write();
    bkgE.Write();
    bkgMu.Write();
  }
  out.Close();
  std::printf("wrote %s (baseline %.1f km)\n", output.c_str(), baseline);
  return 0;
}
