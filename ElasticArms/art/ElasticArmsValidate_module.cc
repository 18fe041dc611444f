// Elastic-arms check: for every non-noise slice with exactly one vertex, the vertex coordinates
// and, on simulation, its distance from the true interaction point of the slice's mutual-best
// interaction (for a record without a neutrino: from where its first particle enters and leaves
// the detector). One "ElasticArmsValidate" tree entry per such slice.
#include <iostream>
#include <string>
#include <vector>

#include "ElasticArms/art/BoxCrossing.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "MCCheater/FaveIdsByEfficiency.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "TH1F.h"
#include "TTree.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace earms {

class ElasticArmsValidate : public art::EDAnalyzer {
public:
  explicit ElasticArmsValidate(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset) { reconfigure(pset); }

  void reconfigure(const fhicl::ParameterSet& p)
  {
    fSliceLabel = p.get<std::string>("SliceLabel");
    fCellHitLabel = p.get<std::string>("CellHitLabel");
    fVertexLabel = p.get<std::string>("VertexLabel");
    fCompMCNeutrino = p.get<int>("CompMCNeutrino");
  }

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fOutTree = tfs->make<TTree>("ElasticArmsValidate", "Elastic Arms Validation");
    fOutTree->Branch("run", &run, "run/I");
    fOutTree->Branch("subrun", &subrun, "subrun/I");
    fOutTree->Branch("event", &event, "event/I");
    for (auto [name, var] : {std::pair{"rVx", &rVx}, {"rVy", &rVy}, {"rVz", &rVz}, {"Vx", &Vx}, {"Vy", &Vy},
                             {"Vz", &Vz}, {"Ex", &Ex}, {"Ey", &Ey}, {"Ez", &Ez}, {"NuEff", &NuEff}, {"NuPur", &NuPur},
                             {"NuEVSl", &NuEVSl}, {"NuEVTot", &NuEVTot}})
      fOutTree->Branch(name, var, 32000, 99);
    fOutTree->Branch("NuPdg", &NuPdg, 32000, 99);
    fOutTree->Branch("ccnc", &ccnc, 32000, 99);
    fOutTree->Branch("mode", &mode, 32000, 99);
    fOutTree->Branch("NuE", &NuE, 32000, 99);
    fHistoRVX = tfs->make<TH1F>("fHistoRVX", "Reconstructed X vertex coordinate;x(cm)", 160, -800, 800);
    fHistoRVY = tfs->make<TH1F>("fHistoRVY", "Reconstructed Y vertex coordinate;y(cm)", 160, -800, 800);
    fHistoRVZ = tfs->make<TH1F>("fHistoRVZ", "Reconstructed Z vertex coordinate;z(cm)", 320, 0, 6400);
    fHistoDVX = tfs->make<TH1F>("fHistoDVX", "Vertex True X - Reco X;(cm)", 201, -100.5, 100.5);
    fHistoDVY = tfs->make<TH1F>("fHistoDVY", "Vertex True Y - Reco Y;(cm)", 201, -100.5, 100.5);
    fHistoDVZ = tfs->make<TH1F>("fHistoDVZ", "Vertex True Z - Reco Z;(cm)", 201, -100.5, 100.5);
    fHistoDVT = tfs->make<TH1F>("fHistoDVT", "Distance from Reco to True vertex;(cm)", 150, 0, 300);
    fHistoDEX = tfs->make<TH1F>("fHistoDEX", "Endpoint True X - Reco X;(cm)", 201, -100.5, 100.5);
    fHistoDEY = tfs->make<TH1F>("fHistoDEY", "Endpoint True Y - Reco Y;(cm)", 201, -100.5, 100.5);
    fHistoDEZ = tfs->make<TH1F>("fHistoDEZ", "Endpoint True Z - Reco Z;(cm)", 201, -100.5, 100.5);
    fHistoDET = tfs->make<TH1F>("fHistoDET", "Distance from Reco to Endpoint;(cm)", 150, 0, 300);
  }

  void ClearVectors()
  {
    NuE = NuEff = NuPur = NuEVSl = NuEVTot = -1;
    Vx = Vy = Vz = -999;
    // Reset too, so an entry never carries the exit point of an earlier slice.
    Ex = Ey = Ez = -999;
    NuPdg = 0;
    ccnc = mode = -1;
  }

  void analyze(const art::Event& evt) override
  {
    art::Handle<std::vector<rb::Cluster>> slices;
    if (!evt.getByLabel(fSliceLabel, slices)) {
      std::cout << "No slices found, skipping event" << std::endl;
      return;
    }
    run = static_cast<int>(evt.run());
    subrun = static_cast<int>(evt.subRun());
    event = static_cast<int>(evt.event());
    art::PtrVector<rb::Cluster> sliceList;
    for (std::size_t i = 0; i < slices->size(); ++i) sliceList.push_back(art::Ptr<rb::Cluster>(slices, i));
    evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitLabel);
    const art::FindManyP<rb::Vertex> fmv(slices, evt, fVertexLabel);

    std::vector<std::vector<cheat::NeutrinoEffPur>> table;
    std::vector<int> fave;
    const cheat::BackTracker* bt = nullptr;
    if (fCompMCNeutrino == 1) {
      bt = &*art::ServiceHandle<cheat::BackTracker>();
      const auto all = bt->allMCTruth();
      table = bt->SlicesToMCTruthsTable(sliceList);
      fave = cheat::getFaveIdsByEfficiency(all, table);
    }
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();

    for (std::size_t i = 0; i < slices->size(); ++i) {
      ClearVectors();
      if ((*slices)[i].IsNoise() || (fCompMCNeutrino == 1 && fave[i] == -1) || !fmv.isValid()) continue;
      const auto& vtxs = fmv.at(i);
      if (vtxs.size() != 1) continue;
      rVx = vtxs[0]->GetX();
      rVy = vtxs[0]->GetY();
      rVz = vtxs[0]->GetZ();
      fHistoRVX->Fill(rVx);
      fHistoRVY->Fill(rVy);
      fHistoRVZ->Fill(rVz);
      if (fCompMCNeutrino != 1) {
        fOutTree->Fill();
        continue;
      }
      const cheat::NeutrinoEffPur& e = table[i][fave[i]];
      NuEff = e.efficiency;
      NuPur = e.purity;
      NuEVSl = e.energySlice;
      NuEVTot = e.energyTotal;
      const simb::MCTruth& truth = *e.neutrinoInt;
      if (truth.NeutrinoSet()) {
        const simb::MCParticle& nu = truth.GetNeutrino().Nu();
        NuPdg = nu.PdgCode();
        ccnc = truth.GetNeutrino().CCNC();
        mode = truth.GetNeutrino().Mode();
        NuE = nu.E(0);
        Vx = nu.Vx(0);
        Vy = nu.Vy(0);
        Vz = nu.Vz(0);
        FillDiff(fHistoDVX, fHistoDVY, fHistoDVZ, fHistoDVT, Vx, Vy, Vz);
      }
      else {
        TVector3 entry(-5e9, -5e9, -5e9), exit = entry;
        const auto parts = bt->MCTruthToParticles(e.neutrinoInt);
        // No particle (or no trajectory point): treated as never entering.
        if (!parts.empty() && parts[0])
          BoxEntryExit(*parts[0], geom.DetHalfWidth(), geom.DetHalfHeight(), geom.DetLength(), entry, exit);
        Vx = entry.X();
        Vy = entry.Y();
        Vz = entry.Z();
        Ex = exit.X();
        Ey = exit.Y();
        Ez = exit.Z();
        FillDiff(fHistoDVX, fHistoDVY, fHistoDVZ, fHistoDVT, Vx, Vy, Vz);
        FillDiff(fHistoDEX, fHistoDEY, fHistoDEZ, fHistoDET, Ex, Ey, Ez);
      }
      fOutTree->Fill();
    }
  }

