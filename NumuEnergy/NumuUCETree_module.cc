// Training tree of the uncontained-energy regression: for every non-noise slice whose best
// interaction is a muon-neutrino CC one and that has a cosmic-rejection record ("cosrej"), the
// seven inputs exactly as GetUCE fills them and the true neutrino energy "trueE" (GeV). Branch
// names are the expressions with every other character than letters and digits made "_". For
// the scattering network's fit it also holds the record's four scattering estimates
// ("fscattext", "fscattsig", "fscattmax", "fscattsum") and the energy of the interaction's
// primary muon when it ends inside the detector ("trueMuonE", GeV; -1 otherwise).
#include <string>
#include <vector>
#include <cctype>

#include "CosRej/CosRejObj.h"
#include "Geometry/Geometry.h"
#include "Simulation/Particle.h"
#include "MCCheater/BackTracker.h"
#include "NumuEnergy/NumuEAlg.h"
#include "RecoBase/Cluster.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace numue {

class NumuUCETree : public art::EDAnalyzer {
public:
  explicit NumuUCETree(const fhicl::ParameterSet& pset) : fSlicerLabel(pset.get<std::string>("SlicerLabel")) {}

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fTree = tfs->make<TTree>("uceTree", "uncontained-energy regression inputs");
    for (int i = 0; i < 7; ++i) {
      std::string b;
      for (const char c : std::string(NumuEAlg::kUCEInputNames[i])) b += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      fTree->Branch(b.c_str(), &fVars[i], (b + "/F").c_str());
    }
    fTree->Branch("trueE", &fTrueE, "trueE/F");
    const char* scatt[4] = {"fscattext", "fscattsig", "fscattmax", "fscattsum"};
    for (int i = 0; i < 4; ++i) fTree->Branch(scatt[i], &fScatt[i], (std::string(scatt[i]) + "/F").c_str());
    fTree->Branch("trueMuonE", &fTrueMuonE, "trueMuonE/F");
  }

  void analyze(const art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
    std::vector<art::Ptr<rb::Cluster>> slicePtrs;
    art::PtrVector<rb::CellHit> allHits;
    for (std::size_t i = 0; i < slices->size(); ++i) {
      slicePtrs.emplace_back(slices, i);
      for (const auto& h : (*slices)[i].AllCells()) allHits.push_back(h);
    }
    const art::FindManyP<cosrej::CosRejObj> fmCosRej(slicePtrs, evt, "cosrej");
    art::ServiceHandle<cheat::BackTracker> bt;
    for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
      const rb::Cluster& slice = *slicePtrs[s];
      if (slice.IsNoise() || fmCosRej.at(s).empty()) continue;
      const auto nus = bt->SliceToNeutrinoInteractions(slice.AllCells(), allHits, false);
      if (nus.empty()) continue;
      const simb::MCNeutrino& nu = nus[0].neutrinoInt->GetNeutrino();
      if (nu.CCNC() != 0 || std::abs(nu.Nu().PdgCode()) != 14) continue;
      NumuEAlg::FillUCEInputs(*fmCosRej.at(s).at(0), static_cast<float>(slice.TotalGeV()),
                              static_cast<int>(slice.NCell()), fVars);
      fTrueE = static_cast<float>(nu.Nu().E());
      const cosrej::CosRejObj& rec = *fmCosRej.at(s).at(0);
      fScatt[0] = rec.FScattExt();
      fScatt[1] = rec.FScattSig();
      fScatt[2] = rec.FScattMax();
      fScatt[3] = rec.FScattSum();
      fTrueMuonE = -1;
      art::ServiceHandle<geo::Geometry> geom;
      for (const sim::Particle* p : bt->MCTruthToParticles(nus[0].neutrinoInt)) {
        if (std::abs(p->PdgCode()) != 13 || p->Mother() != 0) continue;
        const TLorentzVector& end = p->EndPosition();
        if (std::fabs(end.X()) < geom->DetHalfWidth() && std::fabs(end.Y()) < geom->DetHalfHeight() && end.Z() > 0 &&
            end.Z() < geom->DetLength())
          fTrueMuonE = static_cast<float>(p->E());
        break;
      }
      fTree->Fill();
    }
  }

private:
  std::string fSlicerLabel;
  TTree* fTree = nullptr;
  float fVars[7] = {};
  float fTrueE = 0;
  float fScatt[4] = {};
  float fTrueMuonE = -1;
};

}  // namespace numue

DEFINE_ART_MODULE(numue::NumuUCETree)
