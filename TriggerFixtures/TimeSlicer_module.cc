// trigfix::TimeSlicer (test support): the event's trigger hits as time slices, cut where
// consecutive hits are more than "GapTicks" apart.
#include <memory>
#include <string>

#include "TriggerFixtures/func/Grouping.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace trigfix {

class TimeSlicer : public art::EDProducer {
public:
  /// Keys: "HitsLabel" (flat hit list), "GapTicks" (default 64).
  explicit TimeSlicer(const fhicl::ParameterSet& p)
    : fHits(p.get<std::string>("HitsLabel")), fGap(p.get<uint64_t>("GapTicks", 64))
  {
    produces<onyxddt::GroupedHitList<onyxddt::TDC>>();
  }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<onyxddt::HitList>(fHits);
    e.put(std::make_unique<onyxddt::GroupedHitList<onyxddt::TDC>>(TimeSlices(*hits, fGap)));
  }

private:
  std::string fHits;
  uint64_t fGap;
};

}  // namespace trigfix

DEFINE_ART_MODULE(trigfix::TimeSlicer)
