// cheat::TrackCheater: one rb::Track per cheated-cluster group of a particle that is not an EM
// shower, with the particle's start, initial direction and whole stored trajectory, associated
// with the hits of the group's clusters.
#include <string>
#include <vector>

#include "MCCheater/CheatedGroupProducer.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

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
  PutCheatedGroups<rb::Track>(*this, evt, fCheatedClusterLabel, {"TrackCheater", false, "a track", "track"},
                              [](rb::Track& track, const sim::Particle& p) {
                                for (unsigned int t = 1; t < p.NumberTrajectoryPoints(); ++t)
                                  track.AppendTrajectoryPoint(TVector3(p.Vx(t), p.Vy(t), p.Vz(t)));
                              });
}

}  // namespace cheat

DEFINE_ART_MODULE(cheat::TrackCheater)
