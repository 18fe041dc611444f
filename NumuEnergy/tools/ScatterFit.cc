// numue_scatter_fit: fits the free parameters of the scattering energy network (4:10:5:3:1,
// logistic hidden neurons, linear output) by least squares to the energies of contained true
// muons, with the 36 fixed parameters held, and writes the parameter table as a source file.
//
//   numue_scatter_fit [--epochs N] [--seed S] --output ScatterEnergyTable.cxx tree.root ...
//
// Input: the regression tree "ucetree/uceTree" of NumuUCETree (entries with trueMuonE > 0 and all
// four scattering estimates set). Full-batch gradient descent (Adam, step 0.01) from small
// seeded random values; the fit's RMS before and after is printed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NumuEnergy/ScatterEnergy.h"
#include "TFile.h"
#include "TTree.h"

namespace {

constexpr int kSizes[5] = {4, 10, 5, 3, 1};
constexpr int kNPar = 127;

/// Parameter offsets of (layer 1..4, neuron): bias first, then one weight per source neuron.
int Offset(int layer, int neuron)
{
  int off = 0;
  for (int l = 1; l < layer; ++l) off += kSizes[l] * (kSizes[l - 1] + 1);
  return off + neuron * (kSizes[layer - 1] + 1);
}

/// The fixed rows: layer 1 neurons 0, 1, 9; layer 2 neuron 0; layer 3 neuron 0; the output.
std::vector<bool> FixedMask()
{
  std::vector<bool> fixed(kNPar, false);
  const int rows[6][2] = {{1, 0}, {1, 1}, {1, 9}, {2, 0}, {3, 0}, {4, 0}};
  for (const auto& r : rows)
    for (int k = 0; k <= kSizes[r[0] - 1]; ++k) fixed[static_cast<std::size_t>(Offset(r[0], r[1]) + k)] = true;
  return fixed;
}

double Sigmoid(double s) { return s < -709 ? 0 : 1 / (1 + std::exp(-s)); }

struct Sample {
  double x[4];
  double y;
};

/// Forward pass keeping the activations; returns the output.
double Forward(const std::vector<double>& p, const double* x, double act[5][10])
{
  for (int i = 0; i < 4; ++i) act[0][i] = x[i];
  double out = 0;
  for (int l = 1; l < 5; ++l)
    for (int n = 0; n < kSizes[l]; ++n) {
      const int o = Offset(l, n);
      double s = p[static_cast<std::size_t>(o)];
      for (int k = 0; k < kSizes[l - 1]; ++k) s += p[static_cast<std::size_t>(o + 1 + k)] * act[l - 1][k];
      act[l][n] = l == 4 ? s : Sigmoid(s);
      if (l == 4) out = s;
    }
  return out;
}

double RMS(const std::vector<double>& p, const std::vector<Sample>& data)
{
  double act[5][10], sum = 0;
  for (const Sample& s : data) {
    const double d = Forward(p, s.x, act) - s.y;
    sum += d * d;
  }
  return data.empty() ? 0 : std::sqrt(sum / data.size());
}

}  // namespace

