#include "BadChanList/BadChanList.h"

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

rawdata::RawDigit digit(unsigned plane, unsigned cell)
{
  rawdata::RawDigit d;
  d.SetChannel(daqchannelmap::DAQChannelMap::encodeLChan(2, plane, cell));
  return d;
}

class BadChanListTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fDir = std::filesystem::temp_directory_path() / ("badchanlist-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fDir);
    std::ofstream(fDir / "bad.txt") << "onyx-bad-channels 1\n"
                                       "13000 13999 100 5 bad\n"
                                       "14000 14000 100 6 loweff\n";
    const char* path = std::getenv("FW_SEARCH_PATH");
    fSearchPath = path ? path : "";
    ::setenv("FW_SEARCH_PATH", ("/nonexistent:" + fDir.string() + ":" + fSearchPath).c_str(), 1);
  }
  void TearDown() override
  {
    ::setenv("FW_SEARCH_PATH", fSearchPath.c_str(), 1);
    std::filesystem::remove_all(fDir);
  }

  chaninfo::BadChanList make(const std::string& config)
  {
    return chaninfo::BadChanList(fhicl::ParameterSet::make(config), fRegistry);
  }

  std::filesystem::path fDir;
  std::string fSearchPath;
  art::ActivityRegistry fRegistry;
};

TEST_F(BadChanListTest, ConfigurationListsAndFileFollowTheRun)
{
  auto list = make("BadChannels: [3999, 12345] LowEffChannels: [7] BadChanFile: \"bad.txt\"");
  EXPECT_EQ(fRegistry.sPreBeginRun.size(), 1u);
  const std::vector<std::tuple<int, bool, bool>> runs = {
      // run, (100,5) bad, (100,6) low efficiency
      {12999, false, false}, {13000, true, false}, {14000, false, true}, {20000, false, false}};
  for (auto [run, bad, low] : runs) {
    list.LoadRun(run);
    EXPECT_TRUE(list.IsBad(3, 999)) << run;
    EXPECT_TRUE(list.IsBad(12, 345)) << run;
    EXPECT_TRUE(list.IsLowEfficiency(0, 7)) << run;
    EXPECT_EQ(list.IsBad(100, 5), bad) << run;
    EXPECT_EQ(list.IsLowEfficiency(100, 6), low) << run;
    EXPECT_FALSE(list.IsBad(100, 6)) << run;
    // Channels that do not exist are not bad.
    EXPECT_FALSE(list.IsBad(0, 150)) << run;
    EXPECT_FALSE(list.IsBad(-1, 5)) << run;
  }
  list.LoadRun(13000);
  EXPECT_EQ(list.NBadChannels(), 3u);
  EXPECT_EQ(list.NLowEffChannels(), 1u);
}

TEST_F(BadChanListTest, ApplyRemovesBadDigitsAndKeepsTheOrder)
{
  auto list = make("BadChannels: [1002, 5000]");
  const std::vector<rawdata::RawDigit> digits = {digit(0, 1), digit(1, 2), digit(5, 0),
                                                 digit(1, 3), digit(1, 2), digit(7, 7)};
  std::vector<const rawdata::RawDigit*> ptrs;
  for (const auto& d : digits) ptrs.push_back(&d);
  list.Apply(ptrs);
  ASSERT_EQ(ptrs.size(), 3u);
  EXPECT_EQ(ptrs[0], &digits[0]);
  EXPECT_EQ(ptrs[1], &digits[3]);
  EXPECT_EQ(ptrs[2], &digits[5]);
  std::vector<const rawdata::RawDigit*> empty;
  list.Apply(empty);
  EXPECT_TRUE(empty.empty());

  std::vector<art::Ptr<rawdata::RawDigit>> refs;
  for (std::size_t i = 0; i < digits.size(); ++i)
    refs.emplace_back(art::ProductID(), &digits[i], i);
  list.Apply(refs);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[0].key(), 0u);
  EXPECT_EQ(refs[1].key(), 3u);
  EXPECT_EQ(refs[2].key(), 5u);
}

