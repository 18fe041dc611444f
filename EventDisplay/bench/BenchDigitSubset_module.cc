// Benchmark producer: "Count" digits of "Label" (every "Stride"-th, from the first) as a product
// of their own.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RawData/RawDigit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace evdbench {

// Copying whole digits into a separate product lets a benchmark read a smaller load by label,
// without touching the source collection.
class BenchDigitSubset : public art::EDProducer {
public:
  // A Stride of 0 is raised to 1, because a step of 0 would keep the loop in produce on the first
  // digit.
  explicit BenchDigitSubset(const fhicl::ParameterSet& p)
    : art::EDProducer(p), fLabel(p.get<std::string>("Label")), fCount(p.get<unsigned>("Count")),
      fStride(std::max(1u, p.get<unsigned>("Stride", 1)))
  {
    produces<std::vector<rawdata::RawDigit>>();
  }
  void produce(art::Event& evt) override
  {
    const auto& all = *evt.getValidHandle<std::vector<rawdata::RawDigit>>(fLabel);
    auto out = std::make_unique<std::vector<rawdata::RawDigit>>();
    // Count 10000 with Stride 10 takes indices 0, 10, 20 up to 99990. A shorter input gives a
    // smaller product and no error.
    for (size_t i = 0; i < all.size() && out->size() < fCount; i += fStride) out->push_back(all[i]);
    evt.put(std::move(out));
  }

private:
  std::string fLabel;
  unsigned fCount, fStride;
};

}  // namespace evdbench

DEFINE_ART_MODULE(evdbench::BenchDigitSubset)
