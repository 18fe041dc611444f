// lem::PIDTrainingTree: the training (and validation) tree of the matching identification. One
// record per identified slice with a neutrino interaction: the six classifier inputs (both forms
// of the first), the identification value and forest output, the label, the oscillation weight and
// the truth; at the end of the job it prints the identification's figures (PIDFigures).
// Per event (tree "events"): the truth class of the event's first interaction and the value of its
// largest identified slice; at the end of the job the signal efficiency at a fixed rejection of the
// muon-neutrino charged-current and of the neutral-current events, judged against its target when
// "TargetEfficiency" is set.
// Signal: the slice's best interaction is charged-current electron neutrino from the muon-neutrino
// flux; its weight follows the library's oscillation rule (Library::SimpleSurvivalProb).
#include <array>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/PIDDetails.h"
#include "LEM/PIDVariables.h"
#include "LEM/func/Library.h"
#include "Utilities/func/TargetCheck.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace lem {

namespace {
// The truth as the library maker records it, for the oscillation weight; without a flux record
// the original flavour is the interaction's own.
EventSummary Truth(const simb::MCNeutrino& nu, const art::Ptr<simb::MCFlux>& flux) {
  EventSummary t;
  t.ccnc = nu.CCNC();
  t.pdg = nu.Nu().PdgCode();
  t.origPdg = flux.isNull() ? t.pdg : flux->fntype;
  t.y = nu.Y();
  t.trueEVis = nu.CCNC() == 0 ? nu.Nu().E() : nu.Nu().E() * nu.Y();
  return t;
}
}  // namespace

class PIDTrainingTree : public art::EDAnalyzer {
 public:
  explicit PIDTrainingTree(const fhicl::ParameterSet& pset)
      : EDAnalyzer(pset),
        fPIDLabel(pset.get<std::string>("PIDLabel")),
        fInputLabel(pset.get<std::string>("InputLabel")),
        fSliceLabel(pset.get<std::string>("SliceLabel")),
        fHitLabel(pset.get<std::string>("HitLabel")),
        fTruthLabel(pset.get<std::string>("MCTruthLabel", "generator")),
        fUseFitInput(pset.get<bool>("UseFitInput")),
        fMinAUC(pset.get<double>("MinAUC", -1)),
        fTargetEff(pset.get<double>("TargetEfficiency", -1)),
        fTargetRej(pset.get<double>("TargetRejection", 0.9)),
        fOutOfReach(pset.get<std::string>("TargetOutOfReach", "")) {
    if (!(fTargetRej > 0 && fTargetRej < 1))
      throw cet::exception("Configuration") << "PIDTrainingTree: \"TargetRejection\" " << fTargetRej
                                            << " is not between 0 and 1";
  }

  void beginJob() override {
    art::ServiceHandle<art::TFileService> tfs;
    fTree = tfs->make<TTree>("tree", "matching identification training records");
    // The six classifier inputs under the reader's names; pidFit and pidExp are both forms of
    // the first ("pidExtrap" is the one "UseFitInput" chose).
    const std::pair<const char*, double*> doubles[] = {
        {"pidExtrap", &fIn[0]}, {"yexp", &fIn[1]},       {"qfracexp", &fIn[2]}, {"ediff", &fIn[3]},
        {"calE", &fIn[4]},      {"enrichExp", &fIn[5]},  {"pidFit", &fPIDFit},  {"pidExp", &fPIDExp},
        {"value", &fValue},     {"decTree", &fDecTree},  {"myW", &fWeight},     {"trueEVis", &fTrueEVis},
        {"meanMatchEExp", &fMeanMatchEExp}, {"y", &fY}};
    for (const auto& [name, addr] : doubles) fTree->Branch(name, addr, (std::string(name) + "/D").c_str());
    for (size_t k = 0; k < kClassifiers.size(); ++k)
      fTree->Branch(kClassifiers[k].first, &fOut[k], (std::string(kClassifiers[k].first) + "/D").c_str());
    const std::pair<const char*, int*> ints[] = {
        {"isSig", &fIsSig}, {"isCC", &fIsCC}, {"pdg", &fPdg}, {"origPdg", &fOrigPdg}, {"mode", &fMode},
        {"run", &fRun},     {"subrun", &fSubRun}, {"event", &fEvent}};
    for (const auto& [name, addr] : ints) fTree->Branch(name, addr, (std::string(name) + "/I").c_str());
    fEvents = tfs->make<TTree>("events", "matching identification per event: its largest identified slice");
    fEvents->Branch("value", &fEvValue, "value/D");
    fEvents->Branch("myW", &fEvWeight, "myW/D");
    fEvents->Branch("trueEVis", &fEvTrueEVis, "trueEVis/D");
    for (const auto& [name, addr] : {std::pair<const char*, int*>{"kind", &fEvKind}, {"nSlices", &fEvSlices},
                                     {"nCells", &fEvCells}, {"run", &fRun}, {"subrun", &fSubRun}, {"event", &fEvent}})
      fEvents->Branch(name, addr, (std::string(name) + "/I").c_str());
  }

