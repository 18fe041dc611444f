// trigfix::HighADCFilter (test support): the hits with ADC of at least "MinADC", time-sorted, put
// under the instance "HEHits" (the high-ADC list the slow-monopole trigger reads).
#include <memory>
#include <string>

#include "TriggerFixtures/func/Grouping.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace trigfix {

class HighADCFilter : public art::EDProducer {
public:
  /// Keys: "HitsLabel", "MinADC" (default 0: every hit).
  explicit HighADCFilter(const fhicl::ParameterSet& p)
    : fHits(p.get<std::string>("HitsLabel")), fMinADC(p.get<uint16_t>("MinADC", 0))
  {
    produces<onyxddt::HitList>("HEHits");
  }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<onyxddt::HitList>(fHits);
    e.put(std::make_unique<onyxddt::HitList>(HighADCHits(*hits, fMinADC)), "HEHits");
  }

private:
  std::string fHits;
  uint16_t fMinADC;
};

}  // namespace trigfix

DEFINE_ART_MODULE(trigfix::HighADCFilter)
