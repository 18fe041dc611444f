// Through-going cosmic tracks: copies the tracks of "cosmictrack" that leave the detector (the
// lower end within 20 cm of a face, no Michel electron at an end) into a new collection; on
// simulation it tallies the decision against the leading muon's true end and prints the
// efficiency table at the end of the job.
#include <iostream>
#include <memory>
#include <vector>

#include "Calibration/func/ResponseAlgs.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "MichelEFilter/MichelECluster.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class ThroughgoingSelection : public art::EDFilter {
public:
  explicit ThroughgoingSelection(const fhicl::ParameterSet& pset);
  bool filter(art::Event& evt) override;
  void beginJob() override {}
  void endJob() override;
  void reconfigure(const fhicl::ParameterSet&) {}

  bool IsUncontained(const rb::Track& track) const;
  bool IsTrulyUncontained(const rb::Track& track) const;

private:
  int fTable[2][2];  ///< [selected][truly uncontained]
};

ThroughgoingSelection::ThroughgoingSelection(const fhicl::ParameterSet& pset)
{
  produces<std::vector<rb::Track>>();
  reconfigure(pset);
  fTable[0][0] = fTable[0][1] = fTable[1][0] = fTable[1][1] = 0;
}

bool ThroughgoingSelection::filter(art::Event& evt)
{
  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>("cosmictrack");
  const art::FindManyP<me::MichelECluster> michels(tracks, evt, "michelefilter");
  auto out = std::make_unique<std::vector<rb::Track>>();
  for (std::size_t i = 0; i < tracks->size(); ++i) {
    if (!michels.at(i).empty()) continue;
    const rb::Track& track = (*tracks)[i];
    const bool thru = IsUncontained(track);
    if (thru) out->push_back(track);
    if (!evt.isRealData()) ++fTable[thru][IsTrulyUncontained(track)];
  }
  const bool pass = !out->empty();
  evt.put(std::move(out));
  return pass;
}

bool ThroughgoingSelection::IsUncontained(const rb::Track& track) const
{
  const art::ServiceHandle<geo::Geometry> geom;
  return IsUncontainedEnds(track.Start(), track.Stop(), geom->DetHalfWidth(), geom->DetHalfHeight(),
                           geom->DetLength());
}

bool ThroughgoingSelection::IsTrulyUncontained(const rb::Track& track) const
{
  const art::ServiceHandle<cheat::BackTracker> bt;
  const std::vector<const sim::Particle*> parts = bt->HitsToParticle(track.AllCells());
  if (parts.empty() || std::abs(parts.front()->PdgCode()) != 13) return false;
  const art::ServiceHandle<geo::Geometry> geom;
  const sim::Particle& mu = *parts.front();
  return std::abs(mu.EndX()) > geom->DetHalfWidth() || std::abs(mu.EndY()) > geom->DetHalfHeight() || mu.EndZ() < 0 ||
         mu.EndZ() > geom->DetLength();
}

void ThroughgoingSelection::endJob() { PrintThroughgoingTable(std::cout, fTable); }

}  // namespace calib

DEFINE_ART_MODULE(calib::ThroughgoingSelection)
