// cheat::ProngCheater: one rb::Prong per cheated-cluster group of an EM-shower particle (electron,
// photon, neutral pion), with the particle's start and initial direction, associated with the hits
// of the group's clusters.
#include <string>
#include <vector>

#include "MCCheater/CheatedGroupProducer.h"
#include "RecoBase/Prong.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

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
  PutCheatedGroups<rb::Prong>(*this, evt, fCheatedClusterLabel, {"ProngCheater", true, "a EM shower", "prong"},
                              [](rb::Prong&, const sim::Particle&) {});
}

}  // namespace cheat

DEFINE_ART_MODULE(cheat::ProngCheater)
