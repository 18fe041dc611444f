// The grid of one view and its chunks on the 16-plane test detector.
#include "DiscreteTracker/View.h"

#include "DiscreteTracker/test/LatticeTestEnv.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using dttest::SetChannels;

struct ChunkCells {
  int inLo, inHi, outLo, outHi;
  bool up;
  int nhits;
  bool operator==(const ChunkCells&) const = default;
};

std::vector<ChunkCells> Cells(const std::vector<dt::Chunk>& chunks)
{
  std::vector<ChunkCells> ret;
  for (const auto& c : chunks)
    ret.push_back({c.EntryCellLo(), c.EntryCellHi(), c.ExitCellLo(), c.ExitCellHi(), c.Up(),
                   static_cast<int>(c.AllHits().size())});
  return ret;
}

class ViewTest : public ::testing::Test {
protected:
  void SetUp() override { SetChannels({}); }
  void TearDown() override { SetChannels({}); }
  dttest::HitStore fHits;
};

TEST_F(ViewTest, ChunksOfOneRunComeInTheirOrder)
{
  // Cells 3 to 7 of plane 2 with cell 5 dead.
  SetChannels({{2, 5}});
  dt::View view(fHits.Add({{2, 3}, {2, 4}, {2, 6}, {2, 7}}), true);
  const auto map = view.MakeChunks();
  ASSERT_EQ(map.size(), 1u);
  const std::vector<ChunkCells> expected = {
    {4, 5, 3, 3, false, 2}, {3, 3, 4, 5, true, 2},  // hits 3, 4
    {7, 7, 3, 3, false, 4}, {3, 3, 7, 7, true, 4},  // hits 3, 4, 6, 7
    {7, 7, 5, 6, false, 2}, {5, 6, 7, 7, true, 2},  // hits 6, 7
    {5, 5, 5, 5, false, 0}, {5, 5, 5, 5, true, 0},  // the dead cell
  };
  EXPECT_EQ(Cells(map.at(2)), expected);
  for (const auto& c : map.at(2)) {
    EXPECT_LE(c.BottomExtremeCell(), c.BottomHitCell());
    EXPECT_LE(c.TopHitCell(), c.TopExtremeCell());
  }
}

TEST_F(ViewTest, RunsAndChunkShapes)
{
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> hits;
    std::set<std::pair<int, int>> bad, lowEff;
    std::vector<ChunkCells> chunks;  // of plane 4
    std::vector<bool> worthShowering;
  } cases[] = {
    {"one hit cell", {{4, 20}}, {}, {}, {{20, 20, 20, 20, false, 1}, {20, 20, 20, 20, true, 1}}, {false, false}},
    {"dead cells at both ends of one hit",
     {{4, 20}},
     {{4, 19}, {4, 21}},
     {},
     {{20, 21, 19, 20, false, 1}, {19, 20, 20, 21, true, 1}, {19, 19, 19, 19, false, 0}, {19, 19, 19, 19, true, 0},
      {21, 21, 21, 21, false, 0}, {21, 21, 21, 21, true, 0}},
     {true, true, false, false, false, false}},
    {"two runs: the higher one first",
     {{4, 10}, {4, 30}},
     {},
     {},
     {{30, 30, 30, 30, false, 1}, {30, 30, 30, 30, true, 1}, {10, 10, 10, 10, false, 1}, {10, 10, 10, 10, true, 1}},
     {false, false, false, false}},
    {"a hit in a low-efficiency cell is kept", {{4, 20}}, {}, {{4, 20}},
     {{20, 20, 20, 20, false, 1}, {20, 20, 20, 20, true, 1}}, {false, false}},
    {"two adjacent hits", {{4, 20}, {4, 21}}, {}, {},
     {{21, 21, 20, 20, false, 2}, {20, 20, 21, 21, true, 2}}, {true, true}},
  };
  for (const auto& c : cases) {
    SetChannels(c.bad, c.lowEff);
    dt::View view(fHits.Add(c.hits), true);
    const auto map = view.MakeChunks();
    ASSERT_TRUE(map.count(4)) << c.what;
    EXPECT_EQ(Cells(map.at(4)), c.chunks) << c.what;
    std::vector<bool> worth;
    for (const auto& ch : map.at(4)) worth.push_back(ch.IsWorthShowering());
    EXPECT_EQ(worth, c.worthShowering) << c.what;
  }
}

TEST_F(ViewTest, HitInBadCellIsIgnored)
{
  SetChannels({{4, 20}});
  dt::View view(fHits.Add({{4, 20}, {4, 30}}), true);
  EXPECT_EQ(view.Channel(4, 20).Type(), dt::Channel::kDead);
  EXPECT_EQ(view.Channel(4, 30).Type(), dt::Channel::kHit);
  // Without bad channels nothing is dead.
  dt::View plain(fHits.Add({{4, 20}, {4, 30}}), false);
  EXPECT_EQ(plain.Channel(4, 20).Type(), dt::Channel::kHit);
}

