// Fits the neutral-pion mass network of NNfunction (4-8-1, tanh hidden layer, linear output) and
// prints its constants as the C++ initialisers NNfunction.cxx holds.
//
//   nn_mass_fit [--sample FILE.root ... [--check OTHER.root ...]] [--stored FILE.root ...] [epochs]
//   (default 20000 epochs)
//
// With --sample: the entries with HasPi0 = 1 of the tree "mpi0/Mpi0" of a neutral-pion mass
// study's histogram file; inputs (gam1_Ereco, gam2_Ereco, recoE, Dtheta), target the mass from
// the true photon energies and the reconstructed opening angle, sqrt(2 gam1E gam2E (1 - cos)).
// Without: photon pairs drawn uniformly over E2 <= E1 in [0.02, 1.0] GeV, the slice energy in
// [E1 + E2, 1.5] GeV and the opening angle in [0.05, pi], target the two-photon mass of those
// energies. Plain full-batch gradient descent with Adam, fixed seed: the same input prints the
// same numbers. The formula fit minimises squared residuals, the fit on a sample the pseudo-Huber
// loss of scale 10 MeV (squared below it, absolute above: the target's tail of mismeasured angles
// would pull a least-squares fit's peak up).
// --check: the fitted network's figures on the HasPi0 entries of an independent sample;
// --stored: the same figures of the network the sample was made with (its "Mnncorr"), no fit.
// Fit and figures take the pairs whose two leading prongs are the pion's photons (each within
// 20 degrees of its photon). Figures: the corrected mass peak (core mean: the mean within 1.5 sigma of the peak, iterated
// from the median), and the corrected energy k (E1 + E2) with k = mass estimate / pair mass
// (a common energy scale scales the pair mass by the same factor) against the true pion energy:
// slope and intercept of a robust straight line (Theil-Sen), median ratio and resolution (RMS of the ratio over
// its mean, half-width of its central 68 %). Errors: the spread of 200 bootstrap resamples.
#include <algorithm>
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

double Forward(const Net& net, const std::array<double, kIn>& u)
{
  double out = net.b2;
  for (int k = 0; k < kHidden; ++k) {
    double z = net.b1[k];
    for (int j = 0; j < kIn; ++j) z += net.w1[k][j] * u[j];
    out += net.w2[k] * std::tanh(z);
  }
  return out;
}

// One HasPi0 entry of a mass study's tree; matched when each of the two leading prongs lies
// within kMatchAngle of its own true photon (the better of the two assignments).
struct Entry {
  float e1, e2, recoE, th, t1, t2, epi0, mreco, mnn;
  bool matched;
};
constexpr double kMatchAngle = 0.35;  // rad, 20 degrees
constexpr double kHuber = 0.01;       // GeV, the pseudo-Huber loss's scale on a sample

