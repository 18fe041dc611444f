// The DCM timing offsets from subrun pair summaries: configuration refusals, the pair statistics,
// the run and job solutions, the constants file (bytes, name, channels, refusals) and that the
// hit calibration's timing cache loads what is written.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CalibrationDataProducts/Products.h"
#include "Calibrator/func/TimingCache.h"
#include "TFile.h"
#include "TGraph.h"
#include "TGraphErrors.h"
#include "TH2F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Run.h"
#include "art/Testing/TestJob.h"
#include "cetlib_except/exception.h"

namespace dcmtest {

// What the probe saw at the end of each run.
struct RunSeen {
  caldp::DCMSummary summary;
  std::vector<caldp::DCMOffset> offsets;
};
// The module under test runs inside a framework job, so the probe hands its results to the test
// body through this global, keyed by run number. It outlives a job, so tests that run several jobs
// with the same run number clear it in between; otherwise an earlier case's entry could stand in
// for a missing one.
std::map<int, RunSeen> gRuns;

class RunProbe : public art::EDAnalyzer {
public:
  explicit RunProbe(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event&) override {}
  void endRun(const art::Run& r) override
  {
    // The entry appears only when the run has ended with the probe active, so a later
    // gRuns.at(run) throws if that point was not reached.
    RunSeen& s = gRuns[int(r.run())];
    // The products are copied because the handles are tied to the run, while the test reads them
    // after the job. The label must match the filter's name in Config(), and getValidHandle throws
    // if the product is absent.
    s.summary = *r.getValidHandle<caldp::DCMSummary>("offsets");
    s.offsets = *r.getValidHandle<std::vector<caldp::DCMOffset>>("offsets");
  }
};

}  // namespace dcmtest

DEFINE_ART_MODULE(dcmtest::RunProbe)