private:
  void FillDiff(TH1F* hx, TH1F* hy, TH1F* hz, TH1F* ht, float x, float y, float z) const
  {
    const float dx = x - rVx, dy = y - rVy, dz = z - rVz;
    hx->Fill(dx);
    hy->Fill(dy);
    hz->Fill(dz);
    ht->Fill(util::pythag(dx, dy, dz));
  }

  std::string fSliceLabel, fCellHitLabel, fVertexLabel;
  int fCompMCNeutrino = 0;
  TTree* fOutTree = nullptr;
  int run = 0, subrun = 0, event = 0;
  float rVx = 0, rVy = 0, rVz = 0;
  TH1F *fHistoRVX = nullptr, *fHistoRVY = nullptr, *fHistoRVZ = nullptr, *fHistoDVX = nullptr, *fHistoDVY = nullptr,
       *fHistoDVZ = nullptr, *fHistoDVT = nullptr, *fHistoDEX = nullptr, *fHistoDEY = nullptr, *fHistoDEZ = nullptr,
       *fHistoDET = nullptr;
  float Vx = -999, Vy = -999, Vz = -999, NuEff = -1, NuPur = -1, NuEVSl = -1, NuEVTot = -1;
  int NuPdg = 0, ccnc = -1, mode = -1;
  float NuE = -1, Ex = -999, Ey = -999, Ez = -999;
};

}  // namespace earms

DEFINE_ART_MODULE(earms::ElasticArmsValidate)
