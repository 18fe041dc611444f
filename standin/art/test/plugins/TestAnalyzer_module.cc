// TestAnalyzer: reads std::vector<int> under "inputLabel" (required) in every event it sees.
// With "mustFind: true" it dereferences the handle, so a missing product ends the job; with
// "expectEvents: N" its endJob fails unless it saw exactly N events; with
// "requireFileBeforeRun: true" a beginRun before any respondToOpenInputFile fails, and with
// "runProductLabel: L" a beginRun without the int run product of L fails.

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
      , fRequireFile(ps.get<bool>("requireFileBeforeRun", false))
      , fRunLabel(ps.get<std::string>("runProductLabel", ""))
    {}
    void respondToOpenInputFile(art::FileBlock const&) override { fFileOpened = true; }
    void beginRun(art::Run const& r) override
    {
      if (fRequireFile && !fFileOpened)
        throw cet::exception("TestAnalyzer") << "beginRun of " << r.id() << " came before respondToOpenInputFile\n";
      art::Handle<int> h;
      if (!fRunLabel.empty() && !r.getByLabel(fRunLabel, h))
        throw cet::exception("TestAnalyzer") << "no int run product of " << fRunLabel << " in " << r.id() << '\n';
      if (!fRunLabel.empty())
        mf::LogInfo("TestAnalyzer") << "run product of " << fRunLabel << " in " << r.id() << ": " << *h;
    }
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
    bool fRequireFile;
    std::string fRunLabel;
    bool fFileOpened = false;
    int fSeen = 0, fFound = 0;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::TestAnalyzer)