  void analyze(const art::Event& evt) override {
    auto pids = evt.getValidHandle<std::vector<PIDDetails>>(fPIDLabel);
    auto inputs = evt.getValidHandle<std::vector<LEMInput>>(fInputLabel);
    if (inputs->size() != pids->size())
      throw cet::exception("PIDTrainingTree") << "event " << evt.id() << ": " << inputs->size() << " inputs under \""
                                              << fInputLabel << "\" but " << pids->size() << " identifications under \""
                                              << fPIDLabel << "\"";
    const art::FindOneP<rb::Cluster> sliceOf(pids, evt, fPIDLabel);
    auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
    art::PtrVector<rb::CellHit> allHits;
    for (size_t i = 0; i < hits->size(); ++i) allHits.push_back(art::Ptr<rb::CellHit>(hits, i));
    art::ServiceHandle<cheat::BackTracker> bt;

    for (size_t i = 0; i < pids->size(); ++i) {
      const art::Ptr<rb::Cluster> slice = sliceOf.at(i);
      if (slice.isNull()) continue;
      const std::vector<cheat::NeutrinoEffPur> nus = bt->SliceToNeutrinoInteractions(slice, allHits, false);
      if (nus.empty()) {
        ++fNoTruth;
        continue;
      }
      const art::Ptr<simb::MCTruth> truth = nus[0].neutrinoInt;
      const simb::MCNeutrino& nu = truth->GetNeutrino();
      const art::FindOneP<simb::MCFlux> fluxOf(std::vector<art::Ptr<simb::MCTruth>>{truth}, evt, fTruthLabel);
      const art::Ptr<simb::MCFlux> flux = fluxOf.at(0);

      const EventSummary t = Truth(nu, flux);

      const PIDDetails& d = (*pids)[i];
      const std::array<double, 6> in = PIDCalculator::Inputs(d.vars, (*inputs)[i].totalGeV, fUseFitInput);
      std::copy(in.begin(), in.end(), fIn);
      fPIDFit = d.vars.fPIDFit;
      fPIDExp = d.vars.fPIDExp;
      fValue = d.Value();
      fDecTree = d.vars.fDecTreePID;
      fMeanMatchEExp = d.vars.fMeanMatchEExp;
      fIsSig = t.IsSig();
      fIsCC = t.ccnc == 0;
      fWeight = Library::SimpleSurvivalProb(t);
      fTrueEVis = t.trueEVis;
      fY = t.y;
      fPdg = t.pdg;
      fOrigPdg = t.origPdg;
      fMode = nu.Mode();
      fRun = int(evt.run());
      fSubRun = int(evt.subRun());
      fEvent = int(evt.event());
      for (size_t k = 0; k < kClassifiers.size(); ++k) {
        fOut[k] = d.vars.*kClassifiers[k].second;
        fOutRecords[k].push_back(PIDRecord{fOut[k], bool(fIsSig), fWeight, bool(fIsCC), -1, 0});
      }
      fTree->Fill();
      fRecords.push_back(PIDRecord{fValue, bool(fIsSig), fWeight, bool(fIsCC), fMeanMatchEExp, fTrueEVis});
    }
    EventRecord(evt, *pids, sliceOf);
  }

  void endJob() override {
    const PIDFigures f = ComputeFigures(fRecords);
    std::cout << FiguresText(f) << "  (" << fNoTruth << " slices without a neutrino interaction left out)"
              << std::endl;
    // Each classifier's own output over the same slices (-1 where it was not run; the value's
    // ROC area above is the forest's, flattening keeps the order).
    std::cout << "  ROC area of each classifier:";
    for (size_t k = 0; k < kClassifiers.size(); ++k)
      std::cout << " " << kClassifiers[k].first << " " << ComputeFigures(fOutRecords[k]).auc;
    std::cout << std::endl;
    JudgeEvents();
    if (fMinAUC >= 0 && !(f.auc > fMinAUC))
      throw cet::exception("PIDTrainingTree") << "ROC area " << f.auc << " is not above \"MinAUC\" " << fMinAUC;
  }

 private:
  // The classifiers' outputs, under the names of their files.
  static constexpr std::array<std::pair<const char*, double PIDExtraVars::*>, 9> kClassifiers{{
      {"BDTG", &PIDExtraVars::fTMVABDTG},
      {"BDT", &PIDExtraVars::fTMVABDT},
      {"BDTD", &PIDExtraVars::fTMVABDTD},
      {"BDTMitFisher", &PIDExtraVars::fTMVABDTMF},
      {"MLP", &PIDExtraVars::fTMVAMLP},
      {"BDTG_CC", &PIDExtraVars::fTMVABDTG_CC},
      {"MLP_CC", &PIDExtraVars::fTMVAMLP_CC},
      {"fann", &PIDExtraVars::fFannId},
      {"fann_enrich", &PIDExtraVars::fFannIdEnrich},
  }};
  double fOut[kClassifiers.size()] = {};
  std::vector<PIDRecord> fOutRecords[kClassifiers.size()];

