#include "BadChanList/BadChanList.h"

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The service only needs Channel() of a digit.
struct FakeDigit {
  uint32_t fChannel;
  uint32_t Channel() const { return fChannel; }
};
FakeDigit digit(unsigned plane, unsigned cell)
{
  return {daqchannelmap::DAQChannelMap::encodeLChan(2, plane, cell)};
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
    ::setenv("FW_SEARCH_PATH", ("/nonexistent:" + fDir.string()).c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(fDir); }

  chaninfo::BadChanList make(const std::string& config)
  {
    return chaninfo::BadChanList(fhicl::ParameterSet::make(config), fRegistry);
  }

  std::filesystem::path fDir;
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
  const std::vector<FakeDigit> digits = {digit(0, 1), digit(1, 2), digit(5, 0), digit(1, 3),
                                         digit(1, 2), digit(7, 7)};
  std::vector<const FakeDigit*> ptrs;
  for (const auto& d : digits) ptrs.push_back(&d);
  list.Apply(ptrs);
  ASSERT_EQ(ptrs.size(), 3u);
  EXPECT_EQ(ptrs[0], &digits[0]);
  EXPECT_EQ(ptrs[1], &digits[3]);
  EXPECT_EQ(ptrs[2], &digits[5]);
  std::vector<const FakeDigit*> empty;
  list.Apply(empty);
  EXPECT_TRUE(empty.empty());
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