TEST_F(ViewTest, MarginsAtTheEdgesOfThePlane)
{
  const unsigned int ncells = dttest::Geom().Plane(4)->Ncells();
  struct Case {
    std::vector<std::pair<int, int>> hits;
    unsigned int minCell, nchannels;
  } cases[] = {
    {{{4, 0}, {4, 1}}, 0, 3},
    {{{4, 5}}, 4, 3},
    {{{4, static_cast<int>(ncells) - 1}}, ncells - 2, 2},
  };
  for (const auto& c : cases) {
    dt::View view(fHits.Add(c.hits), true);
    EXPECT_EQ(view.MinCell(), c.minCell);
    EXPECT_EQ(view.NChannels(4), c.nchannels);
  }
}

TEST_F(ViewTest, AllDeadPlaneIsSteppedOver)
{
  SetChannels({{4, 9}, {4, 10}, {4, 11}});
  dt::View view(fHits.Add({{2, 10}, {6, 10}}), true);
  EXPECT_EQ(view.Planes(), (std::set<unsigned int>{2, 6}));
  EXPECT_EQ(view.NextPlane(2), 6);
  EXPECT_EQ(view.PrevPlane(6), 2);
  EXPECT_EQ(view.AdjacentPlane(2, dt::kDownstream), 6);
  EXPECT_EQ(view.NextPlane(6), -1);
  EXPECT_EQ(view.PrevPlane(2), -1);
  EXPECT_EQ(view.NextPlane(4), -1);  // not a grid plane
  EXPECT_FALSE(view.Outside(4, 10));
  EXPECT_FALSE(view.MakeChunks().count(4));
  // Without bad channels the plane stays.
  dt::View plain(fHits.Add({{2, 10}, {6, 10}}), false);
  EXPECT_EQ(plain.NextPlane(2), 4);
}

TEST_F(ViewTest, OtherViewAndFoundHits)
{
  dt::View view(fHits.Add({{4, 10}, {4, 11}, {4, 12}}), true);
  EXPECT_EQ(view.GeoView(), dttest::Geom().Plane(4)->View());
  const dt::View& ro = view;
  EXPECT_EQ(ro.Channel(3, 11).Type(), dt::Channel::kDead);  // a plane of the other view
  EXPECT_EQ(ro.Channel(4, 40).Type(), dt::Channel::kDead);  // beyond the margin
  EXPECT_TRUE(view.Outside(3, 11));
  EXPECT_TRUE(view.Outside(-1, 11));

  view.Channel(4, 11).MarkHitFound();
  EXPECT_TRUE(ro.Channel(4, 11).EverHit());
  const auto chunks = view.MakeChunks().at(4);
  EXPECT_EQ(Cells(chunks), (std::vector<ChunkCells>{{12, 12, 12, 12, false, 1}, {12, 12, 12, 12, true, 1},
                                                     {10, 10, 10, 10, false, 1}, {10, 10, 10, 10, true, 1}}));
}

TEST_F(ViewTest, SetUpTurnsTheChunkRound)
{
  dt::View view(fHits.Add({{4, 10}, {4, 11}}), false);
  dt::Chunk down = view.MakeChunks().at(4).at(0);
  ASSERT_FALSE(down.Up());
  dt::Chunk up = down;
  up.SetUp(true);
  EXPECT_EQ(std::make_tuple(up.BottomExtremeCell(), up.BottomHitCell(), up.TopHitCell(), up.TopExtremeCell()),
            std::make_tuple(down.BottomExtremeCell(), down.BottomHitCell(), down.TopHitCell(), down.TopExtremeCell()));
  EXPECT_TRUE(up.Matches(down));
  EXPECT_EQ(up.EntryCellLo(), 10);
  EXPECT_EQ(down.EntryCellLo(), 11);
}

using ViewDeathTest = ViewTest;

TEST_F(ViewDeathTest, BrokenPreconditionsStop)
{
  dttest::Services();
  EXPECT_DEATH(dt::View(art::PtrVector<rb::CellHit>(), true), "!chits.empty\\(\\)");
  dt::View view(fHits.Add({{4, 10}}), true);
  EXPECT_DEATH(view.Channel(3, 10), "!Outside\\(plane, cell\\)");
  EXPECT_DEATH(view.Channel(4, 9).MarkHitFound(), "fType == kHit");
  EXPECT_DEATH(view.Channel(4, 9).GetHit(), "fType == kHit");
  EXPECT_DEATH(view.MakeChunkCombos(4, 10, 10), "begin < end");
  EXPECT_DEATH(dt::Chunk(4, 3, 2, 1, 1, true, {}), "cellInLo <= cellInHi");
  EXPECT_DEATH(dt::Chunk(4, 1, 1, 3, 2, true, {}), "cellOutLo <= cellOutHi");
}

}  // namespace
