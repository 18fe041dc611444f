// Training sample of the electron identification's event network (NueSel's mlp_evt): per slice
// with an electron-identification record, the record's leading-shower values in the network's
// input order (egLLL, egLLT, epi0LLL, epi0LLT, epLLL, epLLT, enLLL, enLLT, epiLLL, epiLLT,
// pi0mass, vtxgev) and "type": 1 for an electron-neutrino CC slice, 0 for muon-neutrino CC and
// NC slices; other slices, and records without a shower (network output −5), are not written.
// Tree "trainTree_evt" in "OutputFile" (float branches, "type" int).
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoQWShower/EID.h"
#include "RecoQWShower/ShowerTruth.h"
#include "TFile.h"
#include "TTree.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace qwshower {

class EIDAnnSampleWriter : public art::EDAnalyzer {
public:
  explicit EIDAnnSampleWriter(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fEIDLabel(p.get<std::string>("EIDLabel", "nuesel")),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fOutputFile(util::EnvExpansion(p.get<std::string>("OutputFile")))
  {
  }

  void beginJob() override
  {
    fFile = std::make_unique<TFile>(fOutputFile.c_str(), "RECREATE");
    if (fFile->IsZombie() || !fFile->IsOpen())
      throw cet::exception("FileNotOpen") << "EIDAnnSampleWriter: cannot write " << fOutputFile << "\n";
    fTree = new TTree("trainTree_evt", "m_trainTree_evt");
    fTree->SetDirectory(fFile.get());
    const char* names[12] = {"egLLL", "egLLT", "epi0LLL", "epi0LLT", "epLLL", "epLLT",
                             "enLLL", "enLLT", "epiLLL",  "epiLLT",  "pi0mass", "vtxgev"};
    for (int i = 0; i < 12; ++i) fTree->Branch(names[i], &fValues[i], (std::string(names[i]) + "/F").c_str());
    fTree->Branch("type", &fType, "type/I");
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    if (!bt->HaveTruthInfo()) return;
    const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    const art::FindManyP<EID> eidsOf(slices, evt, art::InputTag(fEIDLabel));
    if (!eidsOf.isValid()) return;
    for (std::size_t s = 0; s < slices->size(); ++s) {
      const auto& eids = eidsOf.at(s);
      if ((*slices)[s].IsNoise() || eids.empty() || eids.front()->ANN() == -5) continue;
      const simb::MCTruth* truth = nullptr;
      const int type = SliceTrainingClass(*bt, (*slices)[s], truth);
      if (type < 0) continue;
      const EID& e = *eids.front();
      const double in[12] = {e.EGLLL(), e.EGLLT(), e.EPi0LLL(), e.EPi0LLT(), e.EPLLL(),   e.EPLLT(),
                             e.ENLLL(), e.ENLLT(), e.EPiLLL(),  e.EPiLLT(),  e.Pi0Mass(), e.VtxGeV()};
      for (int i = 0; i < 12; ++i) fValues[i] = static_cast<float>(in[i]);
      fType = type;
      fTree->Fill();
      ++fNWritten[type];
    }
  }

  void endJob() override
  {
    fFile->cd();
    fTree->Write();
    fFile->Close();
    std::cout << "EIDAnnSampleWriter: " << fNWritten[1] << " signal and " << fNWritten[0] << " background slices in "
              << fOutputFile << std::endl;
  }

private:
  std::string fEIDLabel, fSliceLabel, fOutputFile;
  std::unique_ptr<TFile> fFile;
  TTree* fTree = nullptr;  // owned by fFile
  float fValues[12] = {};
  int fType = 0;
  long fNWritten[2] = {};
};

}  // namespace qwshower

DEFINE_ART_MODULE(qwshower::EIDAnnSampleWriter)