namespace {

namespace fs = std::filesystem;

struct PairData {
  int a, b;  // absolute DCM numbers, a < b
  std::vector<float> values;  // ns, higher minus lower
};

// Builds one subrun's input as the module receives it: per pair only the count, sum and sum of
// squares, from which the mean and spread have to be recovered. DCM numbers are 1-based and array
// indices 0-based, so pair (1, 2) is stored at [0][1], with the lower DCM first.
std::unique_ptr<caldp::DCMSummary> Summary(const std::vector<PairData>& pairs, const std::map<int, int>& use,
                                           unsigned start, unsigned end)
{
  auto s = std::make_unique<caldp::DCMSummary>();
  for (const PairData& p : pairs) {
    float sum = 0, sq = 0;
    for (float v : p.values) {
      sum += v;
      sq += v * v;
    }
    s->SetDCMOffsetCountIndx(p.a - 1, p.b - 1, int(p.values.size()));
    s->SetDCMOffsetSumIndx(p.a - 1, p.b - 1, sum);
    s->SetDCMOffsetSumSquareIndx(p.a - 1, p.b - 1, sq);
  }
  for (const auto& [d, n] : use) s->SetDCMUseIndx(d - 1, n);
  s->SetStartTime(start);
  s->SetEndTime(end);
  return s;
}

// Job configuration with the given keys spliced verbatim into the filter's table. The label
// "offsets" is relied on elsewhere: the probe reads products under it and the graphs are looked up
// in a directory of that name. DCMLabel "pairs" matches the label Feed() puts the summaries under.
std::string Config(const std::string& keys)
{
  return R"(
#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny RunHistoryService: {} TFileService: { fileName: "hist.root" } }
physics: {
  filters: { offsets: { module_type: DCMTimingOffset DCMLabel: "pairs" )" +
         keys + R"( } }
  analyzers: { probe: { module_type: RunProbe } }
  p: [offsets]
  e: [probe]
}
)";
}

// Each test runs in a directory of its own: the module writes into the working directory.
class DCMTimingOffsetTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The old directory is remembered before the change so that TearDown can go back to it.
    fOld = fs::current_path();
    fDir = fs::temp_directory_path() / ("dcmtiming_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same pid would bring old constants files
    // into the test, so it is emptied first.
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    fs::current_path(fDir);
    dcmtest::gRuns.clear();
  }
  void TearDown() override
  {
    // Leave the directory before deleting it; otherwise the process would stand in a removed
    // directory and the next SetUp's current_path() would fail.
    fs::current_path(fOld);
    fs::remove_all(fDir);
  }
  // A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
  // comparison and not as an exception.
  static std::string Read(const std::string& name)
  {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // One event per subrun; subrun i gets summaries[i].
  static void Feed(art::test::TestJob& job, int run, std::vector<std::unique_ptr<caldp::DCMSummary>> summaries)
  {
    for (std::size_t i = 0; i < summaries.size(); ++i) {
      // Subruns count from 1, so summaries[0] goes to subrun 1. An empty vector adds no event at
      // all.
      const auto sub = art::SubRunNumber_t(i + 1);
      job.addEvent({art::RunNumber_t(run), sub, 1});
      job.subRunProducts({art::RunNumber_t(run), sub}).put("pairs", "", "Calib", std::move(summaries[i]));
    }
  }
  // Runs the job and returns the exception's text, or "" when it ends normally, so that tests can
  // check both that it failed and what the message names.
  static std::string Failure(art::test::TestJob& job)
  {
    try {
      job.run();
    }
    catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  fs::path fOld, fDir;
};

// Pairs (1,2) with mean 5 and (2,3) with mean 3, each of spread 1 (weight 1).
std::vector<PairData> ThreeDCMPairs() { return {{1, 2, {4, 4, 6, 6, 5}}, {2, 3, {2, 2, 4, 4, 3}}}; }

// Each refusal must quote the condition that was broken. The last two cases leave out MinCount or
// OverrideRef and expect the message to name the key, so neither may silently take a default.
TEST_F(DCMTimingOffsetTest, ConfigurationRefusals)
{
  struct Case {
    const char* keys;
    const char* quoted;  // "" when the configuration is accepted
  } cases[] = {
    {"MinDCM: 13 MaxDCM: 24 MinCount: 2 OverrideRef: false", "(fRefDCM >= fMinDCM) && (fRefDCM <= fMaxDCM)"},
    {"MinDCM: 13 MaxDCM: 24 MinCount: 2 OverrideRef: true RefDCM: 13", ""},
    {"MinDCM: 5 MaxDCM: 4 MinCount: 2 OverrideRef: false", "fMaxDCM >= fMinDCM"},
    {"MinDCM: 0 MaxDCM: 12 MinCount: 2 OverrideRef: false", "(fMinDCM >= 1) && (fMaxDCM <= 168)"},
    {"MinDCM: 160 MaxDCM: 169 MinCount: 2 OverrideRef: true RefDCM: 160", "(fMinDCM >= 1) && (fMaxDCM <= 168)"},
    {"MinDCM: 1 MaxDCM: 12 MinCount: 1 OverrideRef: false", "fMinCount >= 2"},
    {"MinDCM: 1 MaxDCM: 12 OverrideRef: false", "MinCount"},
    {"MinDCM: 1 MaxDCM: 12 MinCount: 2", "OverrideRef"},
  };
  for (const Case& c : cases) {
    art::test::TestJob job(Config(c.keys));
    Feed(job, 1, {});
    job.addEvent({1, 1, 1});
    job.subRunProducts({1, 1}).put("pairs", "", "Calib", Summary({}, {}, 10, 20));
    const std::string what = Failure(job);
    // An accepted configuration can still fail later, since the summary fed here has no pairs to
    // solve with. So the accepted case only requires that no condition is reported as broken, not
    // that the job succeeds.
    if (*c.quoted)
      EXPECT_NE(what.find(c.quoted), std::string::npos) << c.keys << "\n" << what;
    else
      EXPECT_EQ(what.find("breaks"), std::string::npos) << c.keys << "\n" << what;
  }
}

TEST_F(DCMTimingOffsetTest, ThreeDCMSolutionAndFile)
{
  struct Case {
    int run;
    const char* file;
  } cases[] = {{1, "calib_abs_dcm_delay_consts_mc.csv"}, {20000, "calib_abs_dcm_delay_consts.csv"}};
  // The run number selects the file name: run 1 gives the "_mc" file, run 20000 the plain one. The
  // contents must be the same for both.
  for (const Case& c : cases) {
    dcmtest::gRuns.clear();
    art::test::TestJob job(Config("MinDCM: 1 MaxDCM: 3 MinCount: 2 OverrideRef: true RefDCM: 1 RefOffset: 2"));
    // A braced list cannot move unique_ptrs into a vector, hence the push_back here and in the
    // tests below.
    std::vector<std::unique_ptr<caldp::DCMSummary>> subs;
    subs.push_back(Summary(ThreeDCMPairs(), {{1, 5}, {2, 10}, {3, 5}}, 1001, 1100));
    Feed(job, c.run, std::move(subs));
    job.run();

    ASSERT_TRUE(fs::exists(c.file)) << c.file;
    // The file holds the offsets with the opposite sign to the products: 2, -3, -6 become -2, 3,
    // 6. The last column is the run's start time; in the first row it happens to equal the
    // channel, 1001.
    EXPECT_EQ(Read(c.file), "#dcmoffset,sigma,stats,channel,tv\n-2,0,5,1001,1001\n3,0.707107,10,1002,1001\n"
                            "6,1,5,1003,1001\n");
    // The file is written under a ".tmp" name and then renamed, so nothing may be left under that
    // name.
    EXPECT_FALSE(fs::exists(std::string(c.file) + ".tmp"));
    const std::vector<caldp::DCMOffset>& offs = dcmtest::gRuns.at(c.run).offsets;
    ASSERT_EQ(offs.size(), 3u);
    // DCM 1 is the reference, fixed at RefOffset 2 with sigma 0. DCM 2 follows as 2 - 5 = -3 and
    // DCM 3 as -3 - 3 = -6. The sigmas are one over the root of the summed weights of a DCM's
    // pairs: DCM 2 is in two pairs of weight 1, giving sqrt(1/2), and DCM 3 in one, giving 1.
    const float want[3] = {2, -3, -6}, sigma[3] = {0, std::sqrt(0.5f), 1};
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(offs[j].DCM(), j + 1);
      EXPECT_NEAR(offs[j].Offset(), want[j], 1e-5);
      EXPECT_NEAR(offs[j].Sigma(), sigma[j], 1e-6);
      EXPECT_EQ(offs[j].StartTime(), 1001u);
      EXPECT_EQ(offs[j].EndTime(), 1100u);
    }
    EXPECT_EQ(offs[1].Stats(), 10);
    fs::remove(c.file);
  }
}

TEST_F(DCMTimingOffsetTest, WrittenFileLoadsIntoTheTimingCache)
{
  art::test::TestJob job(Config("MinDCM: 1 MaxDCM: 3 MinCount: 2 OverrideRef: true RefDCM: 1 RefOffset: 2"));
  std::vector<std::unique_ptr<caldp::DCMSummary>> subs;
  subs.push_back(Summary(ThreeDCMPairs(), {{1, 5}, {2, 10}, {3, 5}}, 1001, 1100));
  Feed(job, 20000, std::move(subs));
  job.run();
  calib::TimingCache cache;
  cache.SetCSVSource((fDir / "calib_abs_dcm_delay_consts.csv").string());
  // The range matches the summary's start and end times, so the rows' tv of 1001 falls at its
  // beginning and the lookups at 1050 lie inside it.
  cache.SetVldTime(onyxdaq::cnv::kFARDET, 1001, 1100);
  // These are the values as printed in the file, sign included. Sigma is 0.707107 and not
  // sqrt(0.5), because the exact comparison below is against the rounded text.
  const double expected[3] = {-2, 3, 6}, sigma[3] = {0, 0.707107, 1};
  for (int dcm = 1; dcm <= 3; ++dcm) {
    EXPECT_DOUBLE_EQ(cache.GetOffset(dcm, 1, 1050, true), expected[dcm - 1]) << dcm;
    EXPECT_DOUBLE_EQ(cache.GetSigma(dcm, 1, 1050, true), sigma[dcm - 1]) << dcm;
  }
}

// With one pair and DCM 1 as reference at 0, DCM 2 gets minus the pair's mean, and its sigma is
// the pair's sample spread. First case: mean 8 / 4 = 2, variance (20 - 4 * 2 * 2) / 3 = 1.333, so
// sigma 1.1547. It is the spread of the entries, not the error on their mean.
TEST_F(DCMTimingOffsetTest, PairStatisticsThroughTwoDCMs)
{
  struct Case {
    const char* what;
    std::vector<float> values;
    int minCount;
    float offset, sigma;  // of DCM 2; sigma < 0: no solution
  } cases[] = {
    {"n 4, s 8, q 20", {1, 1, 3, 3}, 2, -2, 1.1547f},
    {"equal offsets: sigma floored at 0.1 ns", {3, 3, 3}, 2, -3, 0.1f},
    {"n = MinCount - 1: no pair, singular", {1, 2, 3}, 4, 0, -1},
  };
  for (const Case& c : cases) {
    dcmtest::gRuns.clear();
    art::test::TestJob job(Config("MinDCM: 1 MaxDCM: 2 OverrideRef: true RefDCM: 1 MinCount: " + std::to_string(c.minCount)));
    std::vector<std::unique_ptr<caldp::DCMSummary>> subs;
    subs.push_back(Summary({{1, 2, c.values}}, {{1, 1}, {2, 1}}, 50, 60));
    Feed(job, 1, std::move(subs));
    // A file written by the previous case would defeat the check that the unsolvable case writes
    // none.
    fs::remove("calib_abs_dcm_delay_consts_mc.csv");
    const std::string what = Failure(job);
    const std::vector<caldp::DCMOffset>& offs = dcmtest::gRuns.at(1).offsets;
    // Without a usable pair DCM 2 has no link to the reference. The run still ends, with an empty
    // offsets product that lacks even the reference, and the job then fails with a message naming
    // DCM 2.
    if (c.sigma < 0) {
      EXPECT_TRUE(offs.empty()) << c.what;
      EXPECT_NE(what.find("DCM 2"), std::string::npos) << c.what << ": " << what;
      EXPECT_FALSE(fs::exists("calib_abs_dcm_delay_consts_mc.csv")) << c.what;
      EXPECT_TRUE(fs::exists("hist.root")) << "graphs are still written";
      continue;
    }
    EXPECT_EQ(what, "") << c.what;
    ASSERT_EQ(offs.size(), 2u) << c.what;
    EXPECT_NEAR(offs[1].Offset(), c.offset, 1e-5) << c.what;
    EXPECT_NEAR(offs[1].Sigma(), c.sigma, 1e-4) << c.what;
  }
}

TEST_F(DCMTimingOffsetTest, AccumulationAndRunSummary)
{
  art::test::TestJob job(Config("MinDCM: 1 MaxDCM: 12 MinCount: 2 OverrideRef: false"));
  // Every DCM linked to its neighbour; pair (1, 2) gets 3 + 4 entries over two subruns.
  std::vector<PairData> chain;
  std::map<int, int> use;
  for (int d = 1; d < 12; ++d) chain.push_back({d, d + 1, {1, 2, 3}});
  for (int d = 1; d <= 12; ++d) use[d] = d;
  std::vector<PairData> second = chain;
  second[0].values = {1, 2, 3, 4};
  std::vector<std::unique_ptr<caldp::DCMSummary>> subs;
  subs.push_back(Summary(chain, use, 300, 400));
  // The second subrun both starts and ends earlier than the first, so the run's limits come from
  // different subruns: the smallest start, 200, and the largest end, 400. Taking the first or last
  // subrun's times would fail.
  subs.push_back(Summary(second, use, 200, 350));
  Feed(job, 1, std::move(subs));
  job.run();
  const caldp::DCMSummary& s = dcmtest::gRuns.at(1).summary;
  EXPECT_EQ(s.DCMOffsetCountIndx(0, 1), 7);
  // Sum over both subruns: (1 + 2 + 3) + (1 + 2 + 3 + 4) = 16; the squares below give 14 + 30 =
  // 44.
  EXPECT_FLOAT_EQ(s.DCMOffsetSumIndx(0, 1), 16);
  EXPECT_FLOAT_EQ(s.DCMOffsetSumSquareIndx(0, 1), 44);
  // Only the lower-DCM-first element is filled; the mirrored one stays empty.
  EXPECT_EQ(s.DCMOffsetCountIndx(1, 0), 0);
  EXPECT_EQ(s.DCMUseIndx(11), 24) << "DCM 12 from index 11, both subruns";
  EXPECT_EQ(s.StartTime(), 200u);
  EXPECT_EQ(s.EndTime(), 400u);
  EXPECT_EQ(s.DCMUseIndx(12), 0) << "outside the range stays zero";
  EXPECT_EQ(dcmtest::gRuns.at(1).offsets.size(), 12u);
  const std::string file = Read("calib_abs_dcm_delay_consts_mc.csv");
  EXPECT_NE(file.find(",1012,200\n"), std::string::npos) << file;
}

// A range of one DCM that is its own reference needs no pairs, so the row is just minus RefOffset
// with sigma 0. The cases sit at the edges of the channel numbering, which has twelve DCMs per
// thousand: DCM 12 is 1012, DCM 13 starts the next block at 2001, and DCM 168 is 14012.
TEST_F(DCMTimingOffsetTest, SingleDCMChannelsAndReference)
{
  struct Case {
    int dcm, channel;
  } cases[] = {{1, 1001}, {12, 1012}, {13, 2001}, {24, 2012}, {168, 14012}};
  for (const Case& c : cases) {
    const std::string d = std::to_string(c.dcm);
    art::test::TestJob job(Config("MinDCM: " + d + " MaxDCM: " + d + " MinCount: 2 OverrideRef: true RefDCM: " + d +
                                  " RefOffset: 1.5"));
    std::vector<std::unique_ptr<caldp::DCMSummary>> subs;
    subs.push_back(Summary({}, {{c.dcm, 9}}, 77, 88));
    Feed(job, 1, std::move(subs));
    job.run();
    EXPECT_EQ(Read("calib_abs_dcm_delay_consts_mc.csv"),
              "#dcmoffset,sigma,stats,channel,tv\n-1.5,0,9," + std::to_string(c.channel) + ",77\n");
    fs::remove("calib_abs_dcm_delay_consts_mc.csv");
  }
}

TEST_F(DCMTimingOffsetTest, HistogramFileNamesAndMap)
{
  {
    art::test::TestJob job(Config("MinDCM: 1 MaxDCM: 8 MinCount: 2 OverrideRef: false"));
    std::vector<PairData> pairs;
    // Two entries per pair just reach MinCount 2, so the chain links all eight DCMs.
    for (int d = 1; d < 8; ++d) pairs.push_back({d, d + 1, {0, 1}});
    // A pair of non-neighbours with mean 5, unlike the chain's 0.5, makes its map bin
    // recognisable.
    pairs.push_back({3, 7, {4, 6}});
    std::vector<std::unique_ptr<caldp::DCMSummary>> subs;
    subs.push_back(Summary(pairs, {{1, 1}}, 5, 6));
    Feed(job, 4, std::move(subs));
    job.run();
  }
  // The job has gone out of scope by now, so hist.root is read only after the job that wrote it is
  // destroyed.
  std::unique_ptr<TFile> f(TFile::Open("hist.root"));
  ASSERT_TRUE(f && !f->IsZombie());
  TH2F* map = f->Get<TH2F>("offsets/fHistoRelMap");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetNbinsX(), 8);
  // FindBin takes DCM numbers, not bin numbers. The higher DCM is on x and the lower on y, and the
  // mirrored bin checked next stays 0.
  EXPECT_FLOAT_EQ(map->GetBinContent(map->GetXaxis()->FindBin(7), map->GetYaxis()->FindBin(3)), 5);
  EXPECT_FLOAT_EQ(map->GetBinContent(map->GetXaxis()->FindBin(3), map->GetYaxis()->FindBin(7)), 0);
  EXPECT_STREQ(map->GetTitle(), "Relative offsets (ns), all runs, DCM Y- DCM X");
  EXPECT_STREQ(map->GetXaxis()->GetTitle(), "dcm X");
  EXPECT_STREQ(map->GetYaxis()->GetTitle(), "dcm Y");
  struct Graph {
    const char* name;
    const char* title;
    int points;
  } graphs[] = {
    {"grAbsOffset_total", "Absolute DCM timing offsets (ns), all runs", 8},
    {"grStatsOffset_total", "Number of track segments used by dcm, all runs", 8},
    {"grAbsOffset_run_4", "Absolute DCM timing offsets (ns) for run: 4", 8},
    {"grStatsOffset_run_4", "Number of track segments used by dcm for run: 4", 8},
    {"grAbsOffset_dcm_3", "Absolute DCM timing offsets (ns) across all run for dcm: 3", 1},
    {"grStatsOffset_dcm_8", "Number of track segments used for all runs by dcm: 8", 1},
  };
  for (const Graph& g : graphs) {
    // Graphs read from a file belong to the reader.
    const std::unique_ptr<TGraph> gr(f->Get<TGraph>((std::string("offsets/") + g.name).c_str()));
    ASSERT_NE(gr, nullptr) << g.name;
    EXPECT_STREQ(gr->GetTitle(), g.title);
    EXPECT_EQ(gr->GetN(), g.points) << g.name;
  }
}

