// mcchk::CloseInTime: on simulated events, the mean time of every photon signal in the cell of
// each hit with simulated light, minus the hit's time, in a narrow and a wide window.
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "RecoBaseHit/CellHit.h"
#include "TH1D.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace mcchk {

class CloseInTime : public art::EDAnalyzer {
public:
  explicit CloseInTime(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginRun(const art::Run& run) override;
  void analyze(const art::Event& evt) override;

private:
  std::string fHitModuleLabel;
  TH1D *fTimeDiff = nullptr, *fTimeExtend = nullptr;
  onyxdaq::cnv::DetId fDetID = onyxdaq::cnv::kUNKNOWN_DET;
};

CloseInTime::CloseInTime(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }

void CloseInTime::reconfigure(const fhicl::ParameterSet& p) { fHitModuleLabel = p.get<std::string>("HitModuleLabel"); }

void CloseInTime::beginRun(const art::Run&)
{
  if (fTimeDiff) return;  // the first run's detector sets the binning for the job
  art::ServiceHandle<geo::Geometry> geom;
  fDetID = geom->DetId();
  art::ServiceHandle<art::TFileService> tfs;
  if (fDetID == onyxdaq::cnv::kROZI)
    fTimeDiff = tfs->make<TH1D>("TimeDiff", ";Photon Time - Hit TNS;Hits", 100, -800, 2000);
  else
    fTimeDiff = tfs->make<TH1D>("TimeDiff", ";Photon Time - Hit TNS;Hits", 100, -750, 750);
  fTimeExtend = tfs->make<TH1D>("TimeExtend", ";Photon Time - Hit TNS;Hits", 1000, -10000, 10000);
}

void CloseInTime::analyze(const art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  if (!bt->HaveTruthInfo()) {
    mf::LogWarning("CloseInTime") << "attempting to run MC truth check on "
                                  << "things without truth, bail";
    return;
  }
  const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fHitModuleLabel);
  const bool allTimings = fDetID == onyxdaq::cnv::kROZI;
  for (std::size_t i = 0; i < hits->size(); ++i) {
    const art::Ptr<rb::CellHit> hit(hits, i);
    if (bt->IsNoise(hit)) continue;
    if (!hit->GoodTiming() && !allTimings) continue;
    for (const sim::PhotonSignal& sig : bt->CellToPhotonSignal(hit->Plane(), hit->Cell())) {
      const double dt = sig.TimeMean() - hit->TNS();
      fTimeDiff->Fill(dt);
      fTimeExtend->Fill(dt);
    }
  }
}

}  // namespace mcchk

DEFINE_ART_MODULE(mcchk::CloseInTime)
