// The event filters in jobs: run and event lists (both modes, with and without slices), the
// subrun merge filter and the two beam-spill vetoes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <unistd.h>

#include "OnyxTimeUtils/OnyxTimeUtils.h"
#include "RawData/RawTrigger.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "Utilities/BeamSpillVeto.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Utilities/Exception.h"
#include "cetlib_except/exception.h"

namespace filtertest {
// Events that reach it (it follows the filter in the path), and the filter list each carries.
std::vector<unsigned> gPassed;
std::vector<std::vector<std::size_t>> gFiltered;
class Seen : public art::EDProducer {
public:
  explicit Seen(const fhicl::ParameterSet& p) : art::EDProducer(p) {}
  void produce(art::Event& evt) override { gPassed.push_back(evt.event()); }
};
}  // namespace filtertest
DEFINE_ART_MODULE(filtertest::Seen)

namespace {

std::string WriteFile(const std::string& name, const std::string& text)
{
  const std::string path = testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

std::string Job(const std::string& filter, const std::string& services = "")
{
  return "#include \"Geometry/geometry.fcl\"\nprocess_name: T services: {" + services +
         "} physics: { filters: { f: " + filter +
         " } producers: { seen: { module_type: Seen } } p: [f, seen] trigger_paths: [p] }";
}

std::unique_ptr<std::vector<rb::Cluster>> Slices(int n) { return std::make_unique<std::vector<rb::Cluster>>(n); }

struct ListCase {
  const char* name;
  int mode;
  bool slices;
  std::vector<unsigned> passed;
  std::vector<std::vector<std::size_t>> filtered;  // per event, when slices
};

TEST(RunEventFilter, Modes)
{
  // Comments, an entry after a blank, a repeated line, a "#" entry-lookalike, a short line.
  const std::string plain = WriteFile("plain.txt", "# run subrun event\n1 1 2\n 1 1 4\n1 1 4\n#1 1 3\n1 1\n");
  const std::string sliced = WriteFile("sliced.txt", "1 1 2 2\n1 1 2 5\n1 1 2 42\n1 1 4 0\n");
  const std::vector<ListCase> cases = {
      {"keep", 0, false, {2, 4}, {}},
      {"drop", 1, false, {1, 3}, {}},
      {"keep slices", 0, true, {2, 4}, {{0, 1, 2}, {0, 1, 3, 4, 6, 7, 8, 9}, {0, 1, 2}, {1, 2}}},
      {"drop slices", 1, true, {1, 3}, {{}, {}, {}, {}}},
  };
  for (const ListCase& c : cases) {
    std::ostringstream f;
    f << "{ module_type: RunEventFilter EventFile: \"" << (c.slices ? sliced : plain) << "\" Mode: " << c.mode
      << " FilterSlice: " << (c.slices ? "true" : "false") << " SlicerLabel: slicer }";
    art::test::TestJob job(Job(f.str()));
    for (unsigned e = 1; e <= 4; ++e) job.addEvent({1, 1, e}).put("slicer", "", "Reco", Slices(e == 2 ? 10 : e == 4 ? 3 : 3));
    std::vector<std::vector<std::size_t>> filtered;
    job.onEvent([&](const art::Event& evt) {
      art::Handle<rb::FilterList<rb::Cluster>> h;
      if (!evt.getByLabel(art::InputTag("f"), h)) return;
      std::vector<std::size_t> keys;
      for (const auto& p : h->fFiltered) keys.push_back(p.key());
      filtered.push_back(keys);
    });
    filtertest::gPassed.clear();
    job.run();
    EXPECT_EQ(filtertest::gPassed, c.passed) << c.name;
    EXPECT_EQ(filtered, c.filtered) << c.name;
  }
}

TEST(RunEventFilter, IllegalModeStopsAtTheFirstEvent)
{
  const std::string plain = WriteFile("plain2.txt", "1 1 1\n");
  art::test::TestJob job(Job("{ module_type: RunEventFilter EventFile: \"" + plain +
                             "\" Mode: 2 FilterSlice: false SlicerLabel: s }"));
  job.addEvent({1, 1, 1});
  try {
    job.run();
    FAIL() << "mode 2 accepted";
  } catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find(" Illegal mode = 2"), std::string::npos) << e.what();
  }
}

TEST(RunEventFilter, UnreadableListIsAConfigurationError)
{
  for (const std::string& path : {testing::TempDir() + "no-such-list.txt", testing::TempDir()}) {
    art::test::TestJob job(Job("{ module_type: RunEventFilter EventFile: \"" + path +
                               "\" Mode: 1 FilterSlice: false SlicerLabel: s }"));
    job.addEvent({1, 1, 1});
    filtertest::gPassed.clear();
    try {
      job.run();
      FAIL() << path << " accepted";
    } catch (const cet::exception& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Failed to open file " + path + " for read"), std::string::npos) << what;
      EXPECT_NE(what.find("Configuration"), std::string::npos) << what;
    }
    EXPECT_TRUE(filtertest::gPassed.empty());
  }
}