TEST_F(DCMTimingOffsetTest, UnwritableFileEndsTheJobWithoutPartialFile)
{
  // A directory where the file should go: the final rename cannot replace it.
  fs::create_directory("calib_abs_dcm_delay_consts_mc.csv");
  art::test::TestJob job(Config("MinDCM: 1 MaxDCM: 3 MinCount: 2 OverrideRef: true RefDCM: 1 RefOffset: 2"));
  std::vector<std::unique_ptr<caldp::DCMSummary>> subs;
  subs.push_back(Summary(ThreeDCMPairs(), {{1, 5}}, 1, 2));
  Feed(job, 1, std::move(subs));
  const std::string what = Failure(job);
  // The failure must name the target file, remove the temporary one and leave the directory in its
  // way untouched.
  EXPECT_NE(what.find("calib_abs_dcm_delay_consts_mc.csv"), std::string::npos) << what;
  EXPECT_FALSE(fs::exists("calib_abs_dcm_delay_consts_mc.csv.tmp"));
  EXPECT_TRUE(fs::is_directory("calib_abs_dcm_delay_consts_mc.csv"));
}

TEST_F(DCMTimingOffsetTest, MissingSubrunSummaryNamesTheLabel)
{
  art::test::TestJob job(Config("MinDCM: 1 MaxDCM: 6 MinCount: 2 OverrideRef: false"));
  // Feed() is not used, because it would put a summary into the subrun; the event alone makes the
  // subrun exist without one.
  job.addEvent({1, 1, 1});
  const std::string what = Failure(job);
  EXPECT_NE(what.find("pairs"), std::string::npos) << what;
}

}  // namespace
