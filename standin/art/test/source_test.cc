// Sources: EmptyEvent numbering and a replay source built on art::Source<T>.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/InputSourceMacros.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/IO/Sources/Source.h"
#include "art/Testing/TestJob.h"

#include <gtest/gtest.h>

#include <fstream>

namespace arttest {
  /// Records the IDs, data flag and file-open calls it sees.
  class IdRecorder : public art::EDAnalyzer {
  public:
    explicit IdRecorder(fhicl::ParameterSet const&) { log().clear(); }
    void respondToOpenInputFile(art::FileBlock const& fb) override { log().push_back("open " + fb.fileName()); }
    void beginRun(art::Run const& r) override { log().push_back("run " + std::to_string(r.run())); }
    void beginSubRun(art::SubRun const& s) override { log().push_back("subrun " + std::to_string(s.subRun())); }
    void analyze(art::Event const& e) override
    {
      art::Handle<std::vector<int>> h;
      std::string const payload = e.getByLabel("replay", h) ? " payload " + std::to_string(h->front()) : "";
      log().push_back("event " + std::to_string(e.run()) + ":" + std::to_string(e.subRun()) + ":" +
                      std::to_string(e.event()) + (e.isRealData() ? " real" : " sim") + payload);
    }
    static std::vector<std::string>& log()
    {
      static std::vector<std::string> l;
      return l;
    }
  };

  /// A replay source over text files of one integer per line: every file continues run 1,
  /// subrun 1; each line is one event.
  class Replay {
  public:
    Replay(fhicl::ParameterSet const&, art::ProductRegistryHelper& h, art::SourceHelper const& sh) : fHelper(sh)
    {
      h.reconstitutes<std::vector<int>, art::InEvent>("replay");
    }
    void readFile(std::string const& name, art::FileBlock*& fb)
    {
      fIn.open(name);
      if (!fIn)
        throw art::Exception(art::errors::FileOpenError) << "Replay: cannot open " << name << '\n';
      fb = new art::FileBlock(art::FileFormatVersion(1, "Replay 1"), name);
    }
    bool readNext(art::RunPrincipal* const& inR, art::SubRunPrincipal* const& inSR, art::RunPrincipal*& outR,
                  art::SubRunPrincipal*& outSR, art::EventPrincipal*& outE)
    {
      int value;
      if (!(fIn >> value))
        return false;
      if (!inR)
        outR = fHelper.makeRunPrincipal(1, 0);
      if (!inSR)
        outSR = fHelper.makeSubRunPrincipal(1, 1, 0);
      outE = fHelper.makeEventPrincipal(1, 1, ++fEvent, 0);
      art::put_product_in_principal(std::make_unique<std::vector<int>>(1, value), *outE, "replay");
      return true;
    }
    void closeCurrentFile() { fIn.close(); }

  private:
    art::SourceHelper fHelper;
    std::ifstream fIn;
    art::EventNumber_t fEvent = 0;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::IdRecorder)
DEFINE_ART_INPUT_SOURCE(art::Source<arttest::Replay>)

TEST(EmptyEvent, NumbersRunsSubrunsAndEvents)
{
  struct Case {
    char const* source;
    std::vector<std::string> expected;
  } const cases[] = {
    {"maxEvents: 3 numberEventsInRun: 2",
     {"run 1", "subrun 1", "event 1:1:1 sim", "event 1:1:2 sim", "run 2", "subrun 1", "event 2:1:1 sim"}},
    {"maxEvents: 3 numberEventsInSubRun: 2 firstRun: 5 firstEvent: 10",
     {"run 5", "subrun 1", "event 5:1:10 sim", "event 5:1:11 sim", "subrun 2", "event 5:2:12 sim"}},
    {"maxEvents: 2 skipEvents: 3", {"run 1", "subrun 1", "event 1:1:4 sim", "event 1:1:5 sim"}},
    {"maxEvents: 0", {}},
  };
  for (auto const& c : cases) {
    art::test::TestJob job(std::string("process_name: T source: { module_type: EmptyEvent ") + c.source +
                           " } physics: { analyzers: { r: { module_type: IdRecorder } } e: [r] }");
    job.run();
    EXPECT_EQ(arttest::IdRecorder::log(), c.expected) << c.source;
  }
}

TEST(SourceTemplate, ReplaysFilesAsOneRunAndReportsMissingFiles)
{
  std::string const a = ::testing::TempDir() + "replay_a.txt", b = ::testing::TempDir() + "replay_b.txt";
  std::ofstream(a) << "11\n12\n13\n";
  std::ofstream(b) << "21\n22\n23\n";
  art::test::TestJob job("process_name: T source: { module_type: Replay fileNames: [\"" + a + "\", \"" + b +
                         "\"] } physics: { analyzers: { r: { module_type: IdRecorder } } e: [r] }");
  job.run();
  std::vector<std::string> const expected{"open " + a, "run 1", "subrun 1", "event 1:1:1 real payload 11",
                                          "event 1:1:2 real payload 12", "event 1:1:3 real payload 13",
                                          "open " + b, "event 1:1:4 real payload 21",
                                          "event 1:1:5 real payload 22", "event 1:1:6 real payload 23"};
  EXPECT_EQ(arttest::IdRecorder::log(), expected);

  art::test::TestJob missing("process_name: T source: { module_type: Replay fileNames: [\"/nonexistent/x.txt\"] }");
  try {
    missing.run();
    ADD_FAILURE();
  }
  catch (art::Exception const& e) {
    EXPECT_EQ(e.returnCode(), 20);
  }
}
