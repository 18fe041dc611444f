// Test producer: per event one raw trigger of 1000 ticks under its label and three empty slices
// under "slicer", the inputs of the filter and exposure jobs on event files.
#include <memory>
#include <vector>

#include "RawData/RawTrigger.h"
#include "RecoBase/Cluster.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"

namespace filtertest {

class FilterInputMaker : public art::EDProducer {
public:
  explicit FilterInputMaker(const fhicl::ParameterSet&)
  {
    produces<std::vector<rawdata::RawTrigger>>();
    produces<std::vector<rb::Cluster>>("slicer");
  }
  void produce(art::Event& evt) override
  {
    auto trig = std::make_unique<std::vector<rawdata::RawTrigger>>(1);
    trig->front().fTriggerRange_TriggerLength = 1000;
    evt.put(std::move(trig));
    evt.put(std::make_unique<std::vector<rb::Cluster>>(3), "slicer");
  }
};

}  // namespace filtertest

DEFINE_ART_MODULE(filtertest::FilterInputMaker)
