// lem::PIDTrainingTree: the training (and validation) tree of the matching identification. One
// record per identified slice with a neutrino interaction: the six classifier inputs (both forms
// of the first), the identification value and forest output, the label, the oscillation weight and
// the truth; at the end of the job it prints the identification's figures (PIDFigures).
// Signal: the slice's best interaction is charged-current electron neutrino from the muon-neutrino
// flux; its weight follows the library's oscillation rule (Library::SimpleSurvivalProb).
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/PIDDetails.h"
#include "LEM/PIDVariables.h"
#include "LEM/func/Library.h"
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
        fMinAUC(pset.get<double>("MinAUC", -1)) {}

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
    const std::pair<const char*, int*> ints[] = {
        {"isSig", &fIsSig}, {"isCC", &fIsCC}, {"pdg", &fPdg}, {"origPdg", &fOrigPdg}, {"mode", &fMode},
        {"run", &fRun},     {"subrun", &fSubRun}, {"event", &fEvent}};
    for (const auto& [name, addr] : ints) fTree->Branch(name, addr, (std::string(name) + "/I").c_str());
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

      // The truth as the library maker records it, for the oscillation weight.
      EventSummary t;
      t.ccnc = nu.CCNC();
      t.pdg = nu.Nu().PdgCode();
      t.origPdg = flux.isNull() ? t.pdg : flux->fntype;
      t.y = nu.Y();
      t.trueEVis = nu.CCNC() == 0 ? nu.Nu().E() : nu.Nu().E() * nu.Y();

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
      fTree->Fill();
      fRecords.push_back(PIDRecord{fValue, bool(fIsSig), fWeight, bool(fIsCC), fMeanMatchEExp, fTrueEVis});
    }
  }

  void endJob() override {
    const PIDFigures f = ComputeFigures(fRecords);
    std::cout << FiguresText(f) << "  (" << fNoTruth << " slices without a neutrino interaction left out)"
              << std::endl;
    if (fMinAUC >= 0 && !(f.auc > fMinAUC))
      throw cet::exception("PIDTrainingTree") << "ROC area " << f.auc << " is not above \"MinAUC\" " << fMinAUC;
  }

 private:
  std::string fPIDLabel, fInputLabel, fSliceLabel, fHitLabel, fTruthLabel;
  bool fUseFitInput;
  double fMinAUC;
  TTree* fTree = nullptr;
  double fIn[6] = {};
  double fPIDFit = -1, fPIDExp = -1, fValue = -1, fDecTree = -1, fWeight = 0, fTrueEVis = 0, fMeanMatchEExp = -1,
         fY = 0;
  int fIsSig = 0, fIsCC = 0, fPdg = 0, fOrigPdg = 0, fMode = 0, fRun = 0, fSubRun = 0, fEvent = 0;
  std::vector<PIDRecord> fRecords;
  long fNoTruth = 0;
};

}  // namespace lem

DEFINE_ART_MODULE(lem::PIDTrainingTree)
