// TestThrower: throws cet::exception of category "category" (default "TestThrower") on event
// number "onEvent" (default 1).

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "cetlib_except/exception.h"

namespace arttest {
  class TestThrower : public art::EDProducer {
  public:
    explicit TestThrower(fhicl::ParameterSet const& ps)
      : fCategory(ps.get<std::string>("category", "TestThrower")), fOnEvent(ps.get<unsigned>("onEvent", 1))
    {}
    void produce(art::Event& e) override
    {
      if (e.event() == fOnEvent)
        throw cet::exception(fCategory) << "thrown on purpose on event " << e.event() << '\n';
    }

  private:
    std::string fCategory;
    unsigned fOnEvent;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::TestThrower)
