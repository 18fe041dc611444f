// Training samples of the quasi-elastic kNN classifiers: for every non-noise slice of the one- or
// two-track topology with a quasi-elastic record whose inputs were filled (whatever its score),
// the record's inputs and whether the slice is a true muon-neutrino charged-current quasi-elastic
// one (signal) or not, in "qe1Trk" and "qe2Trk".
#include <string>
#include <vector>

#include "QEEventFinder/QePId.h"
#include "QEEventFinder/func/QeTruth.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace qeef {

class QeTrainingTree : public art::EDAnalyzer {
public:
  explicit QeTrainingTree(const fhicl::ParameterSet& pset)
    : fSliceLabel(pset.get<std::string>("SliceLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fQePIdLabel(pset.get<std::string>("QePIDLabel"))
  {
  }

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    for (int n = 0; n < 2; ++n) {
      TTree*& t = fTree[n];
      t = tfs->make<TTree>(n == 0 ? "qe1Trk" : "qe2Trk", "quasi-elastic classifier inputs");
      t->Branch("offEK", &fOffEK, "offEK/F");
      t->Branch("ediff", &fEdiff, "ediff/F");
      t->Branch("ediffZ", &fEdiffZ, "ediffZ/F");
      t->Branch("dedx", &fDedx, "dedx/F");
      t->Branch("pid", &fPid, "pid/F");
      t->Branch("isSignal", &fIsSignal, "isSignal/I");
    }
  }

  void analyze(const art::Event& evt) override
  {
    if (!art::ServiceHandle<cheat::BackTracker>()->HaveTruthInfo()) return;
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    std::vector<art::Ptr<rb::Cluster>> slicePtrs;
    art::PtrVector<rb::CellHit> allHits;
    for (std::size_t i = 0; i < slices->size(); ++i) {
      slicePtrs.emplace_back(slices, i);
      for (const auto& h : (*slices)[i].AllCells()) allHits.push_back(h);
    }
    const art::FindManyP<QePId> fmQe(slicePtrs, evt, fQePIdLabel);
    for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
      if (slicePtrs[s]->IsNoise() || fmQe.at(s).size() != 1) continue;
      const QePId& rec = *fmQe.at(s).front();
      // Ntrk 1 or 2 with a value other than -1: the inputs were computed.
      if ((rec.Ntrk() != 1 && rec.Ntrk() != 2) || rec.Value() == -1) continue;
      fOffEK = static_cast<float>(rec.OffTrkE());
      fEdiff = static_cast<float>(rec.Ediff());
      fEdiffZ = static_cast<float>(rec.EdiffZ());
      fDedx = static_cast<float>(rec.Dedx());
      fPid = static_cast<float>(rec.Value());
      fIsSignal = IsTrueQE(slicePtrs[s], allHits) ? 1 : 0;
      fTree[rec.Ntrk() - 1]->Fill();
    }
  }

private:
  std::string fSliceLabel, fTrackLabel, fQePIdLabel;
  TTree* fTree[2] = {nullptr, nullptr};
  float fOffEK = 0, fEdiff = 0, fEdiffZ = 0, fDedx = 0, fPid = 0;
  int fIsSignal = 0;
};

}  // namespace qeef

DEFINE_ART_MODULE(qeef::QeTrainingTree)
