// lem::MakeTrialImages: one matching input per non-noise slice, placed on the image grid exactly
// as the library maker places library events (the shared SliceImageHits), with the slice's
// calorimetric energy, associated with its slice.
#include <memory>
#include <string>
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/LibraryImage.h"
#include "RecoBase/Cluster.h"
#include "Utilities/AssociationUtil.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace lem {

class MakeTrialImages : public art::EDProducer {
 public:
  explicit MakeTrialImages(const fhicl::ParameterSet& pset)
      : EDProducer(pset), fSliceLabel(pset.get<std::string>("SliceLabel")) {
    produces<std::vector<LEMInput>>();
    produces<art::Assns<LEMInput, rb::Cluster>>();
  }

  void produce(art::Event& evt) override {
    auto inputs = std::make_unique<std::vector<LEMInput>>();
    auto assns = std::make_unique<art::Assns<LEMInput, rb::Cluster>>();
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    for (size_t i = 0; i < slices->size(); ++i) {
      const rb::Cluster& slice = (*slices)[i];
      if (slice.IsNoise()) continue;
      long leftOut = 0;
      LEMInput in;
      in.hits = SliceImageHits(slice, PlaceSlice(slice), {}, leftOut);
      in.totalGeV = slice.CalorimetricEnergy();
      inputs->push_back(std::move(in));
      util::CreateAssn(*this, evt, *inputs, art::Ptr<rb::Cluster>(slices, i), *assns);
    }
    evt.put(std::move(inputs));
    evt.put(std::move(assns));
  }

 private:
  std::string fSliceLabel;
};

}  // namespace lem

DEFINE_ART_MODULE(lem::MakeTrialImages)
