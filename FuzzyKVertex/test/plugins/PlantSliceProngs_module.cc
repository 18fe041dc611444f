// Test producer: for every non-noise slice one 3-D prong of exactly the slice's hits, associated
// with the slice as "Prong3D", and no 2-D prongs ("Prong2D"). On a slice of one particle and no
// noise this is the perfect prong.
#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace fuzztest {

class PlantSliceProngs : public art::EDProducer {
public:
  explicit PlantSliceProngs(const fhicl::ParameterSet& p) : fSliceLabel(p.get<std::string>("SliceLabel", "slicer"))
  {
    for (const char* inst : {"Prong3D", "Prong2D"}) {
      produces<std::vector<rb::Prong>>(inst);
      produces<art::Assns<rb::Prong, rb::Cluster>>(inst);
    }
  }

  void produce(art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    auto prongs = std::make_unique<std::vector<rb::Prong>>();
    auto assns = std::make_unique<art::Assns<rb::Prong, rb::Cluster>>();
    const art::PtrMaker<rb::Prong> ptr(evt, *this, "Prong3D");
    for (std::size_t i = 0; i < slices->size(); ++i) {
      const rb::Cluster& slice = (*slices)[i];
      if (slice.IsNoise()) continue;
      prongs->emplace_back(slice, TVector3(0, 0, 0), TVector3(0, 0, 1));
      assns->addSingle(ptr(prongs->size() - 1), art::Ptr<rb::Cluster>(slices, i));
    }
    evt.put(std::move(prongs), "Prong3D");
    evt.put(std::move(assns), "Prong3D");
    evt.put(std::make_unique<std::vector<rb::Prong>>(), "Prong2D");
    evt.put(std::make_unique<art::Assns<rb::Prong, rb::Cluster>>(), "Prong2D");
  }

private:
  std::string fSliceLabel;
};

}  // namespace fuzztest

DEFINE_ART_MODULE(fuzztest::PlantSliceProngs)
