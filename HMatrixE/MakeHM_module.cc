// hme::MakeHM: the H-matrix building study on cheated simulation hits. Accumulates the covariance
// of a six-entry longitudinal and a seven-entry transverse description of each event's deposit,
// prints it (and its inverse from the 999th event on), and scores each event against the fixed
// H-matrices of the study.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "HMatrixE/func/HMatrix.h"
#include "MCCheater/SimHit.h"
#include "TH1D.h"
#include "TMatrixT.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace hme {

class MakeHM : public art::EDAnalyzer {
 public:
  explicit MakeHM(const fhicl::ParameterSet& pset);
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endJob() override;

 private:
  std::string fSimHitListLabel;
  double prod[6][6] = {}, tran[7][7] = {};
  int ntest = 0;
  int fSkipped = 0;  ///< events with no energy overall or in planes 12-19
  TH1D *fe[15] = {}, *fetot = nullptr, *fttot = nullptr, *flchisq = nullptr, *flchisqd = nullptr, *ftchisq = nullptr,
       *ftchisqd = nullptr;
};

MakeHM::MakeHM(const fhicl::ParameterSet& pset)
    : art::EDAnalyzer(pset), fSimHitListLabel(pset.get<std::string>("SimHitListLabel")) {
  mf::LogInfo("HMatrixE") << " MakeHM::MakeHM()\n"
                          << "          ****************************************\n"
                          << "          *     MakeHM Version Number 1          *\n"
                          << "          ****************************************\n";
}

void MakeHM::beginJob() {
  art::ServiceHandle<art::TFileService> tfs;
  tfs->make<TH1D>("fXRange", ";Range of SimHit X Coords", 120, -210, 210);
  tfs->make<TH1D>("fYRange", ";Range of SimHit Y Coords", 120, -210, 210);
  tfs->make<TH1D>("fZRange", ";Range of SimHit Z Coords", 100, 0, 1000);
  tfs->make<TH1D>("fnshptr", ";Number of SimHits per Track", 50, 0, 100);
  tfs->make<TH1D>("fcorx", ";X Coord of xview plane", 120, -810, 810);
  tfs->make<TH1D>("fcory", ";Y Coord of yview plane", 120, -810, 810);
  // The titles name four-plane groups as given; the first eleven hold the fractions L0-L4, T0-T5.
  const char* names[15] = {"fe03",   "fe47",   "fe811",  "fe1215", "fe1619", "fe2023", "fe2427", "fe2831",
                           "fe3235", "fe3639", "fe4043", "fe4447", "fe4851", "fe5255", "fe5659"};
  for (int k = 0; k < 15; ++k)
    fe[k] = tfs->make<TH1D>(names[k], Form(";E Frac Layers %d-%d", 4 * k, 4 * k + 3), 50, 0, 1);
  fetot = tfs->make<TH1D>("fetot", ";Total E all Layers", 50, 0, 5);
  fttot = tfs->make<TH1D>("fttot", ";Total E all Trans cells", 50, 0, 5);
  flchisq = tfs->make<TH1D>("flchisq", ";Log Long Chi-squared Distribution", 100, 0, 10);
  flchisqd = tfs->make<TH1D>("flchisqd", ";Log Diagonal Long Chi-squared Distribution", 100, 0, 10);
  ftchisq = tfs->make<TH1D>("ftchisq", ";Log Trans Chi-squared Distribution", 100, 0, 10);
  ftchisqd = tfs->make<TH1D>("ftchisqd", ";Log Diagonal Trans Chi-squared Distribution", 100, 0, 10);
  ntest = 0;
}

