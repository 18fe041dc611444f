// Test producer of recorded-data beam products for the summary producer's data-event job: a
// good-beam sumdata::SpillData in the events listed under "SpillEvents" (spill POT "SpillPOT" in
// units of 10^12), and per subrun a sumdata::POTSum ("SubRunPOT", units of 10^12) and a
// sumdata::CosmicExposure ("Livetime" seconds).
#include <memory>
#include <set>
#include <vector>

#include "SummaryData/CosmicExposure.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/SpillData.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/SubRun.h"
#include "fhiclcpp/ParameterSet.h"

namespace zevtest {

std::set<unsigned> SpillEventsOf(const fhicl::ParameterSet& p) {
  const auto events = p.get<std::vector<unsigned>>("SpillEvents");
  return {events.begin(), events.end()};
}

class BeamPlanter : public art::EDProducer {
 public:
  explicit BeamPlanter(const fhicl::ParameterSet& p)
      : art::EDProducer(p),
        fSpillEvents(SpillEventsOf(p)),
        fSpillPOT(p.get<double>("SpillPOT")),
        fSubRunPOT(p.get<double>("SubRunPOT")),
        fLivetime(p.get<double>("Livetime")) {
    produces<sumdata::SpillData>();
    produces<sumdata::POTSum, art::InSubRun>();
    produces<sumdata::CosmicExposure, art::InSubRun>();
  }

  void produce(art::Event& evt) override {
    if (!fSpillEvents.count(evt.event())) return;
    auto spill = std::make_unique<sumdata::SpillData>();
    spill->goodbeam = true;
    spill->spillpot = fSpillPOT;
    spill->spilltimesec = 1400000000 + evt.event();
    spill->spilltimensec = 999999999;
    spill->gpsspilltimesec = 1400000000 + evt.event();
    spill->gpsspilltimensec = 17;
    spill->deltaspilltimensec = -68719476741LL;  // needs 64 bits
    spill->hornI = -198.5;
    spill->posx = 0.25;
    spill->posy = -0.75;
    spill->widthx = 1.125;
    spill->widthy = 1.375;
    evt.put(std::move(spill));
  }

  void endSubRun(art::SubRun& sr) override {
    auto pot = std::make_unique<sumdata::POTSum>();
    pot->totgoodpot = pot->totpot = fSubRunPOT;
    sr.put(std::move(pot));
    auto exposure = std::make_unique<sumdata::CosmicExposure>();
    exposure->totlivetime = fLivetime;
    sr.put(std::move(exposure));
  }

 private:
  std::set<unsigned> fSpillEvents;
  double fSpillPOT, fSubRunPOT, fLivetime;
};

}  // namespace zevtest

DEFINE_ART_MODULE(zevtest::BeamPlanter)
