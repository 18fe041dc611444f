// TestLinker: reads the std::vector<int> of "inputLabel" and puts, per element i, a
// std::vector<float> element 100 + value, a std::vector<art::Ptr<int>> to input element i, and an
// art::Assns<float,int> (own element i, input element i), the own side made from getProductID
// before the put.

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"

#include <vector>

namespace arttest {
  class TestLinker : public art::EDProducer {
  public:
    explicit TestLinker(fhicl::ParameterSet const& ps) : fInput(ps.get<std::string>("inputLabel"))
    {
      produces<std::vector<float>>();
      produces<std::vector<art::Ptr<int>>>();
      produces<art::Assns<float, int>>();
    }
    void produce(art::Event& e) override
    {
      auto const in = e.getValidHandle<std::vector<int>>(fInput);
      auto mine = std::make_unique<std::vector<float>>();
      auto ptrs = std::make_unique<std::vector<art::Ptr<int>>>();
      auto assns = std::make_unique<art::Assns<float, int>>();
      art::ProductID const myID = getProductID<std::vector<float>>(e);
      for (std::size_t i = 0; i < in->size(); ++i) {
        mine->push_back(100.f + static_cast<float>((*in)[i]));
        ptrs->emplace_back(in, i);
        assns->addSingle(art::Ptr<float>(myID, i, e.productGetter(myID)), art::Ptr<int>(in, i));
      }
      e.put(std::move(mine));
      e.put(std::move(ptrs));
      e.put(std::move(assns));
    }

  private:
    std::string fInput;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::TestLinker)
