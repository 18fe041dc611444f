// Test support: every identifier record of the event as one entry of the tree "records" (its
// slice's cell count and energy, both classifier outputs), for the drift check of the study
// trees against the record's producer.
#include <string>
#include <vector>

#include "RecVarPID/RVP.h"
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
  explicit RvpRecordDump(const fhicl::ParameterSet& p) : art::EDAnalyzer(p), fLabel(p.get<std::string>("RvpLabel")) {}
  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fTree = tfs->make<TTree>("records", "identifier records");
    fTree->Branch("ncells", &fNCells, "ncells/I");
    fTree->Branch("recoE", &fRecoE, "recoE/F");
    fTree->Branch("rvp12", &fRvp12, "rvp12/F");
    fTree->Branch("value", &fValue, "value/F");
  }
  void analyze(const art::Event& evt) override
  {
    for (const rvp::RVP& r : *evt.getValidHandle<std::vector<rvp::RVP>>(fLabel)) {
      fNCells = int(r.NCells());
      fRecoE = r.RecoE();
      fRvp12 = r.RVP12();
      fValue = float(r.Value());
      fTree->Fill();
    }
  }

private:
  std::string fLabel;
  TTree* fTree = nullptr;
  int fNCells = 0;
  float fRecoE = 0, fRvp12 = 0, fValue = 0;
};

}  // namespace ncs

DEFINE_ART_MODULE(ncs::RvpRecordDump)