void MakeHM::analyze(const art::Event& evt) {
  mf::LogInfo("MakeHM") << "analyze() " << " New Event\n";
  ++ntest;
  const auto hits = evt.getValidHandle<std::vector<cheat::SimHit>>(fSimHitListLabel);
  std::vector<int> planes, cells;
  std::vector<double> energies;
  for (const auto& h : *hits) {
    planes.push_back(h.Plane());
    cells.push_back(h.Cell());
    energies.push_back(h.TotE());
  }
  const BuildingSums s = SumBuildingHits(planes, cells, energies);
  // A deposit without energy, or without energy in planes 12-19, has no fractions: left out of
  // the sums, scores and histograms, and counted for the end of the job.
  if (s.etot == 0 || s.ttot == 0) {
    ++fSkipped;
    --ntest;
    return;
  }
  for (int k = 0; k < 5; ++k) fe[k]->Fill(s.S[k] / s.etot);
  for (int k = 0; k < 6; ++k) fe[5 + k]->Fill(s.U[k] / s.ttot);
  for (int k = 0; k < 4; ++k) fe[11 + k]->Fill(s.groups[k] / s.etot);
  fetot->Fill(s.etot);
  fttot->Fill(s.ttot);
  double L[6], T[7];
  for (int k = 0; k < 5; ++k) L[k] = s.S[k] / s.etot;
  L[5] = s.etot;
  for (int k = 0; k < 6; ++k) T[k] = s.U[k] / s.ttot;
  T[6] = s.ttot;
  std::cout << " Long E fractions \n";
  for (double v : L) std::cout << "  " << v;
  std::cout << "\n Trans E fractions \n";
  for (double v : T) std::cout << "  " << v;
  std::cout << "\n";
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) prod[i][j] += (L[j] - kBuildLongMeans[j]) * (L[i] - kBuildLongMeans[i]);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) tran[i][j] += (T[j] - kBuildTransMeans[j]) * (T[i] - kBuildTransMeans[i]);

  double dmij[36], tmij[49];
  std::cout << " Matrix Mij after " << ntest << " events\n";
  for (int i = 0; i < 6; ++i) {
    std::cout << "Row " << i;
    for (int j = 0; j < 6; ++j) std::cout << "  " << (dmij[6 * i + j] = prod[i][j] / ntest);
    std::cout << "\n";
  }
  std::cout << " Matrix Trij after " << ntest << " events\n";
  for (int i = 0; i < 7; ++i) {
    std::cout << "Row " << i;
    for (int j = 0; j < 7; ++j) std::cout << "  " << (tmij[7 * i + j] = tran[i][j] / ntest);
    std::cout << "\n";
  }
  TMatrixT<double> mL(6, 6, dmij), mT(7, 7, tmij);
  std::cout << "Made Longitudinal TMatrixD with dmij array \n";
  std::cout << "Made Transverse TMatrixD with tmij array \n";
  if (ntest > 998) {
    mL.Invert();
    mT.Invert();
    std::cout << "After Long Matrix Inversion \n";
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) std::cout << mL(i, j) << " ";
      std::cout << "\n";
    }
    std::cout << "After Trans Matrix Inversion \n";
    for (int i = 0; i < 7; ++i) {
      for (int j = 0; j < 7; ++j) std::cout << mT(i, j) << " ";
      std::cout << "\n";
    }
  }
  double chiL = 0, chiLd = 0, chiT = 0, chiTd = 0;
  for (int i = 0; i < 6; ++i) {
    chiLd += std::pow(L[i] - kBuildLongMeans[i], 2) * kBuildLongH[i][i];
    for (int j = 0; j < 6; ++j) chiL += (L[j] - kBuildLongMeans[j]) * kBuildLongH[i][j] * (L[i] - kBuildLongMeans[i]);
  }
  for (int i = 0; i < 7; ++i) {
    chiTd += std::pow(T[i] - kBuildTransMeans[i], 2) * kBuildTransH[i][i];
    for (int j = 0; j < 7; ++j)
      chiT += (T[j] - kBuildTransMeans[j]) * kBuildTransH[i][j] * (T[i] - kBuildTransMeans[i]);
  }
  std::cout << " Long Chi-squared of this shower = " << chiL << "\n"
            << " Diagonal Long Chi-squared of this shower = " << chiLd << "\n"
            << " Trans Chi-squared of this shower = " << chiT << "\n"
            << " Diagonal Trans Chi-squared of this shower = " << chiTd << std::endl;
  flchisq->Fill(std::log(chiL));
  flchisqd->Fill(std::log(chiLd));
  ftchisq->Fill(std::log(chiT));
  ftchisqd->Fill(std::log(chiTd));
}

void MakeHM::endJob() {
  if (fSkipped > 0)
    mf::LogWarning("MakeHM") << fSkipped << " events without energy, or without energy in planes 12-19, were left out";
}

}  // namespace hme

DEFINE_ART_MODULE(hme::MakeHM)
