// Physics figures of the shower builder against truth. Every record is matched through the
// back-tracker to the primary particle holding the largest share of its energy (at least
// "MinPurity"); each primary's highest-energy record stands for it. Printed between banners at
// the end of the job: the energy scale and resolution of electrons per true-energy bin (mean and
// RMS/mean of E/E_true, Gaussian-core σ), NueEnergy/E_nu of electron-neutrino CC QE interactions,
// the median Pi0Mgg of neutral pions with two showers, the IsMuon rate of muons and of electrons,
// and the best-electron minus photon longitudinal log-likelihood of electrons and of photons.
// Then the energy targets by the shared 2σ rule (Utilities/func/EnergyTargets.h): electrons of
// 1-3 GeV (single particles), median E/E_true within +-3 % and RMS/mean at most 12 %;
// electron-neutrino CC interactions, median NueEnergy/E_nu within +-5 % and 68 % half-width at
// most 15 %; their values also go to the tree "targets" (energy_targets combines job pieces). A
// sample with fewer than "MinTargetEntries" entries is not judged; with "JudgeTargets" a missed
// target (by more than twice its error) ends the job with an exception. A sample with single
// electrons (not from a neutrino) of 1-2 GeV also prints the shower-resolution target line: their
// RMS/mean of E/E_true with its bootstrap error against at most 20 % (target::Judge;
// RecoQWShower/test/shower_validation.sh fails on a miss).
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoQWShower/QWShower.h"
#include "RecoQWShower/ShowerTruth.h"
#include "RecoQWShower/func/SampleFigures.h"
#include "RecoQWShower/func/ShowerClassify.h"
#include "Utilities/func/EnergyTargets.h"
#include "Utilities/func/ScaleFigures.h"
#include "Utilities/func/TargetCheck.h"
#include "cetlib_except/exception.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "TTree.h"
#include "fhiclcpp/ParameterSet.h"

namespace qwshower {

class ShowerValidation : public art::EDAnalyzer {
public:
  explicit ShowerValidation(const fhicl::ParameterSet& p)
      : art::EDAnalyzer(p),
        fShowerLabel(p.get<std::string>("ShowerLabel", "recoqwshower")),
        fMinPurity(p.get<double>("MinPurity", 0.5)),
        fVerbose(p.get<bool>("Verbose", false)),
        fJudge(p.get<bool>("JudgeTargets", false)),
        fMinTargetEntries(p.get<unsigned>("MinTargetEntries", 20))
  {
    art::ServiceHandle<art::TFileService> tfs;
    fTargets = tfs->make<TTree>("targets", "energy-target samples");
    fTargets->Branch("sample", &fSample, "sample/I");
    fTargets->Branch("ratio", &fRatio, "ratio/D");
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    const auto showers = evt.getValidHandle<std::vector<QWShower>>(fShowerLabel);
    fNRecords += showers->size();
    if (!bt->HaveTruthInfo()) return;
    // Per primary: its records.
    std::map<const sim::Particle*, std::vector<const QWShower*>> byPrimary;
    for (const QWShower& rec : *showers) {
      const ShowerMatch m = MatchShower(*bt, rec);
      if (!m.primary || m.purity < fMinPurity) continue;
      ++fNMatched;
      byPrimary[m.primary].push_back(&rec);
    }
    for (const auto& [p, recs] : byPrimary) {
      const QWShower* lead = recs.front();
      for (const QWShower* r : recs)
        if (r->Energy() > lead->Energy()) lead = r;
      const int pdg = std::abs(p->PdgCode());
      if (fVerbose) {
        double trueDeposit = 0, sumEnergy = 0;
        for (const QWShower* r : recs) sumEnergy += r->Energy();
        for (const cheat::TrackIDE& ide : bt->HitsToTrackIDE(lead->AllCells())) trueDeposit += ide.energy;
        std::printf("ShowerValidation: event %u PDG %d E %.3f: %zu records (energy sum %.3f), leading energy %.3f "
                    "deposit %.3f (true in its cells %.3f) cells %u length %.1f IsMuon %d "
                    "(best electron minus muon LLL %.3f LLT %.3f)\n",
                    evt.event(), p->PdgCode(), p->E(), recs.size(), sumEnergy, lead->Energy(), lead->DepositEnergy(),
                    trueDeposit, lead->NCell(), lead->TotalLength(), int(lead->IsMuon()),
                    lead->DedxLongLL(BestElectron(*lead)) - lead->DedxLongLL(2),
                    lead->DedxTransLL(BestElectron(*lead)) - lead->DedxTransLL(2));
      }
      const double llSep = lead->DedxLongLL(BestElectron(*lead)) - lead->DedxLongLL(1);
      if (pdg == 11) {
        const double e = p->E();
        const int bin = e >= 0.5 && e < 1 ? 0 : e >= 1 && e < 2 ? 1 : e >= 2 && e <= 4 ? 2 : -1;
        if (bin >= 0) fElectronRatio[bin].push_back(lead->Energy() / e);
        const simb::MCTruth* truth = TruthOf(*bt, *p);
        const bool beam = truth && truth->NeutrinoSet();
        if (!beam && e >= 1 && e <= 3) Keep(1, lead->Energy() / e, fElectron13);
        if (!beam && bin == 1) fSingleElectron12.push_back(lead->Energy() / e);
        if (beam && truth->GetNeutrino().CCNC() == simb::kCC && truth->GetNeutrino().Nu().E() > 0)
          Keep(2, lead->NueEnergy() / truth->GetNeutrino().Nu().E(), fNueCC);
        fElectronMuon.push_back(lead->IsMuon());
        fElectronLL.push_back(llSep);
        if (beam && truth->GetNeutrino().CCNC() == simb::kCC &&
            truth->GetNeutrino().Mode() == simb::kQE && truth->GetNeutrino().Nu().E() > 0)
          fNueQE.push_back(lead->NueEnergy() / truth->GetNeutrino().Nu().E());
      } else if (pdg == 13) {
        fMuonMuon.push_back(lead->IsMuon());
      } else if (pdg == 22) {
        fPhotonLL.push_back(llSep);
      } else if (pdg == 111 && recs.size() == 2) {
        fPi0Mass.push_back(lead->Pi0Mgg());
      }
    }
  }

