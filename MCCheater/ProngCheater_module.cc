// cheat::ProngCheater: one rb::Prong per cheated-cluster group of an EM-shower particle (electron,
// photon, neutral pion), with the particle's start and initial direction, associated with the hits
// of the group's clusters.
#include <memory>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "MCCheater/CheatedClusters.h"
#include "RecoBase/Prong.h"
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

class ProngCheater : public art::EDProducer {
public:
  explicit ProngCheater(const fhicl::ParameterSet& pset)
  {
    reconfigure(pset);
    produces<std::vector<rb::Prong>>();
    produces<art::Assns<rb::Prong, rb::CellHit>>();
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

void ProngCheater::produce(art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();

  const auto clusters = evt.getValidHandle<std::vector<rb::Cluster>>(fCheatedClusterLabel);
  std::vector<art::Ptr<rb::Cluster>> ptrs;
  for (std::size_t i = 0; i < clusters->size(); ++i) ptrs.emplace_back(clusters, i);

  auto prongs = std::make_unique<std::vector<rb::Prong>>();
  auto assns = std::make_unique<art::Assns<rb::Prong, rb::CellHit>>();
  for (const auto& [trackID, group] : GroupByTrackID(ptrs)) {
    const sim::Particle& p = *nav[trackID];  // throws "track id is not in map" for an unknown id
    if (!IsShowerPDG(p.PdgCode())) continue;
    LOG_DEBUG("ProngCheater") << "prong of " << trackID << " is a EM shower with pdg code " << p.PdgCode();

    const TVector3 start(p.Vx(0), p.Vy(0), p.Vz(0));
    prongs->emplace_back(GroupHits(group), start, InitialDirection(p, trackID, "ProngCheater"), trackID);
    const rb::Prong& prong = prongs->back();

    const art::FindManyP<rb::CellHit> fmh(group, evt, fCheatedClusterLabel);
    for (std::size_t c = 0; c < group.size(); ++c) util::CreateAssn(*this, evt, *prongs, fmh.at(c), *assns);
    LOG_DEBUG("ProngCheater") << "adding prong: \n" << prong << "\nto collection.";
  }
  evt.put(std::move(prongs));
  evt.put(std::move(assns));
}

}  // namespace cheat

DEFINE_ART_MODULE(cheat::ProngCheater)
