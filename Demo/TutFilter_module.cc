// tut::TutFilter: the example filter. It passes a simulated event whose primary neutral pion
// decays into two photons.
#include <string>

#include "MCCheater/BackTracker.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace tut {

class TutFilter : public art::EDFilter {
public:
  explicit TutFilter(const fhicl::ParameterSet& p) { reconfigure(p); }
  void reconfigure(const fhicl::ParameterSet& p) { fGeantLabel = p.get<std::string>("GeantLabel"); }
  void beginJob() override {}
  bool filter(art::Event&) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    const sim::ParticleNavigator& nav = bt->ParticleNavigator();
    for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
      const sim::Particle* pi0 = nav.Primary(i);
      if (!pi0 || pi0->PdgCode() != 111 || pi0->NumberDaughters() != 2) continue;
      // An id the navigator lacks throws "track id is not in map", which ends the event.
      if (nav[pi0->Daughter(0)]->PdgCode() != 22) continue;
      if (nav[pi0->Daughter(1)]->PdgCode() == 22) return true;
    }
    return false;
  }

private:
  std::string fGeantLabel;
};

}  // namespace tut

DEFINE_ART_MODULE(tut::TutFilter)
