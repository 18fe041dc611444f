// TestOpaque: puts a product whose wrapper is registered for event files but whose own class
// has no I/O dictionary, so writing it fails; the output module must end the job on that.

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/IO/Root/Dictionary.h"

namespace arttest {
  struct Opaque {
    int value = 0;
  };

  class TestOpaque : public art::EDProducer {
  public:
    explicit TestOpaque(fhicl::ParameterSet const&)
    {
      art::io::registerWrapper<Opaque>();
      produces<Opaque>();
    }
    void produce(art::Event& e) override { e.put(std::make_unique<Opaque>()); }
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::TestOpaque)
