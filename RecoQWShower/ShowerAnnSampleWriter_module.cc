// Writes the training sample of the shower networks: per slice with shower records, the leading
// (highest-energy) record's network inputs under the input-tree names, computed by the function
// the builder's network evaluation uses, plus "type": 1 for a true electron-neutrino CC slice
// whose leading record is matched to the primary electron, 0 for muon-neutrino CC and for NC
// slices; other slices are not written. Tree "trainTree_shape" at the top of "OutputFile" (float
// branches, as the trainer reads them; "type" int).
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoQWShower/QWShower.h"
#include "RecoQWShower/ShowerTruth.h"
#include "RecoQWShower/func/ShowerClassify.h"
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

class ShowerAnnSampleWriter : public art::EDAnalyzer {
public:
  explicit ShowerAnnSampleWriter(const fhicl::ParameterSet& p)
      : art::EDAnalyzer(p),
        fShowerLabel(p.get<std::string>("ShowerLabel", "recoqwshower")),
        fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
        fMinPurity(p.get<double>("MinPurity", 0.5)),
        fOutputFile(util::EnvExpansion(p.get<std::string>("OutputFile")))
  {
  }

  void beginJob() override
  {
    fFile = std::make_unique<TFile>(fOutputFile.c_str(), "RECREATE");
    if (fFile->IsZombie() || !fFile->IsOpen())
      throw cet::exception("FileNotOpen") << "ShowerAnnSampleWriter: cannot write " << fOutputFile << "\n";
    fTree = new TTree("trainTree_shape", "m_trainTree_shape");
    fTree->SetDirectory(fFile.get());
    for (int i = 0; i < NetworkVariables::kN; ++i) {
      const std::string name = NetworkVariables::kNames[i];
      fTree->Branch(name.c_str(), &fValues[i], (name + "/F").c_str());
    }
    fTree->Branch("type", &fType, "type/I");
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    if (!bt->HaveTruthInfo()) return;
    const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    const art::FindManyP<QWShower> showersOf(slices, evt, fShowerLabel);
    for (std::size_t s = 0; s < slices->size(); ++s) {
      const auto& recs = showersOf.at(s);
      if ((*slices)[s].IsNoise() || recs.empty()) continue;
      const QWShower* lead = recs.front().get();
      for (const auto& r : recs)
        if (r->Energy() > lead->Energy()) lead = r.get();
      const int type = SliceType(*bt, (*slices)[s], *lead);
      if (type < 0) continue;
      const NetworkVariables v = ComputeNetworkVariables(*lead);
      for (int i = 0; i < NetworkVariables::kN; ++i) fValues[i] = static_cast<float>(v.values[i]);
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
    std::cout << "ShowerAnnSampleWriter: " << fNWritten[1] << " signal and " << fNWritten[0] << " background slices in "
              << fOutputFile << std::endl;
  }

private:
  /// 1, 0 or -1 (not written) as the header says.
  int SliceType(const cheat::BackTracker& bt, const rb::Cluster& slice, const QWShower& lead) const
  {
    const simb::MCTruth* truth = nullptr;
    const int type = SliceTrainingClass(bt, slice, truth);
    return type == 1 && !IsPrimaryElectron(bt, lead, truth, fMinPurity) ? -1 : type;
  }

  std::string fShowerLabel, fSliceLabel;
  double fMinPurity;
  std::string fOutputFile;
  std::unique_ptr<TFile> fFile;
  TTree* fTree = nullptr;  // owned by fFile
  float fValues[NetworkVariables::kN] = {};
  int fType = 0;
  long fNWritten[2] = {};
};

}  // namespace qwshower

DEFINE_ART_MODULE(qwshower::ShowerAnnSampleWriter)