int main(int argc, char** argv)
{
  int epochs = 3000;
  unsigned seed = 1;
  std::string output;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--epochs" && i + 1 < argc) epochs = std::atoi(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (a == "--output" && i + 1 < argc) output = argv[++i];
    else if (!a.empty() && a[0] == '-') output.clear(), inputs.clear(), i = argc;
    else inputs.push_back(a);
  }
  if (output.empty() || inputs.empty()) {
    std::cerr << "usage: numue_scatter_fit [--epochs N] [--seed S] --output FILE tree.root ...\n";
    return 2;
  }
  std::vector<Sample> data;
  for (const std::string& in : inputs) {
    std::unique_ptr<TFile> f(TFile::Open(in.c_str(), "READ"));
    if (!f || f->IsZombie()) {
      std::cerr << "numue_scatter_fit: cannot open \"" << in << "\"\n";
      return 1;
    }
    TTree* t = f->Get<TTree>("ucetree/uceTree");
    if (!t) {
      std::cerr << "numue_scatter_fit: tree \"ucetree/uceTree\" is missing from \"" << in << "\"\n";
      return 1;
    }
    float v[4], mu = -1;
    const char* names[4] = {"fscattext", "fscattsig", "fscattmax", "fscattsum"};
    for (int k = 0; k < 4; ++k) t->SetBranchAddress(names[k], &v[k]);
    t->SetBranchAddress("trueMuonE", &mu);
    for (Long64_t e = 0; e < t->GetEntries(); ++e) {
      t->GetEntry(e);
      if (!(mu > 0) || v[0] == -5 || v[1] == -5 || v[2] == -5 || v[3] == -5) continue;
      data.push_back({{v[0], v[1], v[2], v[3]}, mu});
    }
  }
  if (data.size() < 5) {
    std::cerr << "numue_scatter_fit: " << data.size() << " contained muons are too few to fit\n";
    return 1;
  }

  std::vector<double> p(numue::kScatterEnergyParameters, numue::kScatterEnergyParameters + kNPar);
  const std::vector<bool> fixed = FixedMask();
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> init(-0.1, 0.1);
  for (int i = 0; i < kNPar; ++i)
    if (!fixed[static_cast<std::size_t>(i)]) p[static_cast<std::size_t>(i)] = init(rng);
  const double before = RMS(p, data);

  std::vector<double> m(kNPar, 0), v(kNPar, 0), g(kNPar);
  const double lr = 0.01, b1 = 0.9, b2 = 0.999, eps = 1e-8;
  for (int epoch = 1; epoch <= epochs; ++epoch) {
    std::fill(g.begin(), g.end(), 0);
    for (const Sample& s : data) {
      double act[5][10], delta[5][10] = {};
      const double out = Forward(p, s.x, act);
      delta[4][0] = 2 * (out - s.y) / data.size();
      for (int l = 4; l >= 1; --l)
        for (int n = 0; n < kSizes[l]; ++n) {
          const int o = Offset(l, n);
          const double d = delta[l][n];
          g[static_cast<std::size_t>(o)] += d;
          for (int k = 0; k < kSizes[l - 1]; ++k) {
            g[static_cast<std::size_t>(o + 1 + k)] += d * act[l - 1][k];
            if (l > 1)
              delta[l - 1][k] += d * p[static_cast<std::size_t>(o + 1 + k)] * act[l - 1][k] * (1 - act[l - 1][k]);
          }
        }
    }
    for (int i = 0; i < kNPar; ++i) {
      if (fixed[static_cast<std::size_t>(i)]) continue;
      const std::size_t j = static_cast<std::size_t>(i);
      m[j] = b1 * m[j] + (1 - b1) * g[j];
      v[j] = b2 * v[j] + (1 - b2) * g[j] * g[j];
      const double mh = m[j] / (1 - std::pow(b1, epoch)), vh = v[j] / (1 - std::pow(b2, epoch));
      p[j] -= lr * mh / (std::sqrt(vh) + eps);
    }
  }
  const double after = RMS(p, data);

  std::ofstream out(output);
  if (!out) {
    std::cerr << "numue_scatter_fit: cannot write \"" << output << "\"\n";
    return 1;
  }
  out << "// Parameters of the scattering energy network. Generated by numue_scatter_fit (do not edit):\n"
      << "// the rows of layer 1 neurons 0, 1 and 9, layer 2 neuron 0, layer 3 neuron 0 and the output\n"
      << "// are fixed, the other 91 fitted by least squares to " << data.size() << " contained true muons\n"
      << "// (RMS " << after << " GeV; docs/muon-neutrino.md gives the command and the sample).\n"
      << "#include \"NumuEnergy/ScatterEnergy.h\"\n\nnamespace numue {\n\nconst double kScatterEnergyParameters[127] = {\n";
  char num[32];
  for (int l = 1; l < 5; ++l) {
    out << "  // layer " << l << " (bias, " << kSizes[l - 1] << " weights)\n";
    for (int n = 0; n < kSizes[l]; ++n) {
      out << " ";
      for (int k = 0; k <= kSizes[l - 1]; ++k) {
        std::snprintf(num, sizeof num, " %.9g,", p[static_cast<std::size_t>(Offset(l, n) + k)]);
        out << num;
      }
      out << "\n";
    }
  }
  out << "};\n\n}  // namespace numue\n";
  std::printf("numue_scatter_fit: %zu contained muons, RMS %.4f GeV before, %.4f GeV after %d epochs; wrote %s\n",
              data.size(), before, after, epochs, output.c_str());
  return 0;
}