double AngleTo(float theta, float phi, const float p[3])
{
  const double d[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
  const double n = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
  if (!(n > 0)) return M_PI;
  const double c = (d[0] * p[0] + d[1] * p[1] + d[2] * p[2]) / n;
  return std::acos(std::min(1.0, std::fabs(c)));
}

// Empty with a message naming the file when it has no tree or no HasPi0 entry.
std::vector<Entry> ReadEntries(const std::string& path)
{
  std::vector<Entry> out;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* tree = f ? dynamic_cast<TTree*>(f->Get("mpi0/Mpi0")) : nullptr;
  if (!tree) {
    std::fprintf(stderr, "nn_mass_fit: no tree \"mpi0/Mpi0\" in \"%s\"\n", path.c_str());
    return out;
  }
  int hasPi0 = 0, nprongs = 0;
  float energy[20], theta[20], phi[20], g1[3], g2[3];
  Entry e{};
  tree->SetBranchAddress("HasPi0", &hasPi0);
  tree->SetBranchAddress("Nprongs", &nprongs);
  tree->SetBranchAddress("prongEnergy", energy);
  tree->SetBranchAddress("prongTheta", theta);
  tree->SetBranchAddress("prongPhi", phi);
  tree->SetBranchAddress("gam1Px", &g1[0]);
  tree->SetBranchAddress("gam1Py", &g1[1]);
  tree->SetBranchAddress("gam1Pz", &g1[2]);
  tree->SetBranchAddress("gam2Px", &g2[0]);
  tree->SetBranchAddress("gam2Py", &g2[1]);
  tree->SetBranchAddress("gam2Pz", &g2[2]);
  tree->SetBranchAddress("gam1_Ereco", &e.e1);
  tree->SetBranchAddress("gam2_Ereco", &e.e2);
  tree->SetBranchAddress("recoE", &e.recoE);
  tree->SetBranchAddress("Dtheta", &e.th);
  tree->SetBranchAddress("gam1E", &e.t1);
  tree->SetBranchAddress("gam2E", &e.t2);
  tree->SetBranchAddress("Epi0", &e.epi0);
  tree->SetBranchAddress("Mreco", &e.mreco);
  tree->SetBranchAddress("Mnncorr", &e.mnn);
  for (Long64_t k = 0; k < tree->GetEntries(); ++k) {
    tree->GetEntry(k);
    if (hasPi0 != 1 || nprongs < 2) continue;
    // The leading pair as the study takes it: the largest energy, then the largest of the others.
    int a = 0;
    for (int i = 1; i < std::min(nprongs, 20); ++i)
      if (energy[i] > energy[a]) a = i;
    int b = a == 0 ? 1 : 0;
    for (int i = 0; i < std::min(nprongs, 20); ++i)
      if (i != a && energy[i] > energy[b]) b = i;
    const double straight = std::max(AngleTo(theta[a], phi[a], g1), AngleTo(theta[b], phi[b], g2));
    const double crossed = std::max(AngleTo(theta[a], phi[a], g2), AngleTo(theta[b], phi[b], g1));
    e.matched = std::min(straight, crossed) < kMatchAngle;
    out.push_back(e);
  }
  if (out.empty()) std::fprintf(stderr, "nn_mass_fit: no entry with HasPi0 = 1 in \"%s\"\n", path.c_str());
  return out;
}

double Quantile(std::vector<double> v, double q)
{
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double x = q * double(v.size() - 1);
  const std::size_t i = std::size_t(x);
  return i + 1 < v.size() ? v[i] + (x - double(i)) * (v[i + 1] - v[i]) : v[i];
}

// Mean within 1.5 sigma of the peak, from the median and the central 68 % half-width, iterated;
// sigma from the RMS inside the window (0.7374 sigma for a Gaussian cut at 1.5 sigma).
double CoreMean(const std::vector<double>& v)
{
  double m = Quantile(v, 0.5), s = 0.5 * (Quantile(v, 0.84) - Quantile(v, 0.16));
  for (int it = 0; it < 20 && s > 0; ++it) {
    double sum = 0, sum2 = 0;
    int n = 0;
    for (double x : v)
      if (std::fabs(x - m) < 1.5 * s) sum += x, sum2 += x * x, ++n;
    if (n < 3) break;
    m = sum / n;
    s = std::sqrt(std::max(0.0, sum2 / n - m * m)) / 0.7374;
  }
  return m;
}

struct Figures {
  double peak = 0, slope = 0, intercept = 0, median = 0, rmsMean = 0, halfWidth = 0;
};

// Theil-Sen line through (x, y): the median of the slopes of pairs of points more than 0.05 GeV
// apart in x (a fixed-seed draw of at most 20000 pairs), the intercept the median of y - slope x.
// Robust against the pairs whose two leading prongs are not the pion's photons.
void TheilSen(const std::vector<double>& x, const std::vector<double>& y, double& slope, double& intercept)
{
  std::mt19937_64 rng(1349770);
  std::uniform_int_distribution<std::size_t> pick(0, x.size() - 1);
  std::vector<double> s;
  for (int k = 0; k < 200000 && s.size() < 20000; ++k) {
    const std::size_t i = pick(rng), j = pick(rng);
    if (std::fabs(x[i] - x[j]) > 0.05) s.push_back((y[i] - y[j]) / (x[i] - x[j]));
  }
  slope = Quantile(s, 0.5);
  std::vector<double> r;
  for (std::size_t i = 0; i < x.size(); ++i) r.push_back(y[i] - slope * x[i]);
  intercept = Quantile(r, 0.5);
}

Figures Measure(const std::vector<double>& mass, const std::vector<double>& ecorr, const std::vector<double>& etrue)
{
  Figures f;
  f.peak = CoreMean(mass);
  TheilSen(etrue, ecorr, f.slope, f.intercept);
  const double n = double(ecorr.size());
  double sr = 0, srr = 0;
  std::vector<double> ratio;
  for (std::size_t i = 0; i < ecorr.size(); ++i) {
    const double r = ecorr[i] / etrue[i];
    sr += r, srr += r * r;
    ratio.push_back(r);
  }
  f.median = Quantile(ratio, 0.5);
  const double mean = sr / n;
  f.rmsMean = std::sqrt(std::max(0.0, srr / n - mean * mean)) / mean;
  f.halfWidth = 0.5 * (Quantile(ratio, 0.84) - Quantile(ratio, 0.16)) / f.median;
  return f;
}

// Prints the figures of a mass estimate per entry; false when a target is missed by more than
// twice its error.
bool PrintFigures(const char* what, const std::vector<Entry>& entries, const std::vector<double>& massEstimate)
{
  std::vector<double> mass, ecorr, etrue, allMass, targetMass, pairMass;
  int skipped = 0, unmatched = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    allMass.push_back(massEstimate[i]);
    if (!e.matched) {
      ++unmatched;
      continue;
    }
    mass.push_back(massEstimate[i]);
    pairMass.push_back(e.mreco);
    targetMass.push_back(std::sqrt(2 * double(e.t1) * e.t2 * (1 - std::cos(double(e.th)))));
    if (!(e.mreco > 0.01) || !(e.epi0 > 0)) {  // the scale of a pair without opening is not known
      ++skipped;
      continue;
    }
    ecorr.push_back(massEstimate[i] / e.mreco * (e.e1 + e.e2));
    etrue.push_back(e.epi0);
  }
  if (ecorr.size() < 10) {
    std::fprintf(stderr, "nn_mass_fit: %zu usable entries, fewer than 10\n", ecorr.size());
    return false;
  }
  const Figures f = Measure(mass, ecorr, etrue);
  std::mt19937_64 rng(134977);
  Figures s2;  // bootstrap variances
  const int kBoot = 200;
  std::vector<double> bm, bc, bt;
  for (int b = 0; b < kBoot; ++b) {
    bm.clear(), bc.clear(), bt.clear();
    std::uniform_int_distribution<std::size_t> pickM(0, mass.size() - 1), pickE(0, ecorr.size() - 1);
    for (std::size_t i = 0; i < mass.size(); ++i) bm.push_back(mass[pickM(rng)]);
    for (std::size_t i = 0; i < ecorr.size(); ++i) {
      const std::size_t k = pickE(rng);
      bc.push_back(ecorr[k]), bt.push_back(etrue[k]);
    }
    const Figures g = Measure(bm, bc, bt);
    s2.peak += (g.peak - f.peak) * (g.peak - f.peak) / kBoot;
    s2.slope += (g.slope - f.slope) * (g.slope - f.slope) / kBoot;
    s2.intercept += (g.intercept - f.intercept) * (g.intercept - f.intercept) / kBoot;
    s2.median += (g.median - f.median) * (g.median - f.median) / kBoot;
    s2.rmsMean += (g.rmsMean - f.rmsMean) * (g.rmsMean - f.rmsMean) / kBoot;
    s2.halfWidth += (g.halfWidth - f.halfWidth) * (g.halfWidth - f.halfWidth) / kBoot;
  }
  const double kPion = 0.13498;
  const double ePeak = std::sqrt(s2.peak), eSlope = std::sqrt(s2.slope);
  const bool peakOk = std::fabs(f.peak / kPion - 1) <= 0.03 + 2 * ePeak / kPion;
  const bool slopeOk = std::fabs(f.slope - 1) <= 0.03 + 2 * eSlope;
  std::printf("%s: %zu pairs matched to the photons (%d not matched, left out; %d without pair mass left out of the "
              "energy figures); all %zu pairs: mass peak %.4f GeV\n",
              what, mass.size(), unmatched, skipped, allMass.size(), CoreMean(allMass));
  std::printf("  corrected mass peak %.4f +- %.4f GeV (%+.1f %% of 0.13498; target within 3 %%): %s\n", f.peak, ePeak,
              100 * (f.peak / kPion - 1), peakOk ? "pass" : "FAIL");
  std::printf("  reference: the fit's target (true photon energies, measured angle) peaks at %.4f GeV, the pair "
              "mass at %.4f GeV\n", CoreMean(targetMass), CoreMean(pairMass));
  std::printf("  corrected energy vs true pion energy: slope %.3f +- %.3f (target 1.00 +- 0.03): %s, intercept %.3f +- %.3f GeV\n",
              f.slope, eSlope, slopeOk ? "pass" : "FAIL", f.intercept, std::sqrt(s2.intercept));
  std::printf("  corrected/true energy: median %.3f +- %.3f, RMS/mean %.3f +- %.3f, 68%% half-width %.3f +- %.3f\n",
              f.median, std::sqrt(s2.median), f.rmsMean, std::sqrt(s2.rmsMean), f.halfWidth, std::sqrt(s2.halfWidth));
  return peakOk && slopeOk;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string samplePath, checkPath, storedPath;
  std::vector<std::string> samplePaths, checkPaths, storedPaths;
  int epochs = 20000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sample" && i + 1 < argc)
      samplePaths.push_back(samplePath = argv[++i]);
    else if (a == "--check" && i + 1 < argc)
      checkPaths.push_back(checkPath = argv[++i]);
    else if (a == "--stored" && i + 1 < argc)
      storedPaths.push_back(storedPath = argv[++i]);
    else
      epochs = std::atoi(argv[i]);
  }
  if (epochs <= 0 || (!checkPath.empty() && samplePath.empty())) {
    std::fprintf(stderr, "usage: nn_mass_fit [--sample FILE.root ... [--check OTHER.root]] [--stored FILE.root] [epochs > 0]\n");
    return 2;
  }
  if (!storedPath.empty()) {
    std::vector<Entry> entries;
    for (const std::string& path : storedPaths) {
      const std::vector<Entry> more = ReadEntries(path);
      if (more.empty()) return 1;
      entries.insert(entries.end(), more.begin(), more.end());
    }
    std::vector<double> stored;
    for (const Entry& e : entries) stored.push_back(e.mnn);
    const bool ok = PrintFigures("stored network", entries, stored);
    if (samplePath.empty()) return ok ? 0 : 3;
  }
  std::mt19937_64 rng(20130114);
  std::uniform_real_distribution<double> flat(0, 1);
  std::vector<std::array<double, kIn>> u;
  std::vector<double> target;
  for (const std::string& path : samplePaths) {
    const std::vector<Entry> entries = ReadEntries(path);
    if (entries.empty()) return 1;
    for (const Entry& e : entries) {
      if (!e.matched) continue;
      const double x[kIn] = {e.e1, e.e2, e.recoE, e.th};
      std::array<double, kIn> v;
      for (int j = 0; j < kIn; ++j) v[j] = (x[j] - kOffset[j]) / kScale[j];
      u.push_back(v);
      target.push_back(std::sqrt(2 * double(e.t1) * e.t2 * (1 - std::cos(double(e.th)))));
    }
  }
  if (!samplePath.empty() && u.size() < 100) {
    std::fprintf(stderr, "nn_mass_fit: %zu matched pairs in the samples, fewer than 100\n", u.size());
    return 1;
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
      const double d = out - target[s];
      loss += d * d;
      // On a sample: the pseudo-Huber loss, whose minimum is near the conditional median, not the
      // mean that the long tail of mismeasured opening angles pulls up.
      const double r = samplePath.empty() ? d : d / std::sqrt(1 + (d / kHuber) * (d / kHuber));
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
  if (checkPath.empty()) return 0;
  std::vector<Entry> entries;
  for (const std::string& path : checkPaths) {
    const std::vector<Entry> more = ReadEntries(path);
    if (more.empty()) return 1;
    entries.insert(entries.end(), more.begin(), more.end());
  }
  std::vector<double> fitted;
  for (const Entry& e : entries) {
    const double x[kIn] = {e.e1, e.e2, e.recoE, e.th};
    std::array<double, kIn> in;
    for (int j = 0; j < kIn; ++j) in[j] = (x[j] - kOffset[j]) / kScale[j];
    fitted.push_back(Forward(net, in));
  }
  std::fflush(stdout);
  return PrintFigures("// fitted network on the check sample", entries, fitted) ? 0 : 3;
}