  // Event classes of the per-event tree.
  enum Kind { kOther = 0, kSignal = 1, kNumuCC = 2, kNC = 3 };

  // The event's truth class (its first interaction) and the value of its largest identified slice
  // (-10 without one; -1 is the identification's own value of a slice without matches).
  void EventRecord(const art::Event& evt, const std::vector<PIDDetails>& pids,
                   const art::FindOneP<rb::Cluster>& sliceOf) {
    auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>(fTruthLabel);
    fEvKind = kOther;
    fEvWeight = 0;
    fEvTrueEVis = 0;
    if (!truths->empty() && (*truths)[0].NeutrinoSet()) {
      const simb::MCNeutrino& nu = (*truths)[0].GetNeutrino();
      const art::FindOneP<simb::MCFlux> fluxOf(truths, evt, fTruthLabel);
      const art::Ptr<simb::MCFlux> flux = fluxOf.at(0);
      const EventSummary t = Truth(nu, flux);
      fEvKind = t.IsSig() ? kSignal : t.ccnc == 1 ? kNC : std::abs(t.pdg) == 14 ? kNumuCC : kOther;
      fEvWeight = Library::SimpleSurvivalProb(t);
      fEvTrueEVis = t.trueEVis;
    }
    fEvValue = -10;
    fEvSlices = 0;
    fEvCells = 0;
    for (size_t i = 0; i < pids.size(); ++i) {
      const art::Ptr<rb::Cluster> slice = sliceOf.at(i);
      if (slice.isNull()) continue;
      ++fEvSlices;
      if (int(slice->NCell()) > fEvCells) {
        fEvCells = int(slice->NCell());
        fEvValue = pids[i].Value();
      }
    }
    fRun = int(evt.run());
    fSubRun = int(evt.subRun());
    fEvent = int(evt.event());
    fEvents->Fill();
    if (fEvKind != kOther) fEventValues[fEvKind].push_back(EventValue{fEvValue, fEvWeight});
  }

  // The signal efficiency at "TargetRejection" of each background, per event; judged against
  // "TargetEfficiency" when set (binomial error of the signal count). A miss by more than twice
  // the error stops the job, unless "TargetOutOfReach" states why the target is out of reach.
  void JudgeEvents() const {
    const std::vector<EventValue>& sig = fEventValues[kSignal];
    std::cout << "Matching identification per event (largest identified slice): " << sig.size() << " signal, "
              << fEventValues[kNumuCC].size() << " numu CC, " << fEventValues[kNC].size() << " NC events\n";
    std::vector<std::string> missed;
    for (const auto& [kind, name] : {std::pair{kNumuCC, "numu CC"}, std::pair{kNC, "NC"}}) {
      const target::RejectionCut r = target::EfficiencyAtRejection(Values(sig), Values(fEventValues[kind]), fTargetRej);
      const double err = target::EfficiencyError(double(r.signalPass), double(r.signalTotal));
      std::cout << "  at " << 100 * fTargetRej << " % rejection of " << name << " (value > " << r.cut
                << "): signal efficiency " << r.efficiency << " +- " << err << " (" << r.signalPass << " of "
                << r.signalTotal << "; oscillation-weighted " << WeightedEfficiency(sig, r.cut) << ")\n";
      if (fTargetEff < 0) continue;
      std::ostringstream label;
      label << "library matching: signal efficiency at " << 100 * fTargetRej << " % rejection of " << name;
      const target::Verdict v = target::Judge(label.str(), r.efficiency, err, ">=", fTargetEff);
      std::cout << v.line << "\n";
      if (v.failed) missed.push_back(v.line);
    }
    std::cout << std::flush;
    if (missed.empty()) return;
    if (!fOutOfReach.empty()) {
      std::cout << "  out of reach: " << fOutOfReach << std::endl;
      return;
    }
    cet::exception e("PIDTrainingTree");
    for (const std::string& m : missed) e << m << "\n";
    throw e;
  }

  std::string fPIDLabel, fInputLabel, fSliceLabel, fHitLabel, fTruthLabel;
  bool fUseFitInput;
  double fMinAUC, fTargetEff, fTargetRej;
  std::string fOutOfReach;
  TTree* fTree = nullptr;
  TTree* fEvents = nullptr;
  double fEvValue = -10, fEvWeight = 0, fEvTrueEVis = 0;
  int fEvKind = 0, fEvSlices = 0, fEvCells = 0;
  std::vector<EventValue> fEventValues[4];
  double fIn[6] = {};
  double fPIDFit = -1, fPIDExp = -1, fValue = -1, fDecTree = -1, fWeight = 0, fTrueEVis = 0, fMeanMatchEExp = -1,
         fY = 0;
  int fIsSig = 0, fIsCC = 0, fPdg = 0, fOrigPdg = 0, fMode = 0, fRun = 0, fSubRun = 0, fEvent = 0;
  std::vector<PIDRecord> fRecords;
  long fNoTruth = 0;
};

}  // namespace lem

DEFINE_ART_MODULE(lem::PIDTrainingTree)