TEST_F(BadChanListTest, BadConfigurationEndsTheJobWithItsText)
{
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"BadChannels: [-5]", "channel key -5 in \"BadChannels\""},
      {"BadChanFile: \"missing.txt\"", "\"missing.txt\" (key \"BadChanFile\") not found"},
  };
  for (const auto& [config, expected] : cases) {
    try {
      make(config);
      ADD_FAILURE() << "no exception for " << config;
    } catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "BadChanList");
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
  std::ofstream(fDir / "broken.txt") << "onyx-bad-channels 1\n1 2 3 bad\n";
  try {
    make("BadChanFile: \"broken.txt\"");
    ADD_FAILURE() << "no exception for a malformed file";
  } catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("broken.txt', line 2"), std::string::npos) << e.what();
  }
}

}  // namespace

#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

namespace {

// In a job the list of each run is in place before anything of the run is processed.
TEST_F(BadChanListTest, JobRefreshesTheListBeforeEachRun)
{
  art::test::TestJob job(R"(process_name: T
      services: { BadChanList: { BadChanFile: "bad.txt" } })");
  job.addEvent({13000, 1, 1});
  job.addEvent({14000, 1, 1});
  job.addEvent({14001, 1, 1});
  std::vector<std::tuple<int, bool, bool>> seen;
  job.onEvent([&](art::Event const&) {
    art::ServiceHandle<chaninfo::BadChanList> list;
    seen.emplace_back(list->RunNumber(), list->IsBad(100, 5), list->IsLowEfficiency(100, 6));
  });
  job.run();
  EXPECT_EQ(seen, (std::vector<std::tuple<int, bool, bool>>{
                      {13000, true, false}, {14000, false, true}, {14001, false, false}}));
}

}  // namespace

namespace {

// A data run with the conditions tables in CSV files: the channels whose rate state is not 0 while
// the run lasts are bad; states that ended before the run, or start after it, do not count.
TEST_F(BadChanListTest, DataRunTakesTheRateStatesOfTheRun)
{
  const auto csv = fDir / "conditions" / "FarDet";
  std::filesystem::create_directories(csv);
  // Run 13000: 2015-01-01 00:00:00 to 01:00:00 UTC (1420070400 ... 1420074000).
  std::ofstream(csv / "runs.csv")
      << "#run,tstart,tstop,nevents,configid,nsubruns,nactivechan,partition,runtype\n"
         "13000,2015-01-01 00:00:00,2015-01-01 01:00:00,10,1,1,100,1,physics\n";
  std::ofstream(csv / "daqresourcesbyrun.csv") << "#run,resource_type,appname\n";
  std::ofstream(csv / "chanratestate.csv") << "#state,channel,tv,datatype,tag\n"
                                              "1,100005,1420000000,2,v1\n"  // bad since before
                                              "0,100006,1420000000,2,v1\n"
                                              "2,100006,1420071000,2,v1\n"  // bad within the run
                                              "1,100007,1420000000,2,v1\n"
                                              "0,100007,1420060000,2,v1\n"  // good again before
                                              "1,100008,1420080000,2,v1\n"  // bad only after
                                              "1,100009,1420000000,1,v1\n"  // simulation rows
                                              "1,100010,1420000000,2,v2\n";  // another tag
  ::setenv("ONYX_CONDITIONS_CSV_DIR", (fDir / "conditions").c_str(), 1);

  art::test::TestJob job(R"(process_name: T
      services: { RunHistoryService: { Detector: "FarDet" }
                  BadChanList: { UseCondDB: true ValidityTag: "v1" BadChannels: [1] } })");
  job.addEvent({13000, 1, 1});
  job.addEvent({5, 1, 1});
  std::vector<std::vector<bool>> seen;
  job.onEvent([&](art::Event const&) {
    art::ServiceHandle<chaninfo::BadChanList> list;
    std::vector<bool> bad;
    for (int cell = 5; cell <= 10; ++cell) bad.push_back(list->IsBad(100, cell));
    bad.push_back(list->IsBad(0, 1));
    seen.push_back(bad);
  });
  job.run();
  ::unsetenv("ONYX_CONDITIONS_CSV_DIR");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::vector<bool>{true, true, false, false, false, false, true}));
  // A simulation run reads no table.
  EXPECT_EQ(seen[1], (std::vector<bool>{false, false, false, false, false, false, true}));
}

}  // namespace
