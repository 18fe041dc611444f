#include "BadChanList/ChannelStates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace chaninfo;

namespace {

TEST(ChannelStates, MarksAndAnswers)
{
  ChannelStates s;
  s.Mark(3, 999, ChanState::kBad);
  s.MarkKey(12345, ChanState::kBad);  // plane 12, cell 345
  s.MarkKey(7, ChanState::kLowEfficiency);
  EXPECT_TRUE(s.IsBad(3, 999));
  EXPECT_TRUE(s.IsBad(12, 345));
  EXPECT_FALSE(s.IsLowEfficiency(12, 345));
  EXPECT_TRUE(s.IsLowEfficiency(0, 7));
  EXPECT_FALSE(s.IsBad(0, 7));
  // Neighbours, channels beyond the store and negative numbers are not bad.
  for (auto [p, c] : std::vector<std::pair<int, int>>{
           {3, 998}, {3, 1000}, {2, 999}, {12, 344}, {4000, 0}, {3, 100000}, {-1, 0}, {0, -1}})
    EXPECT_FALSE(s.IsBad(p, c)) << p << "," << c;
  EXPECT_EQ(s.NBad(), 2u);
  EXPECT_EQ(s.NLowEfficiency(), 1u);
  s.Mark(3, 999, ChanState::kBad);
  EXPECT_EQ(s.NBad(), 2u);
  EXPECT_THROW(s.MarkKey(-1, ChanState::kBad), BadChanError);
  s.Clear();
  EXPECT_FALSE(s.IsBad(3, 999));
  EXPECT_EQ(s.NBad(), 0u);
}

class BadChanFile : public ::testing::Test {
protected:
  std::string write(const std::string& text)
  {
    fPath = std::filesystem::temp_directory_path() /
            ("badchan-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(fPath) << text;
    return fPath.string();
  }
  void TearDown() override { std::filesystem::remove(fPath); }
  std::filesystem::path fPath;
};

TEST_F(BadChanFile, EntriesHoldForTheirRuns)
{
  const auto entries = ReadBadChanFile(write("# bad channels\n"
                                             "onyx-bad-channels 1\n"
                                             "13000 13999 100 5 bad\n"
                                             "0 2147483647 7 64 loweff\n"
                                             "14000 14000 100 6 bad\n"));
  ASSERT_EQ(entries.size(), 3u);
  const std::vector<std::tuple<int, bool, bool, bool>> runs = {
      // run, (100,5) bad, (100,6) bad, (7,64) low efficiency
      {12999, false, false, true},
      {13000, true, false, true},
      {13999, true, false, true},
      {14000, false, true, true},
      {14001, false, false, true}};
  for (auto [run, bad5, bad6, low] : runs) {
    ChannelStates s;
    MarkEntriesForRun(entries, run, s);
    EXPECT_EQ(s.IsBad(100, 5), bad5) << run;
    EXPECT_EQ(s.IsBad(100, 6), bad6) << run;
    EXPECT_EQ(s.IsLowEfficiency(7, 64), low) << run;
  }
}

TEST_F(BadChanFile, MalformedFiles)
{
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "is empty"},
      {"1 2 3 4 bad\n", "line 1: the first line must be"},
      {"onyx-bad-channels 2\n", "line 1: the first line must be"},
      {"onyx-bad-channels 1\n1 2 3 bad\n", "line 2: expected"},
      {"onyx-bad-channels 1\n1 2 3 4 bad extra\n", "line 2: expected"},
      {"onyx-bad-channels 1\n1 2 3x 4 bad\n", "line 2: expected"},
      {"onyx-bad-channels 1\n5 4 3 4 bad\n", "line 2: run range 5 ... 4"},
      {"onyx-bad-channels 1\n1 2 -3 4 bad\n", "line 2: plane -3"},
      {"onyx-bad-channels 1\n1 2 3 4 dead\n", "line 2: state 'dead'"},
  };
  for (const auto& [text, expected] : cases) {
    const std::string path = write(text);
    try {
      ReadBadChanFile(path);
      ADD_FAILURE() << "no exception for: " << text;
    } catch (const BadChanError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadBadChanFile("/nonexistent/bad.txt"), BadChanError);
}

}  // namespace
