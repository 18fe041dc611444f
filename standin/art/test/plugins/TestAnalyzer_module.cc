// TestAnalyzer: reads std::vector<int> under "inputLabel" (required) in every event it sees.
// With "mustFind: true" it dereferences the handle, so a missing product ends the job; with
// "expectEvents: N" its endJob fails unless it saw exactly N events.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <vector>

namespace arttest {
  class TestAnalyzer : public art::EDAnalyzer {
  public:
    explicit TestAnalyzer(fhicl::ParameterSet const& ps)
      : fLabel(ps.get<std::string>("inputLabel"))
      , fMustFind(ps.get<bool>("mustFind", false))
      , fExpect(ps.get<int>("expectEvents", -1))
    {}
    void analyze(art::Event const& e) override
    {
      ++fSeen;
      art::Handle<std::vector<int>> h;
      if (e.getByLabel(fLabel, h))
        ++fFound;
      else if (fMustFind)
        (void)h->size(); // throws the lookup's ProductNotFound
    }
    void endJob() override
    {
      mf::LogInfo("TestAnalyzer") << "saw " << fSeen << " events, found the product in " << fFound;
      if (fExpect >= 0 && fSeen != fExpect)
        throw cet::exception("TestAnalyzer") << "expected " << fExpect << " events, saw " << fSeen << '\n';
    }

  private:
    std::string fLabel;
    bool fMustFind;
    int fExpect;
    int fSeen = 0, fFound = 0;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::TestAnalyzer)
