// Fits the neutral-pion mass network of NNfunction (4-8-1, tanh hidden layer, linear output) and
// prints its constants as the C++ initialisers NNfunction.cxx holds.
//
//   nn_mass_fit [--sample FILE.root] [epochs]   (default 20000 epochs)
//
// With --sample: the entries with HasPi0 = 1 of the tree "mpi0/Mpi0" of a neutral-pion mass
// study's histogram file; inputs (gam1_Ereco, gam2_Ereco, recoE, Dtheta), target the mass from
// the true photon energies and the reconstructed opening angle, sqrt(2 gam1E gam2E (1 - cos)).
// Without: photon pairs drawn uniformly over E2 <= E1 in [0.02, 1.0] GeV, the slice energy in
// [E1 + E2, 1.5] GeV and the opening angle in [0.05, pi], target the two-photon mass of those
// energies. Plain full-batch gradient descent with Adam, fixed seed: the same input prints the
// same numbers.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TTree.h"

namespace {

constexpr int kIn = 4, kHidden = 8;
// Input normalisation: u = (x - offset) / scale.
constexpr std::array<double, kIn> kOffset = {0.5, 0.25, 0.9, 1.6};
constexpr std::array<double, kIn> kScale = {0.5, 0.25, 0.6, 1.55};

struct Net {
  double w1[kHidden][kIn], b1[kHidden], w2[kHidden], b2;
};
constexpr int kParams = kHidden * kIn + kHidden + kHidden + 1;

double* Param(Net& n, int i)
{
  if (i < kHidden * kIn) return &n.w1[i / kIn][i % kIn];
  i -= kHidden * kIn;
  if (i < kHidden) return &n.b1[i];
  i -= kHidden;
  if (i < kHidden) return &n.w2[i];
  return &n.b2;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string samplePath;
  int epochs = 20000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sample" && i + 1 < argc)
      samplePath = argv[++i];
    else
      epochs = std::atoi(argv[i]);
  }
  if (epochs <= 0) {
    std::fprintf(stderr, "usage: nn_mass_fit [--sample FILE.root] [epochs > 0]\n");
    return 2;
  }
  std::mt19937_64 rng(20130114);
  std::uniform_real_distribution<double> flat(0, 1);
  std::vector<std::array<double, kIn>> u;
  std::vector<double> target;
  if (!samplePath.empty()) {
    std::unique_ptr<TFile> f(TFile::Open(samplePath.c_str()));
    auto* tree = f ? dynamic_cast<TTree*>(f->Get("mpi0/Mpi0")) : nullptr;
    if (!tree) {
      std::fprintf(stderr, "nn_mass_fit: no tree \"mpi0/Mpi0\" in \"%s\"\n", samplePath.c_str());
      return 1;
    }
    int hasPi0 = 0;
    float e1 = 0, e2 = 0, recoE = 0, th = 0, t1 = 0, t2 = 0;
    tree->SetBranchAddress("HasPi0", &hasPi0);
    tree->SetBranchAddress("gam1_Ereco", &e1);
    tree->SetBranchAddress("gam2_Ereco", &e2);
    tree->SetBranchAddress("recoE", &recoE);
    tree->SetBranchAddress("Dtheta", &th);
    tree->SetBranchAddress("gam1E", &t1);
    tree->SetBranchAddress("gam2E", &t2);
    for (Long64_t k = 0; k < tree->GetEntries(); ++k) {
      tree->GetEntry(k);
      if (hasPi0 != 1) continue;
      const double x[kIn] = {e1, e2, recoE, th};
      std::array<double, kIn> v;
      for (int j = 0; j < kIn; ++j) v[j] = (x[j] - kOffset[j]) / kScale[j];
      u.push_back(v);
      target.push_back(std::sqrt(2 * double(t1) * t2 * (1 - std::cos(double(th)))));
    }
    if (u.size() < 100) {
      std::fprintf(stderr, "nn_mass_fit: %zu entries with HasPi0 = 1 in \"%s\", fewer than 100\n", u.size(),
                   samplePath.c_str());
      return 1;
    }
  }
  const int kSamples = samplePath.empty() ? 8000 : int(u.size());
  u.resize(std::size_t(kSamples));
  target.resize(std::size_t(kSamples));
  for (int s = 0; s < kSamples && samplePath.empty(); ++s) {
    const double a = 0.02 + 0.98 * flat(rng), b = 0.02 + 0.98 * flat(rng);
    const double e1 = std::max(a, b), e2 = std::min(a, b);
    const double recoE = (e1 + e2) + (1.5 - (e1 + e2)) * flat(rng) * (e1 + e2 < 1.5);
    const double th = 0.05 + (M_PI - 0.05) * flat(rng);
    const double x[kIn] = {e1, e2, recoE, th};
    for (int j = 0; j < kIn; ++j) u[s][j] = (x[j] - kOffset[j]) / kScale[j];
    target[s] = std::sqrt(2 * e1 * e2 * (1 - std::cos(th)));
  }

