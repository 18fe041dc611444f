// trigfix::NeighbourSlicer (test support): per time slice of "TimeSliceLabel", the remove-noise
// slice (hits with a space neighbour within "Ticks"), put as a GroupedHitList<TDC> with one group
// per non-empty remove-noise slice; with "SpaceSlices" true, the connected groups of every
// remove-noise slice as a vector of hit lists instead.
#include <memory>
#include <string>
#include <vector>

#include "TriggerFixtures/func/Grouping.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace trigfix {

class NeighbourSlicer : public art::EDProducer {
public:
  /// Keys: "TimeSliceLabel", "SpaceSlices" (bool), "Planes" (2), "Cells" (4), "Ticks" (64).
  explicit NeighbourSlicer(const fhicl::ParameterSet& p)
    : fTimeSlices(p.get<std::string>("TimeSliceLabel")), fSpace(p.get<bool>("SpaceSlices"))
  {
    fN.planes = p.get<uint32_t>("Planes", 2);
    fN.cells = p.get<uint32_t>("Cells", 4);
    fN.ticks = p.get<uint64_t>("Ticks", 64);
    if (fSpace)
      produces<std::vector<onyxddt::HitList>>();
    else
      produces<onyxddt::GroupedHitList<onyxddt::TDC>>();
  }
  void produce(art::Event& e) override
  {
    const auto slices = e.getValidHandle<onyxddt::GroupedHitList<onyxddt::TDC>>(fTimeSlices);
    auto out = std::make_unique<std::vector<onyxddt::HitList>>();
    onyxddt::HitList grouped;
    std::vector<std::size_t> bounds{0};
    for (uint32_t g = 0; g < slices->n_groups(); ++g) {
      onyxddt::HitList kept = RemoveNoise(slices->get(g), fN);
      if (kept.empty()) continue;
      if (!fSpace) {
        grouped.insert(grouped.end(), kept.begin(), kept.end());
        bounds.push_back(grouped.size());
        continue;
      }
      for (auto& group : SpaceSlices(kept, fN)) out->push_back(std::move(group));
    }
    if (fSpace)
      e.put(std::move(out));
    else {
      if (bounds.size() == 1) bounds.clear();  // no group
      e.put(std::make_unique<onyxddt::GroupedHitList<onyxddt::TDC>>(std::move(grouped), std::move(bounds)));
    }
  }

private:
  std::string fTimeSlices;
  bool fSpace;
  Neighbourhood fN;
};

}  // namespace trigfix

DEFINE_ART_MODULE(trigfix::NeighbourSlicer)
