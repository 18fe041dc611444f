// mcchk::RockAna: two flat trees for neutrino interactions in the material around the detector:
// "Rock_MC", one entry per generated neutrino, and "Rock_Cheater", one entry per slice hit with
// simulated light (its true photo-electrons, mean light time and cell centre).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace mcchk {

class RockAna : public art::EDAnalyzer {
public:
  explicit RockAna(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endJob() override;

private:
  TTree *fMCTree = nullptr, *fCheatTree = nullptr;
  int nu_pdg = 0;
  float vx = 0, vy = 0, vz = 0, px = 0, py = 0, pz = 0, Enu = 0;
  float mcPE = 0, cx = 0, cy = 0, cz = 0, ct = 0;
  int cview = 0;
  std::string fClusterInput;
  long fFailedHits = 0;  // hits whose handling threw, reported at the end of the job
};

RockAna::RockAna(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }

void RockAna::reconfigure(const fhicl::ParameterSet& p) { fClusterInput = p.get<std::string>("ClusterInput"); }

void RockAna::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fMCTree = tfs->make<TTree>("Rock_MC", "Neutrino Info");
  fMCTree->Branch("pdg", &nu_pdg, "pdg/I", 32000);
  fMCTree->Branch("vx", &vx, "vx/F", 32000);
  fMCTree->Branch("vy", &vy, "vy/F", 32000);
  fMCTree->Branch("vz", &vz, "vz/F", 32000);
  fMCTree->Branch("px", &px, "px/F", 32000);
  fMCTree->Branch("py", &py, "py/F", 32000);
  fMCTree->Branch("pz", &pz, "pz/F", 32000);
  fMCTree->Branch("E", &Enu, "E/F", 32000);
  fCheatTree = tfs->make<TTree>("Rock_Cheater", "all hits");
  fCheatTree->Branch("PE", &mcPE, "PE/F", 32000);
  fCheatTree->Branch("x", &cx, "x/F", 32000);
  fCheatTree->Branch("y", &cy, "y/F", 32000);
  fCheatTree->Branch("z", &cz, "z/F", 32000);
  fCheatTree->Branch("t", &ct, "t/F", 32000);
  fCheatTree->Branch("view", &cview, "view/I", 32000);
}

void RockAna::analyze(const art::Event& evt)
{
  art::Handle<std::vector<simb::MCTruth>> truths;
  try {
    evt.getByLabel("generator", truths);
  } catch (...) {
    std::cout << "couldn't get the mcTruths" << std::endl;
    return;
  }
  for (const simb::MCTruth& truth : *truths) {
    const simb::MCParticle& nu = truth.GetNeutrino().Nu();
    nu_pdg = nu.PdgCode();
    vx = nu.Vx();
    vy = nu.Vy();
    vz = nu.Vz();
    px = nu.Px();
    py = nu.Py();
    pz = nu.Pz();
    Enu = nu.P();
    fMCTree->Fill();
  }

  art::Handle<std::vector<rb::Cluster>> slices;
  try {
    evt.getByLabel(fClusterInput, slices);
  } catch (...) {
    std::cout << "couldn't get slices" << std::endl;
    return;
  }
  art::ServiceHandle<cheat::BackTracker> bt;
  art::ServiceHandle<geo::Geometry> geom;
  for (const rb::Cluster& slice : *slices) {
    for (unsigned int h = 0; h < slice.NCell(); ++h) {
      try {
        const art::Ptr<rb::CellHit> hit = slice.Cell(h);
        cview = hit->View() == geo::kX ? 0 : 1;
        if (bt->IsNoise(hit)) continue;
        const geo::CellGeo* cell = geom->Plane(hit->Plane())->Cell(hit->Cell());
        if (!cell) {  // a cell the geometry lacks (a slice made with another geometry)
          ++fFailedHits;
          continue;
        }
        double centre[3];
        cell->GetCenter(centre);
        cx = centre[0];
        cy = centre[1];
        cz = centre[2];
        const std::vector<sim::PhotonSignal> signals = bt->HitToPhotonSignal(hit);
        mcPE = 0;
        float timeSum = 0;
        for (const sim::PhotonSignal& s : signals) {
          mcPE += s.NPhoton();
          timeSum += s.TimeMean();
        }
        ct = timeSum / signals.size();
        fCheatTree->Fill();
      } catch (const std::exception&) {
        ++fFailedHits;  // this hit is left out; the walk goes on
      }
    }
  }
}

void RockAna::endJob()
{
  if (fFailedHits > 0)
    mf::LogWarning("RockAna") << fFailedHits << " slice hit(s) could not be looked up and were left out of \"Rock_Cheater\"";
}

}  // namespace mcchk

DEFINE_ART_MODULE(mcchk::RockAna)
