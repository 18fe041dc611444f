// Event-file round trip of the analysis record: puts, per event, one filled record and a vector
// of a filled and a default record (AnaNtChecker compares them after the file is read back).
#include <memory>
#include <vector>

#include "Slicer/SlicerAnaNt.h"
#include "Slicer/test/io/AnaNtFields.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicertest {

class AnaNtWriter : public art::EDProducer {
public:
  explicit AnaNtWriter(const fhicl::ParameterSet&)
  {
    produces<slicer::SlicerAnaNt>();
    produces<std::vector<slicer::SlicerAnaNt>>();
  }
  void produce(art::Event& e) override
  {
    const int n = static_cast<int>(e.event());
    e.put(std::make_unique<slicer::SlicerAnaNt>(FilledRecord(n)));
    e.put(std::make_unique<std::vector<slicer::SlicerAnaNt>>(
        std::vector<slicer::SlicerAnaNt>{FilledRecord(10 * n), slicer::SlicerAnaNt()}));
  }
};

}  // namespace slicertest

DEFINE_ART_MODULE(slicertest::AnaNtWriter)
