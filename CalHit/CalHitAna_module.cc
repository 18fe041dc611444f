// calhit::CalHitAna: the hit maker's output in two trees of the histogram file: one "fHitTree"
// entry per hit (raw and calibrated quantities) and, for simulated events, one "fEvtTree" entry
// per event with the number of noise hits and the ratio of photo-electrons to true energy.
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBaseHit/CellHit.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace calhit {

class CalHitAna : public art::EDAnalyzer {
public:
  explicit CalHitAna(const fhicl::ParameterSet& pset) { reconfigure(pset); }
  void reconfigure(const fhicl::ParameterSet& pset) { fCellHitLabel = pset.get<std::string>("CellHitLabel"); }
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  TTree* fHitTree = nullptr;
  TTree* fEvtTree = nullptr;
  float fPe = 0;
  int fAdc = 0;
  int fTdc = 0;
  float fTns = 0;
  unsigned int fPlane = 0;
  unsigned int fCell = 0;
  int fNoise = 0;
  float fPePerTrueE = 0;
  std::string fCellHitLabel;
};

void CalHitAna::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fHitTree = tfs->make<TTree>("fHitTree", "fHitTree");
  fEvtTree = tfs->make<TTree>("fEvtTree", "fEvtTree");
  fHitTree->Branch("Pe", &fPe, 32000, 99);
  fHitTree->Branch("Adc", &fAdc, 32000, 99);
  fHitTree->Branch("Tdc", &fTdc, 32000, 99);
  fHitTree->Branch("Tns", &fTns, 32000, 99);
  fHitTree->Branch("Plane", &fPlane, 32000, 99);
  fHitTree->Branch("Cell", &fCell, 32000, 99);
  fEvtTree->Branch("Noise", &fNoise, 32000, 99);
  fEvtTree->Branch("PePerTrueE", &fPePerTrueE, 32000, 99);
}

void CalHitAna::analyze(const art::Event& evt)
{
  const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitLabel);
  fPe = fTns = fPePerTrueE = -5;
  fAdc = fTdc = fNoise = -5;
  fPlane = fCell = static_cast<unsigned int>(-5);

  for (const rb::CellHit& h : *hits) {
    fPlane = h.Plane();
    fCell = h.Cell();
    fPe = h.PE();
    fAdc = h.ADC();
    fTdc = h.NTDC() > 0 ? h.TDC() : 0;
    fTns = h.TNS();
    fHitTree->Fill();
  }

  art::ServiceHandle<cheat::BackTracker> bt;
  if (!bt->HaveTruthInfo()) return;

  fNoise = 0;
  fPePerTrueE = 0;
  float trueE = 0, pe = 0;
  for (std::size_t i = 0; i < hits->size(); ++i) {
    const art::Ptr<rb::CellHit> hit(hits, i);
    if (bt->IsNoise(hit)) ++fNoise;
    for (const sim::FLSHit& fls : bt->HitToFLSHit(hit)) trueE += fls.GetEdep();
    pe += hit->PE();
  }
  if (trueE != 0) fPePerTrueE = pe / trueE;
  fEvtTree->Fill();
}

}  // namespace calhit

DEFINE_ART_MODULE(calhit::CalHitAna)
