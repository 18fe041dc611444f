// The identifier's training and validation sample: per slice with an rvp::RVP record and a
// favourite neutrino interaction, the fifteen inputs under their input names, "type" (1:
// electron-neutrino charged current with purity >= 0.5; 0: muon-neutrino charged current or
// neutral current), "weight" (1), "cls" (0 the signal, 1 muon-neutrino CC, 2 NC: the validation
// judges each background apart), "purity" and the record's two outputs "rvp" (Value()) and
// "rvp12". Other slices (cosmic, electron-neutrino of low purity, no truth) are not written.
#include <cstdlib>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecVarPID/RVP.h"
#include "RecVarPID/func/RvpVariables.h"
#include "RecoBase/Cluster.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace rvp {

class RvpTrainingTree : public art::EDAnalyzer {
public:
  explicit RvpTrainingTree(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fSlicerLabel(p.get<std::string>("SlicerLabel")), fRvpLabel(p.get<std::string>("RvpLabel"))
  {
  }

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fTree = tfs->make<TTree>("rvp", "identifier training sample");
    for (std::size_t i = 0; i < kRvpInputNames.size(); ++i)
      fTree->Branch(kRvpInputNames[i], &fValues[i], (std::string(kRvpInputNames[i]) + "/F").c_str());
    fTree->Branch("type", &fType, "type/I");
    fTree->Branch("weight", &fWeight, "weight/F");
    fTree->Branch("cls", &fClass, "cls/I");
    fTree->Branch("purity", &fPurity, "purity/F");
    fTree->Branch("rvp", &fRvp, "rvp/F");
    fTree->Branch("rvp12", &fRvp12, "rvp12/F");
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    if (!bt->HaveTruthInfo()) return;
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
    const art::FindManyP<RVP> fmRvp(slices, evt, fRvpLabel);
    if (!fmRvp.isValid()) return;
    art::PtrVector<rb::CellHit> allHits;
    for (const rb::Cluster& s : *slices)
      for (unsigned int k = 0; k < s.NCell(); ++k) allHits.push_back(s.Cell(k));
    for (std::size_t i = 0; i < slices->size(); ++i) {
      if (fmRvp.at(i).empty()) continue;
      const auto ints = bt->SliceToNeutrinoInteractions(art::Ptr<rb::Cluster>(slices, i), allHits, false);
      if (ints.empty() || !ints.front().neutrinoInt->NeutrinoSet()) continue;
      const simb::MCNeutrino& nu = ints.front().neutrinoInt->GetNeutrino();
      const int pdg = std::abs(nu.Nu().PdgCode());
      const bool cc = nu.CCNC() == 0;
      if (pdg == 12 && cc && ints.front().purity >= 0.5)
        fClass = 0;
      else if (cc && pdg == 14)
        fClass = 1;
      else if (!cc)
        fClass = 2;
      else
        continue;
      fType = fClass == 0 ? 1 : 0;
      fPurity = float(ints.front().purity);
      const RVP& r = *fmRvp.at(i).front();
      const float v[15] = {float(r.NCells()), r.RecoE(),       r.LongTr(),      r.LongTrFrac(),  r.MipFrac(),
                           r.MipHits(),       r.EPl20Frac(),   r.EFrac2PlWin(), r.EFrac6PlWin(), r.EFrac2SigRd(),
                           float(r.Prongs3D()), r.ProngEBal3D(), float(r.Prongs2D()), r.ProngEBal2D(), r.EIso3Sig()};
      for (int k = 0; k < 15; ++k) fValues[k] = v[k];
      fWeight = 1;
      fRvp = float(r.Value());
      fRvp12 = r.RVP12();
      fTree->Fill();
    }
  }

private:
  std::string fSlicerLabel, fRvpLabel;
  TTree* fTree = nullptr;
  float fValues[15] = {};
  int fType = 0, fClass = 0;
  float fWeight = 1, fPurity = 0, fRvp = 0, fRvp12 = 0;
};

}  // namespace rvp

DEFINE_ART_MODULE(rvp::RvpTrainingTree)
