// Test support: every identifier record of the event as one entry of the tree "records" (its
// fifteen inputs under their input names and both classifier outputs), for the drift check of the study
// trees against the record's producer; and every generated interaction under "TruthLabel" (when
// set) as an entry of "interactions" (current, neutrino code, energy), for the physics figures.
#include <string>
#include <vector>

#include <algorithm>

#include "RecVarPID/RVP.h"
#include "RecVarPID/func/RvpVariables.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace ncs {

class RvpRecordDump : public art::EDAnalyzer {
public:
  explicit RvpRecordDump(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fLabel(p.get<std::string>("RvpLabel")), fTruthLabel(p.get<std::string>("TruthLabel", ""))
  {
  }
  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fTree = tfs->make<TTree>("records", "identifier records");
    fTree->Branch("ncells", &fNCells, "ncells/I");
    fTree->Branch("recoE", &fRecoE, "recoE/F");
    for (int k = 2; k < 15; ++k)
      fTree->Branch(rvp::kRvpInputNames[k], &fInputs[k], (std::string(rvp::kRvpInputNames[k]) + "/F").c_str());
    fTree->Branch("rvp12", &fRvp12, "rvp12/F");
    fTree->Branch("value", &fValue, "value/F");
    fNus = tfs->make<TTree>("interactions", "generated interactions");
    fNus->Branch("ccnc", &fCCNC, "ccnc/I");
    fNus->Branch("pdg", &fPDG, "pdg/I");
    fNus->Branch("E", &fE, "E/F");
  }
  void analyze(const art::Event& evt) override
  {
    for (const rvp::RVP& r : *evt.getValidHandle<std::vector<rvp::RVP>>(fLabel)) {
      fNCells = int(r.NCells());
      fRecoE = r.RecoE();
      const float in[15] = {0, 0, r.LongTr(), r.LongTrFrac(), r.MipFrac(), r.MipHits(), r.EPl20Frac(), r.EFrac2PlWin(),
                            r.EFrac6PlWin(), r.EFrac2SigRd(), float(r.Prongs3D()), r.ProngEBal3D(), float(r.Prongs2D()),
                            r.ProngEBal2D(), r.EIso3Sig()};
      std::copy(in, in + 15, fInputs);
      fRvp12 = r.RVP12();
      fValue = float(r.Value());
      fTree->Fill();
    }
    if (fTruthLabel.empty()) return;
    for (const simb::MCTruth& t : *evt.getValidHandle<std::vector<simb::MCTruth>>(fTruthLabel)) {
      if (!t.NeutrinoSet()) continue;
      fCCNC = t.GetNeutrino().CCNC();
      fPDG = t.GetNeutrino().Nu().PdgCode();
      fE = t.GetNeutrino().Nu().E(0);
      fNus->Fill();
    }
  }

private:
  std::string fLabel, fTruthLabel;
  TTree* fTree = nullptr;
  TTree* fNus = nullptr;
  int fCCNC = 0, fPDG = 0;
  float fE = 0;
  int fNCells = 0;
  float fRecoE = 0, fRvp12 = 0, fValue = 0;
  float fInputs[15] = {};
};

}  // namespace ncs

DEFINE_ART_MODULE(ncs::RvpRecordDump)
