// Test producer: cheated clusters in the form the track and prong cheaters read, under its own
// label: std::vector<rb::Cluster> whose ids carry a track id in their thousands, and
// art::Assns<rb::Cluster, rb::CellHit>.
//   Clusters: [[id, hit index, ...], ...]   explicit clusters of the hits of "HitLabel"; without it,
//   one cluster per (best particle, view) of the non-noise hits, id = track id x 1000 + k
//   (k 1 for the X view, 2 for the Y view), in ascending id.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace cheattest {

class CheatedClusterMaker : public art::EDProducer {
public:
  explicit CheatedClusterMaker(const fhicl::ParameterSet& pset)
    : fHitLabel(pset.get<std::string>("HitLabel", "calhit")),
      fClusters(pset.get<std::vector<std::vector<int>>>("Clusters", {}))
  {
    produces<std::vector<rb::Cluster>>();
    produces<art::Assns<rb::Cluster, rb::CellHit>>();
  }

  void produce(art::Event& evt) override
  {
    const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
    std::vector<std::pair<int, std::vector<art::Ptr<rb::CellHit>>>> groups;
    if (!fClusters.empty()) {
      for (const auto& c : fClusters) {
        groups.emplace_back(c.at(0), std::vector<art::Ptr<rb::CellHit>>());
        for (std::size_t i = 1; i < c.size(); ++i) groups.back().second.emplace_back(hits, c[i]);
      }
    }
    else {
      art::ServiceHandle<cheat::BackTracker> bt;
      std::map<int, std::vector<art::Ptr<rb::CellHit>>> byId;
      for (std::size_t i = 0; i < hits->size(); ++i) {
        const art::Ptr<rb::CellHit> h(hits, i);
        if (const sim::Particle* p = bt->HitToParticle(h, true))
          byId[p->TrackId() * 1000 + (h->View() == geo::kX ? 1 : 2)].push_back(h);
      }
      groups.assign(byId.begin(), byId.end());
    }

    auto clusters = std::make_unique<std::vector<rb::Cluster>>();
    auto assns = std::make_unique<art::Assns<rb::Cluster, rb::CellHit>>();
    for (const auto& [id, cells] : groups) {
      rb::Cluster c;
      c.SetID(id);
      for (const auto& h : cells) c.Add(h, 1);
      clusters->push_back(c);
      util::CreateAssn(*this, evt, *clusters, cells, *assns);
    }
    evt.put(std::move(clusters));
    evt.put(std::move(assns));
  }

private:
  std::string fHitLabel;
  std::vector<std::vector<int>> fClusters;
};

}  // namespace cheattest

DEFINE_ART_MODULE(cheattest::CheatedClusterMaker)
