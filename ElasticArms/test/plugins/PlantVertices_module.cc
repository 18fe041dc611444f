// Test producer: "PerSlice" vertices at the origin for every non-noise slice, each associated
// with its slice, in place of the vertex producer.
#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace earmstest {

class PlantVertices : public art::EDProducer {
public:
  explicit PlantVertices(const fhicl::ParameterSet& p)
    : fSliceLabel(p.get<std::string>("SliceLabel", "slicer")), fPerSlice(p.get<unsigned int>("PerSlice"))
  {
    produces<std::vector<rb::Vertex>>();
    produces<art::Assns<rb::Vertex, rb::Cluster>>();
  }

  void produce(art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    auto vertices = std::make_unique<std::vector<rb::Vertex>>();
    auto assns = std::make_unique<art::Assns<rb::Vertex, rb::Cluster>>();
    const art::PtrMaker<rb::Vertex> ptr(evt, *this);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      if ((*slices)[i].IsNoise()) continue;
      for (unsigned int k = 0; k < fPerSlice; ++k) {
        vertices->emplace_back(0, 0, 0, 0);
        assns->addSingle(ptr(vertices->size() - 1), art::Ptr<rb::Cluster>(slices, i));
      }
    }
    evt.put(std::move(vertices));
    evt.put(std::move(assns));
  }

private:
  std::string fSliceLabel;
  unsigned int fPerSlice;
};

}  // namespace earmstest

DEFINE_ART_MODULE(earmstest::PlantVertices)