  void endJob() override
  {
    static const char* kBins[3] = {"0.5-1", "1-2", "2-4"};
    std::printf("==== shower validation ====\n");
    std::printf("records %zu, matched to a primary (purity >= %.2f) %zu\n", fNRecords, fMinPurity, fNMatched);
    for (int b = 0; b < 3; ++b) {
      const SampleFigures f = Summarise(fElectronRatio[b]);
      std::printf("electrons %s GeV: n %zu  E/Etrue mean %.3f  RMS/mean %.3f  core sigma %.3f\n", kBins[b], f.n, f.mean,
                  f.rmsOverMean, f.coreSigma);
    }
    const SampleFigures qe = Summarise(fNueQE);
    std::printf("nue CC QE: n %zu  NueEnergy/Enu mean %.3f  RMS/mean %.3f  core sigma %.3f\n", qe.n, qe.mean,
                qe.rmsOverMean, qe.coreSigma);
    const SampleFigures pi0 = Summarise(fPi0Mass);
    std::printf("neutral pions with two showers: n %zu  median Pi0Mgg %.3f GeV\n", pi0.n, pi0.median);
    std::printf("IsMuon rate: muons %.3f (n %zu)  electrons %.3f (n %zu)\n", Rate(fMuonMuon), fMuonMuon.size(),
                Rate(fElectronMuon), fElectronMuon.size());
    const SampleFigures le = Summarise(fElectronLL), lg = Summarise(fPhotonLL);
    std::printf("best-electron minus photon LLL: electrons mean %.3f (n %zu)  photons mean %.3f (n %zu)  separation %.3f\n",
                le.mean, le.n, lg.mean, lg.n, le.mean - lg.mean);
    std::printf("==== end of shower validation ====\n");
    if (!fSingleElectron12.empty()) {
      const util::ScaleFigures r = util::MeasureScale(fSingleElectron12);
      const double error = r.n >= 2 ? r.rmsOverMeanError : std::nan("");
      char name[96];
      std::snprintf(name, sizeof name, "shower resolution target: electrons 1-2 GeV E/Etrue RMS/mean (n %zu)", r.n);
      std::printf("%s\n", target::Judge(name, r.rmsOverMean, error, "<=", kResolutionTarget).line.c_str());
    }
    bool ok = util::PrintEnergyTarget(1, fElectron13, fMinTargetEntries);
    ok = util::PrintEnergyTarget(2, fNueCC, fMinTargetEntries) && ok;
    const bool missed = !ok;
    std::fflush(stdout);
    if (fJudge && missed)
      throw cet::exception("ShowerValidation") << "an energy target is missed by more than twice its error "
                                                  "(the \"energy target\" lines above)\n";
  }

private:
  static constexpr double kResolutionTarget = 0.20;  ///< docs/validation.md
  void Keep(int sample, double ratio, std::vector<double>& into)
  {
    into.push_back(ratio);
    fSample = sample, fRatio = ratio;
    fTargets->Fill();
  }
  static double Rate(const std::vector<bool>& v)
  {
    std::size_t k = 0;
    for (bool b : v) k += b;
    return v.empty() ? 0.0 : double(k) / v.size();
  }

  std::string fShowerLabel;
  double fMinPurity;
  bool fVerbose;  ///< one line per matched primary
  bool fJudge;
  unsigned fMinTargetEntries;
  TTree* fTargets = nullptr;
  int fSample = 0;
  double fRatio = 0;
  std::size_t fNRecords = 0, fNMatched = 0;
  std::vector<double> fElectronRatio[3], fElectron13, fSingleElectron12, fNueCC, fNueQE, fPi0Mass, fElectronLL, fPhotonLL;
  std::vector<bool> fElectronMuon, fMuonMuon;
};

}  // namespace qwshower

DEFINE_ART_MODULE(qwshower::ShowerValidation)