  Net net{};
  std::normal_distribution<double> gauss(0, 0.5);
  for (int i = 0; i < kParams; ++i) *Param(net, i) = gauss(rng);
  std::vector<double> m(kParams, 0), v(kParams, 0), g(kParams);
  const double rate = 0.01, beta1 = 0.9, beta2 = 0.999;
  double loss = 0;
  for (int epoch = 1; epoch <= epochs; ++epoch) {
    Net grad{};
    loss = 0;
    for (int s = 0; s < kSamples; ++s) {
      double h[kHidden], out = net.b2;
      for (int k = 0; k < kHidden; ++k) {
        double z = net.b1[k];
        for (int j = 0; j < kIn; ++j) z += net.w1[k][j] * u[s][j];
        h[k] = std::tanh(z);
        out += net.w2[k] * h[k];
      }
      const double r = out - target[s];
      loss += r * r;
      grad.b2 += r;
      for (int k = 0; k < kHidden; ++k) {
        grad.w2[k] += r * h[k];
        const double dz = r * net.w2[k] * (1 - h[k] * h[k]);
        grad.b1[k] += dz;
        for (int j = 0; j < kIn; ++j) grad.w1[k][j] += dz * u[s][j];
      }
    }
    for (int i = 0; i < kParams; ++i) {
      const double gi = *Param(grad, i) / kSamples;
      m[i] = beta1 * m[i] + (1 - beta1) * gi;
      v[i] = beta2 * v[i] + (1 - beta2) * gi * gi;
      const double mh = m[i] / (1 - std::pow(beta1, epoch)), vh = v[i] / (1 - std::pow(beta2, epoch));
      *Param(net, i) -= rate * mh / (std::sqrt(vh) + 1e-8);
    }
  }
  std::printf("// nn_mass_fit %s%d epochs, %d samples: rms residual %.6f GeV\n",
              samplePath.empty() ? "" : "--sample, ", epochs, kSamples, std::sqrt(loss / kSamples));
  std::printf("constexpr double kOffset[4] = {%.17g, %.17g, %.17g, %.17g};\n", kOffset[0], kOffset[1], kOffset[2],
              kOffset[3]);
  std::printf("constexpr double kScale[4] = {%.17g, %.17g, %.17g, %.17g};\n", kScale[0], kScale[1], kScale[2],
              kScale[3]);
  std::printf("constexpr double kW1[8][4] = {\n");
  for (int k = 0; k < kHidden; ++k)
    std::printf("  {%.17g, %.17g, %.17g, %.17g},\n", net.w1[k][0], net.w1[k][1], net.w1[k][2], net.w1[k][3]);
  std::printf("};\nconstexpr double kB1[8] = {");
  for (int k = 0; k < kHidden; ++k) std::printf("%s%.17g", k ? ", " : "", net.b1[k]);
  std::printf("};\nconstexpr double kW2[8] = {");
  for (int k = 0; k < kHidden; ++k) std::printf("%s%.17g", k ? ", " : "", net.w2[k]);
  std::printf("};\nconstexpr double kB2 = %.17g;\n", net.b2);
  return 0;
}
