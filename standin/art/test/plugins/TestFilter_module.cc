// TestFilter: puts std::vector<int>{event number} in every event, then rejects odd events
// (key "rejectOdd", default true).

#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"

#include <vector>

namespace arttest {
  class TestFilter : public art::EDFilter {
  public:
    explicit TestFilter(fhicl::ParameterSet const& ps) : fRejectOdd(ps.get<bool>("rejectOdd", true))
    {
      produces<std::vector<int>>();
    }
    bool filter(art::Event& e) override
    {
      e.put(std::make_unique<std::vector<int>>(1, static_cast<int>(e.event())));
      return !(fRejectOdd && e.event() % 2 == 1);
    }

  private:
    bool fRejectOdd;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::TestFilter)
