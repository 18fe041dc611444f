// The event loop the track and prong cheaters share: the cheated clusters grouped by track id,
// one object per group whose particle is (or is not) an EM shower, with the particle's start and
// initial direction, associated with the hits of the group's clusters; both products put.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "MCCheater/CheatedClusters.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace cheat {

/// What one cheater makes: its message category, whether it takes the EM-shower groups, and the
/// words of its debug lines ("prong of N is <kind> ...", "adding <noun>: ...").
struct CheatedGroupKind {
  const char* category;
  bool showers;
  const char* kind;
  const char* noun;
};

/// Puts a std::vector<Reco> and its art::Assns<Reco, rb::CellHit>; `complete(reco, particle)`
/// adds what one kind needs beyond start and direction (e.g. the trajectory) before the hits are
/// associated.
template <class Reco, class Complete>
void PutCheatedGroups(const art::EDProducer& producer, art::Event& evt, const std::string& clusterLabel,
                      const CheatedGroupKind& what, Complete&& complete)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();

  const auto clusters = evt.getValidHandle<std::vector<rb::Cluster>>(clusterLabel);
  std::vector<art::Ptr<rb::Cluster>> ptrs;
  for (std::size_t i = 0; i < clusters->size(); ++i) ptrs.emplace_back(clusters, i);

  auto objects = std::make_unique<std::vector<Reco>>();
  auto assns = std::make_unique<art::Assns<Reco, rb::CellHit>>();
  for (const auto& [trackID, group] : GroupByTrackID(ptrs)) {
    const sim::Particle& p = *nav[trackID];  // throws "track id is not in map" for an unknown id
    if (IsShowerPDG(p.PdgCode()) != what.showers) continue;
    LOG_DEBUG(what.category) << "prong of " << trackID << " is " << what.kind << " with pdg code " << p.PdgCode();

    const TVector3 start(p.Vx(0), p.Vy(0), p.Vz(0));
    objects->emplace_back(GroupHits(group), start, InitialDirection(p, trackID, what.category), trackID);
    Reco& object = objects->back();
    complete(object, p);

    const art::FindManyP<rb::CellHit> fmh(group, evt, clusterLabel);
    for (std::size_t c = 0; c < group.size(); ++c) util::CreateAssn(producer, evt, *objects, fmh.at(c), *assns);
    LOG_DEBUG(what.category) << "adding " << what.noun << ": \n" << object << "\nto collection.";
  }
  evt.put(std::move(objects));
  evt.put(std::move(assns));
}

}  // namespace cheat
