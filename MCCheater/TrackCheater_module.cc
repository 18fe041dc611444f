// cheat::TrackCheater: one rb::Track per cheated-cluster group of a particle that is not an EM
// shower, with the particle's start, initial direction and whole stored trajectory, associated
// with the hits of the group's clusters.
#include <memory>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "MCCheater/CheatedClusters.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace cheat {

class TrackCheater : public art::EDProducer {
public:
  explicit TrackCheater(const fhicl::ParameterSet& pset)
  {
    reconfigure(pset);
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::CellHit>>();
  }
  void reconfigure(const fhicl::ParameterSet& pset)
  {
    fCheatedClusterLabel = pset.get<std::string>("CheatedClusterLabel", "cluster");
    fG4ModuleLabel = pset.get<std::string>("G4ModuleLabel", "geantgen");
  }
  void produce(art::Event& evt) override;

private:
  std::string fCheatedClusterLabel;
  std::string fG4ModuleLabel;  ///< read, not used
};

void TrackCheater::produce(art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();

  const auto clusters = evt.getValidHandle<std::vector<rb::Cluster>>(fCheatedClusterLabel);
  std::vector<art::Ptr<rb::Cluster>> ptrs;
  for (std::size_t i = 0; i < clusters->size(); ++i) ptrs.emplace_back(clusters, i);

  auto tracks = std::make_unique<std::vector<rb::Track>>();
  auto assns = std::make_unique<art::Assns<rb::Track, rb::CellHit>>();
  for (const auto& [trackID, group] : GroupByTrackID(ptrs)) {
    const sim::Particle& p = *nav[trackID];  // throws "track id is not in map" for an unknown id
    if (IsShowerPDG(p.PdgCode())) continue;
    LOG_DEBUG("TrackCheater") << "prong of " << trackID << " is a track with pdg code " << p.PdgCode();

    const TVector3 start(p.Vx(0), p.Vy(0), p.Vz(0));
    tracks->emplace_back(GroupHits(group), start, InitialDirection(p, trackID, "TrackCheater"), trackID);
    rb::Track& track = tracks->back();
    for (unsigned int t = 1; t < p.NumberTrajectoryPoints(); ++t)
      track.AppendTrajectoryPoint(TVector3(p.Vx(t), p.Vy(t), p.Vz(t)));

    const art::FindManyP<rb::CellHit> fmh(group, evt, fCheatedClusterLabel);
    for (std::size_t c = 0; c < group.size(); ++c) util::CreateAssn(*this, evt, *tracks, fmh.at(c), *assns);
    LOG_DEBUG("TrackCheater") << "adding track: \n" << track << "\nto collection.";
  }
  evt.put(std::move(tracks));
  evt.put(std::move(assns));
}

}  // namespace cheat

DEFINE_ART_MODULE(cheat::TrackCheater)
