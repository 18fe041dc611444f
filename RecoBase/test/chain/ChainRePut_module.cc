// Job B of the chain: puts other hits under the label of job A's hits, so a reader sees both.
#include "RecoBase/test/chain/ChainProducts.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"

namespace chaintest {

class ChainRePut : public art::EDProducer {
public:
  explicit ChainRePut(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::CellHit>>();
    // Modules are made before the source: the trap covers reading A's file and writing B's.
    TrapInvalidOperations();
  }

  void produce(art::Event& e) override { e.put(std::make_unique<std::vector<rb::CellHit>>(BHits())); }
};

}  // namespace chaintest

DEFINE_ART_MODULE(chaintest::ChainRePut)
