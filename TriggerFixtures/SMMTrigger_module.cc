// trigfix::SMMTrigger (test support): runs the slow-monopole searches on the time-sorted high-ADC
// hits and puts the kr decisions; an empty list when either search decided nothing (or the two
// disagree, which is reported).
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Monopole/SlowMonopoleTrigger.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace trigfix {

class SMMTrigger : public art::EDProducer {
public:
  /// Key "HitsInput" (default "smmhighadcfilter:HEHits").
  explicit SMMTrigger(const fhicl::ParameterSet& p) : fHits(p.get<std::string>("HitsInput", "smmhighadcfilter:HEHits"))
  {
    produces<std::vector<onyxddt::TriggerDecision>>();
  }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<onyxddt::HitList>(fHits);
    const mono::SlowMonopoleTrigger trigger(*hits);
    auto out = std::make_unique<std::vector<onyxddt::TriggerDecision>>();
    try {
      *out = trigger.trigger_decisions();
      trigger.essential_hits();
    }
    catch (const std::out_of_range&) {
      // one of the searches decided nothing
    }
    catch (const cet::exception& x) {
      std::cout << "KR: " << x.what();
    }
    e.put(std::move(out));
  }

private:
  art::InputTag fHits;
};

}  // namespace trigfix

DEFINE_ART_MODULE(trigfix::SMMTrigger)