TEST(MergeSubruns, KeepsTheFirstRun)
{
  struct { int mode; std::vector<unsigned> runs, passed; int modeLines; } cases[] = {
      {1, {100, 100, 101, 100}, {1, 2, 4}, 4},
      {1, {101, 100, 100, 101}, {1, 4}, 4},
      {0, {100, 101, 102, 100}, {1, 2, 3, 4}, 0},
      {-1, {100, 101, 102, 100}, {1, 2, 3, 4}, 0},
  };
  for (const auto& c : cases) {
    art::test::TestJob job(Job("{ module_type: MergeSubruns Mode: " + std::to_string(c.mode) + " }"));
    for (unsigned i = 0; i < c.runs.size(); ++i) job.addEvent({c.runs[i], 1, i + 1});
    filtertest::gPassed.clear();
    testing::internal::CaptureStdout();
    job.run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(filtertest::gPassed, c.passed) << c.mode;
    std::size_t lines = 0, firsts = 0;
    for (std::size_t p = 0; (p = out.find("Mode 1 - only files for the same run\n", p)) != std::string::npos; ++p) ++lines;
    for (std::size_t p = 0; (p = out.find("First event:", p)) != std::string::npos; ++p) ++firsts;
    EXPECT_EQ(lines, static_cast<std::size_t>(c.modeLines));
    EXPECT_EQ(firsts, c.mode == 1 ? 1u : 0u);
  }
}

// ---- beam-spill vetoes ----

constexpr long kSecond = 1420070400;  // a whole second holding a spill 0.5 s later

std::unique_ptr<std::vector<rawdata::RawTrigger>> Trigger(double sinceSecond, int type)
{
  const double ticks = (kSecond - onyxdaq::timeutils::kOnyxEpochUnixSeconds + sinceSecond) * 64e6;
  rawdata::RawTrigger t;
  t.fTriggerTimingMarker_TimeStart = static_cast<uint64_t>(std::llround(ticks));
  t.fTriggerMask_TriggerType = static_cast<uint8_t>(type);
  return std::make_unique<std::vector<rawdata::RawTrigger>>(1, t);
}

struct VetoCase {
  const char* name;
  const char* module;
  const char* gdml;
  double window;
  std::vector<unsigned> passed;
  const char* summary;
};

TEST(BeamSpillVeto, Decisions)
{
  // Events: 1 at the whole second (type 1), 2 at +0.3 s (beam trigger), 3 simulated, 4 at a
  // spill the database fails to read, 5 at +0.2 s.
  const std::vector<VetoCase> cases = {
      {"coarse near", "RemoveBeamSpills", "neardet-2013", 0.001, {2, 3, 5}, "RemoveBeamSpills: of 4 triggers, rejected 1 (25%)"},
      {"coarse far", "RemoveBeamSpills", "fardet-2013", 0.001, {1, 2, 3, 5}, "RemoveBeamSpills: of 4 triggers, rejected 0 (0%)"},
      {"coarse far, wider", "RemoveBeamSpills", "fardet-2013", 0.003, {2, 3, 5}, "rejected 1 (25%)"},
      {"coarse, no window", "RemoveBeamSpills", "neardet-2013", 0, {1, 2, 3, 5}, "rejected 0 (0%)"},
      // Precise: equal fractions, so the spill is at the whole second: 0.2 s from event 5.
      {"precise near", "RemoveBeamSpillsPrecise", "neardet-2013", 0.25, {2, 3}, "RemoveBeamSpillsPrecise: of 4 triggers, rejected 2 (50%)"},
      {"precise near, narrow", "RemoveBeamSpillsPrecise", "neardet-2013", 0.1, {2, 3, 5}, "rejected 1 (25%)"},
  };
  for (const VetoCase& c : cases) {
    std::ostringstream f;
    f << "{ module_type: " << c.module << " RawDataLabel: daq VetoWindow: " << c.window
      << " DBTimeWindow: 10 URL: \"file:" << FILTERS_TEST_DIR << "/spills.txt\" Bundle: Beam }";
    testing::internal::CaptureStdout();
    {
      art::test::TestJob job(Job(f.str(), std::string("TolvBeam: {} Geometry: @local::standard_geometry_fd ") +
                                               "Geometry.GDML: \"Geometry/gdml/" + c.gdml + ".gdml\""));
      job.addEvent({1, 1, 1}).setRealData(true).put("daq", "", "DAQ", Trigger(0, 1));
      job.addEvent({1, 1, 2}).setRealData(true).put("daq", "", "DAQ", Trigger(0.3, 0));
      job.addEvent({1, 1, 3}).put("daq", "", "DAQ", Trigger(0, 1));
      job.addEvent({1, 1, 4}).setRealData(true).put("daq", "", "DAQ", Trigger(100, 1));
      job.addEvent({1, 1, 5}).setRealData(true).put("daq", "", "DAQ", Trigger(0.2, 1));
      filtertest::gPassed.clear();
      job.run();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(filtertest::gPassed, c.passed) << c.name;
    EXPECT_NE(out.find(c.summary), std::string::npos) << c.name << ":\n" << out;
  }
}

TEST(BeamSpillVeto, SummaryPercentage)
{
  EXPECT_DOUBLE_EQ(util::BeamSpillVeto::Percentage(3, 7), 42.85);
  EXPECT_DOUBLE_EQ(util::BeamSpillVeto::Percentage(1, 3), 33.33);
  EXPECT_DOUBLE_EQ(util::frac(-2.75), -0.75);
}

}  // namespace
