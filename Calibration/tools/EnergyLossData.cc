// Writes the energy-loss toolbox's data files (docs/calibration.md, "Data files"):
//   <out>/Calibration/func/muonloss_221.dat  the muon-loss table in polyethylene, from the
//                                            analytic Bethe-Bloch on a T grid 1 MeV .. 1e5 MeV;
//   <out>/Calibration/thresh_fits_nd.root    threshold-correction terms, tree "tree";
//   <out>/Calibration/thresh_fits_fd.root
// Usage: calib_energy_loss_data <out>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Calibration/func/BetheBloch.h"
#include "TFile.h"
#include "TTree.h"

namespace {

constexpr double kMuonMassMeV = 105.658367;

bool WriteLossTable(const std::string& path)
{
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const calib::BetheBlochAnalytic bb(calib::kPolyethylene);
  std::fprintf(f, "Muon energy loss in polyethylene (CH2), Z/A 0.57034, I 57.4 eV\n");
  std::fprintf(f, "The project's own table: the analytic Bethe-Bloch with density correction; no radiative terms.\n");
  std::fprintf(f, "   T        p     Ionization  brems    pair     photonuc  Radloss  dE/dx    CSDA      delta    beta\n");
  std::fprintf(f, "  [MeV]  [MeV/c]  -----------------------[MeV cm^2/g]-----------------  [g/cm^2]\n");
  // 40 points per decade; the range column integrates 1/dEdx from the first point.
  double range = 0, lastT = 0, lastInv = 0;
  for (int i = 0; i <= 200; ++i) {
    const double T = std::pow(10.0, i / 40.0);
    const double loss = bb.dEdx(T);
    double beta, gamma;
    bb.BetaGamma(T * 1e6, beta, gamma);
    const double p = std::sqrt(T * T + 2 * T * kMuonMassMeV);
    if (i > 0) range += 0.5 * (1 / loss + lastInv) * (T - lastT);
    lastT = T;
    lastInv = 1 / loss;
    if (i % 40 == 0) std::fprintf(f, "# ---- T = %g MeV\n", T);
    std::fprintf(f, "%.6e %.6e %.6e %.3e %.3e %.3e %.3e %.6e %.6e %.6e %.6e\n", T, p, loss, 0.0, 0.0, 0.0, 0.0, loss,
                 range, bb.Delta(beta * gamma), beta);
  }
  std::fprintf(f, "# end of table\n");
  return std::fclose(f) == 0;
}

struct Term {
  int view, wpow, cellpow, modpow, startpow, midpow, endpow;
  double coeff;
};

bool WriteThresholdFile(const std::string& path, const std::vector<Term>& terms)
{
  TFile file(path.c_str(), "RECREATE", "The project's own threshold-correction terms (docs/calibration.md)");
  if (file.IsZombie()) return false;
  auto* tree = new TTree("tree", "threshold correction terms");  // owned by the file
  Term t{};
  tree->Branch("view", &t.view, "view/I");
  tree->Branch("wpow", &t.wpow, "wpow/I");
  tree->Branch("cellpow", &t.cellpow, "cellpow/I");
  tree->Branch("modpow", &t.modpow, "modpow/I");
  tree->Branch("startpow", &t.startpow, "startpow/I");
  tree->Branch("midpow", &t.midpow, "midpow/I");
  tree->Branch("endpow", &t.endpow, "endpow/I");
  tree->Branch("coeff", &t.coeff, "coeff/D");
  for (const Term& x : terms) {
    t = x;
    tree->Fill();
  }
  tree->Write();
  file.Close();
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s <out>\n", argv[0]);
    return 1;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out / "Calibration" / "func");
  if (!WriteLossTable((out / "Calibration/func/muonloss_221.dat").string())) {
    std::fprintf(stderr, "cannot write %s\n", (out / "Calibration/func/muonloss_221.dat").c_str());
    return 1;
  }
  // A constant per view, a slope along the cell (w in m) and the module-edge and mid-module cells.
  //                view wpow cellpow modpow startpow midpow endpow coeff
  const std::vector<Term> fd = {{0, 0, 0, 0, 0, 0, 0, 1.00},  {0, 1, 0, 0, 0, 0, 0, -0.020}, {0, 0, 0, 0, 1, 0, 0, 0.010},
                                {0, 0, 0, 0, 0, 1, 0, 0.005}, {0, 0, 0, 0, 0, 0, 1, 0.010},  {1, 0, 0, 0, 0, 0, 0, 1.01},
                                {1, 1, 0, 0, 0, 0, 0, -0.025}, {1, 0, 1, 0, 0, 0, 0, 0.002}, {1, 0, 0, 0, 1, 0, 0, 0.012},
                                {1, 0, 0, 0, 0, 0, 1, 0.012}};
  const std::vector<Term> nd = {{0, 0, 0, 0, 0, 0, 0, 1.00}, {0, 1, 0, 0, 0, 0, 0, -0.010}, {0, 0, 0, 0, 1, 0, 0, 0.008},
                                {1, 0, 0, 0, 0, 0, 0, 1.00}, {1, 1, 0, 0, 0, 0, 0, -0.012}, {1, 0, 0, 0, 0, 0, 1, 0.008}};
  for (const auto& [name, terms] : {std::pair{"thresh_fits_fd.root", fd}, std::pair{"thresh_fits_nd.root", nd}}) {
    const std::string path = (out / "Calibration" / name).string();
    if (!WriteThresholdFile(path, terms)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
