// The discrete tracker's and the view merger's operations outside a job, on the 16-plane test
// detector: direction scores, the window rule of short extensions, parasite tracks, the
// adjacency rule of same-view tracks and the pairing of single-plane tracks.
#include "DiscreteTracker/DiscreteTracker.h"
#include "DiscreteTracker/ViewMerger.h"

#include "Calibrator/Calibrator.h"
#include "DiscreteTracker/test/LatticeTestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

namespace {

fhicl::ParameterSet TrackerConfig(double minDot)
{
  return fhicl::ParameterSet::make("ClusterInput: \"slicer\" ConsiderBadChans: false MinDotProduct: " +
                                   std::to_string(minDot) +
                                   " VerticalTrackMinCells: 3 OnlyOneTrack: false ObeyPreselection: false "
                                   "DebugFile: \"/dev/null\"");
}

fhicl::ParameterSet MergerConfig()
{
  return fhicl::ParameterSet::make(
    "SliceInput: \"slicer\" TrackInput: \"discretetrack\" DebugFile: \"/dev/null\" ObeyPreselection: false");
}

/// A one-view track of the hits (plane, cell), straight from the first to the last hit.
rb::Track ViewTrack(dttest::HitStore& store, const std::vector<std::pair<int, int>>& cells)
{
  const art::PtrVector<rb::CellHit> hits = store.Add(cells);
  const auto a = dttest::VZ(cells.front().first, cells.front().second);
  const auto b = dttest::VZ(cells.back().first, cells.back().second);
  const geo::View_t view = dttest::Geom().Plane(cells.front().first)->View();
  rb::Track t(hits, view, a.first, a.second, b.first - a.first, b.second - a.second + 1e-3, 0);
  t.AppendTrajectoryPoint(b.first, b.second + 1e-3);
  return t;
}

class ModulesTest : public ::testing::Test {
protected:
  void SetUp() override { dttest::SetChannels({}); }
  dttest::HitStore fHits;
};

TEST_F(ModulesTest, DotScores)
{
  EXPECT_DOUBLE_EQ(dt::DiscreteTracker::DotScoreHelper(0, 0), 1);
  EXPECT_NEAR(dt::DiscreteTracker::DotScoreHelper(1, -1), 0, 1e-12);  // perpendicular
  EXPECT_NEAR(dt::DiscreteTracker::DotScoreHelper(0, 1), 1 / std::sqrt(2.0), 1e-12);

  // Candidates of one line through x planes 1, 3, 5: overlapping gradient ranges score 1; a
  // candidate of one gate has no direction.
  dt::View view(fHits.Add({{1, 30}, {3, 30}, {5, 30}, {7, 30}}), false);
  const auto map = view.MakeChunks();
  dt::Cand a(geo::kX, true), one(geo::kX, true);
  for (int p : {1, 3}) {
    const dt::Chunk& c = map.at(p).at(1);
    a.AddChunk(c, dt::kDownstream);
    ASSERT_TRUE(a.TryAddSeg(c.GetSegs().first, dt::kDownstream, true));
    ASSERT_TRUE(a.TryAddSeg(c.GetSegs().second, dt::kDownstream, true));
  }
  one.AddChunk(map.at(5).at(1), dt::kDownstream);
  ASSERT_TRUE(one.TryAddSeg(map.at(5).at(1).GetSegs().first, dt::kDownstream, true));
  EXPECT_EQ(dt::DiscreteTracker::DotScore(a, a, false), 1);
  EXPECT_EQ(dt::DiscreteTracker::DotScore(a, one, false), -1);
  EXPECT_EQ(dt::DiscreteTracker::DotScore(one, a, true), -1);
}

// With "MinDotProduct" above 1 no direction agrees well enough, so a window of two gates is never
// extended; a window of three or more gates extends whatever its score.
TEST_F(ModulesTest, ShortWindowsNeedDirectionAgreement)
{
  dt::View view(fHits.Add({{1, 30}, {3, 30}, {5, 30}, {7, 30}}), false);
  const auto map = view.MakeChunks();
  const dt::Chunk& c1 = map.at(1).at(1);
  const dt::Chunk& c3 = map.at(3).at(1);
  dt::Cand small(geo::kX, true);
  small.AddChunk(c1, dt::kDownstream);
  ASSERT_TRUE(small.TryAddSeg(c1.GetSegs().first, dt::kDownstream, true));
  ASSERT_TRUE(small.TryAddSeg(c1.GetSegs().second, dt::kDownstream, true));
  dt::Cand large = small;
  large.AddChunk(c3, dt::kDownstream);
  ASSERT_TRUE(large.TryAddSeg(c3.GetSegs().first, dt::kDownstream, true));

  for (const double minDot : {0.5, 1.5}) {
    const dt::DiscreteTracker tracker(TrackerConfig(minDot));
    dt::Cand s = small, l = large;
    EXPECT_EQ(tracker.TryExtendCandOne(s, view, map, dt::kDownstream, small, false, false), minDot < 1) << minDot;
    EXPECT_EQ(s.NSegs(), minDot < 1 ? 3 : 2) << "refused extensions leave the candidate as it was";
    EXPECT_TRUE(tracker.TryExtendCandOne(l, view, map, dt::kDownstream, large, false, false)) << minDot;
    EXPECT_EQ(l.NSegs(), 4);
  }
}

// A straight view gives one track whose hits are exactly the line's; a short track lying in the
// cells just above it in every hit is absorbed, one with a hit away from it is not.
TEST_F(ModulesTest, ParasiteTracks)
{
  const dt::DiscreteTracker tracker(TrackerConfig(0.9));
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> parasite;
    std::size_t tracks;
  };
  const std::vector<Case> cases = {
    {"beside in every hit", {{5, 31}, {7, 31}, {9, 31}}, 1},
    {"below in every hit", {{5, 29}, {7, 29}}, 1},
    {"one hit two cells away", {{5, 31}, {7, 31}, {9, 32}}, 2},
    {"on the very cells", {{5, 30}, {7, 30}}, 2},
  };
  for (const Case& c : cases) {
    std::vector<rb::Track> tracks = {ViewTrack(fHits, c.parasite),
                                     ViewTrack(fHits, {{1, 30}, {3, 30}, {5, 30}, {7, 30}, {9, 30}, {11, 30}})};
    const unsigned int hostCells = tracks[1].NCell();
    tracker.MergeParasiteTracks(tracks);
    ASSERT_EQ(tracks.size(), c.tracks) << c.what;
    EXPECT_EQ(tracks[0].MinPlane(), 1u) << c.what << ": the longest track comes first";
    if (c.tracks == 1) {
      EXPECT_EQ(tracks[0].NCell(), hostCells + c.parasite.size()) << c.what;
    }
  }
}

// The search itself: a straight line in one view is one track with all its hits, whose seed and
// unspliced debug tracks are recorded.
TEST_F(ModulesTest, OneLineOneTrack)
{
  const dt::DiscreteTracker tracker(TrackerConfig(0.9));
  std::vector<rb::Track> seeds, unspliced, chains;
  const auto tracks = tracker.RecoDiscrete(fHits.Add({{1, 20}, {3, 21}, {5, 22}, {7, 23}, {9, 24}, {11, 25}}),
                                           &seeds, &unspliced, &chains);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].NCell(), 6u);
  EXPECT_EQ(tracks[0].View(), geo::kX);
  EXPECT_EQ(seeds.size(), 1u);
  EXPECT_EQ(unspliced.size(), 1u);
  EXPECT_GE(chains.size(), 1u);
  EXPECT_TRUE(tracker.RecoDiscrete(art::PtrVector<rb::CellHit>(), &seeds, &unspliced, &chains).empty());
}

// The adjacency rule of the view merger: the shorter track must lie cell against cell beside the
// longer one in every plane it touches; a plane where the longer has no hit counts as its cell 0.
TEST_F(ModulesTest, AdjacentTracks)
{
  const dt::ViewMerger merger(MergerConfig());
  const std::vector<std::pair<int, int>> longer = {{1, 30}, {3, 30}, {5, 30}, {7, 30}};
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> shorter;
    bool adjacent;
  };
  const std::vector<Case> cases = {
    {"above in every plane", {{3, 31}, {5, 31}}, true},
    {"below in every plane", {{3, 29}, {5, 29}}, true},
    {"one plane two cells off", {{3, 31}, {5, 32}}, false},
    {"a plane without the longer track, cell 1", {{7, 31}, {9, 1}}, true},
    {"a plane without the longer track, cell 5", {{7, 31}, {9, 5}}, false},
    {"single plane", {{3, 31}, {3, 32}}, false},
  };
  for (const Case& c : cases) {
    const rb::Track a = ViewTrack(fHits, longer), b = ViewTrack(fHits, c.shorter);
    EXPECT_EQ(merger.Adjacent(a, b), c.adjacent) << c.what;
    EXPECT_EQ(merger.Adjacent(b, a), c.adjacent) << c.what << " (either order)";
  }

  // The merge: the longer absorbs the shorter; single-plane tracks are left alone.
  std::list<rb::Track> trks = {ViewTrack(fHits, {{3, 31}, {5, 31}}), ViewTrack(fHits, longer),
                               ViewTrack(fHits, {{9, 40}, {9, 41}})};
  merger.MergeAdjacentTracks(trks);
  ASSERT_EQ(trks.size(), 2u);
  EXPECT_EQ(trks.front().NCell(), 6u);
  EXPECT_EQ(trks.back().NCell(), 2u);
}

// Single-plane tracks pair first come first served with a track one plane away.
TEST_F(ModulesTest, VerticalPairs)
{
  const dt::ViewMerger merger(MergerConfig());
  std::list<rb::Track> xs = {ViewTrack(fHits, {{5, 10}, {5, 11}}), ViewTrack(fHits, {{9, 10}, {9, 11}})};
  std::list<rb::Track> ys = {ViewTrack(fHits, {{2, 20}, {2, 21}}), ViewTrack(fHits, {{6, 20}, {6, 22}}),
                             ViewTrack(fHits, {{4, 20}, {4, 21}})};
  const std::vector<rb::Track> out = merger.MatchVerticals(xs, ys);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].MaxPlane(), 6u) << "plane 5 pairs with the first y track in list order one plane away";
  EXPECT_EQ(out[0].NTrajectoryPoints(), 2u);
  EXPECT_EQ(xs.size(), 1u);
  EXPECT_EQ(ys.size(), 2u);
}

// The vertex of the merger: with no crossing of track ends it falls back to the longest track's
// start.
TEST_F(ModulesTest, MergerVertexFallsBackToTheLongestStart)
{
  const dt::ViewMerger merger(MergerConfig());
  EXPECT_EQ(merger.FindVertex({}), nullptr);
  const rb::Track x1 = ViewTrack(fHits, {{1, 30}, {3, 31}, {5, 32}, {7, 33}});
  const rb::Track y1 = ViewTrack(fHits, {{2, 30}, {4, 31}, {6, 32}, {8, 33}});
  const rb::Track x2 = ViewTrack(fHits, {{7, 10}, {9, 11}, {11, 12}, {13, 13}, {15, 14}});
  const rb::Track y2 = ViewTrack(fHits, {{6, 50}, {8, 51}, {10, 52}, {12, 53}, {14, 54}});
  const rb::Track a = x1.ZipWith(y1), b = x2.ZipWith(y2);
  const auto vtx = merger.FindVertex({a, b});
  ASSERT_NE(vtx, nullptr);
  const rb::Track& longest = a.TotalLength() > b.TotalLength() ? a : b;
  EXPECT_NEAR(vtx->GetZ(), longest.Start().Z(), 1e-9);
  EXPECT_NEAR(vtx->GetX(), longest.Start().X(), 1e-9);
}

// Two tracks whose trajectories the zip refuses (every merged point at one z, then a remaining
// point with no segment of any z extent to continue along) are no pair: the score rejects them
// instead of ending the job.
TEST_F(ModulesTest, UnzippablePairIsRejected)
{
  const dt::ViewMerger merger(MergerConfig());
  rb::Track x(fHits.Add({{1, 30}, {3, 30}, {5, 30}}), geo::kX, 0, 0, 0, 10, 0);
  x.AppendTrajectoryPoint(5, 0);
  x.AppendTrajectoryPoint(6, 30);
  rb::Track y(fHits.Add({{2, 30}, {4, 30}}), geo::kY, 0, 0, 0, 10, 0);
  y.AppendTrajectoryPoint(9, 0);
  ASSERT_THROW(x.ZipWith(y), cet::exception);
  EXPECT_EQ(merger.ScoreForExtension(rb::HitMap(), x, y), 1e12);
  std::list<rb::Track> xs = {x}, ys = {y};
  EXPECT_TRUE(merger.MatchTracks(rb::HitMap(), xs, ys).empty());
  EXPECT_EQ(xs.size(), 1u);
}

// The pairing of multi-plane tracks: of two equal scores the earlier y track wins, each track
// pairs once, and an extension across more than 4 empty good cells rejects the pair.
TEST_F(ModulesTest, PairingOrderAndUnexplainedCells)
{
  static const bool calibrator = [] {
    dttest::Services().reg->add(std::make_unique<calib::Calibrator>(fhicl::ParameterSet::make("UseTables: false")));
    return true;
  }();
  ASSERT_TRUE(calibrator);
  const dt::ViewMerger merger(MergerConfig());
  const auto line = [](int first, int last) {
    std::vector<std::pair<int, int>> cells;
    for (int p = first; p <= last; p += 2) cells.emplace_back(p, 30);
    return cells;
  };
  const rb::Track x = ViewTrack(fHits, line(1, 15));
  const rb::Track yLong = ViewTrack(fHits, line(2, 14));
  const rb::Track yShort = ViewTrack(fHits, line(2, 4));
  rb::HitMap slice, shortSlice;  // the x track with the long, or with the short y track
  for (const rb::Track* t : {&x, &yLong}) slice.Add(t->AllCells());
  for (const rb::Track* t : {&x, &yShort}) shortSlice.Add(t->AllCells());

  std::list<rb::Track> xs = {x}, ys = {yLong, yLong};
  const auto out = merger.MatchTracks(slice, xs, ys);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(xs.empty());
  ASSERT_EQ(ys.size(), 1u) << "the second of two equal y tracks stays";

  EXPECT_LT(merger.ScoreForExtension(slice, x, yLong), 1e10);
  EXPECT_EQ(merger.CountUnexplainedOnLine(shortSlice, yShort.Stop(), x.ZipWith(yShort).Stop(), geo::kY), 5)
    << "the y planes 6-14 the short track does not reach";
  EXPECT_EQ(merger.ScoreForExtension(shortSlice, x, yShort), 1e12);
  // Those cells of low efficiency do not count.
  dttest::SetChannels({}, {{6, 30}, {8, 30}, {10, 30}, {12, 30}, {14, 30}});
  EXPECT_LT(merger.ScoreForExtension(shortSlice, x, yShort), 1e10);
}

// The seed search's memo of gate-pair bounds gives the very ranges and answers of the plain
// gate test, also when one memo serves several candidates and is then reset to another gate.
TEST_F(ModulesTest, GateMemoGivesThePlainAnswers)
{
  dt::View view(fHits.Add({{1, 30}, {3, 31}, {5, 32}, {7, 33}, {7, 40}, {9, 34}}), false);
  const auto map = view.MakeChunks();
  std::vector<dt::Segment> gates;  // entry and exit of the up chunk of each hit on the line, numbered
  dt::Segment offLine;             // the entry of the chunk of the hit in cell 40
  for (const auto& [plane, chunks] : map)
    for (const dt::Chunk& c : chunks) {
      if (!c.Up() || !c.HasHits() || c.EntryCellLo() != c.ExitCellHi()) continue;  // one-cell up chunks
      if (c.EntryCellLo() == 40) {
        offLine = c.GetSegs().first;
        offLine.id = 100;
        continue;
      }
      for (dt::Segment g : {c.GetSegs().first, c.GetSegs().second}) {
        g.id = static_cast<int>(gates.size());
        gates.push_back(g);
      }
    }
  ASSERT_EQ(gates.size(), 10u);
  dt::GateMemo memo;
  for (std::size_t first : {0u, 2u}) {  // two candidates sharing their later gates
    dt::Cand plain(geo::kX, true), memoised(geo::kX, true);
    for (std::size_t g = first; g < gates.size(); ++g) {
      ASSERT_TRUE(plain.TryAddSeg(gates[g], dt::kDownstream, true)) << "gate " << g;
      memo.Reset(gates[g], 101);
      ASSERT_TRUE(memoised.TryAddSeg(gates[g], dt::kDownstream, true, &memo)) << "gate " << g;
      EXPECT_EQ(plain.MinGradient(), memoised.MinGradient()) << "gate " << g;
      EXPECT_EQ(plain.MaxGradient(), memoised.MaxGradient()) << "gate " << g;
      EXPECT_EQ(plain.MinIntercept(), memoised.MinIntercept()) << "gate " << g;
      EXPECT_EQ(plain.MaxIntercept(), memoised.MaxIntercept()) << "gate " << g;
    }
    // The entry of the off-line chunk after the exit at plane 9: refused both ways.
    memo.Reset(offLine, 101);
    EXPECT_FALSE(plain.TryAddSeg(offLine, dt::kDownstream, true));
    EXPECT_FALSE(memoised.TryAddSeg(offLine, dt::kDownstream, true, &memo));
  }
}

using ModulesDeathTest = ModulesTest;
TEST_F(ModulesDeathTest, BrokenPreconditionsStop)
{
  const dt::ViewMerger merger(MergerConfig());
  const rb::Track x = ViewTrack(fHits, {{1, 30}, {3, 30}, {5, 30}});
  const rb::Track y = ViewTrack(fHits, {{2, 30}, {4, 30}});
  EXPECT_DEATH(merger.MatchScore(0, x, x), "dStart > 0");
  EXPECT_DEATH(merger.Adjacent(x, y), "a.View\\(\\) == b.View\\(\\)");
  EXPECT_DEATH(merger.JoinTracks(x, y), "parta.View\\(\\) == partb.View\\(\\)");
  EXPECT_DEATH(merger.FakeThirdDimension(x.ZipWith(y), {}), "!trk.Is3D\\(\\)");
  const dt::DiscreteTracker tracker(TrackerConfig(0.9));
  dt::Chain empty;
  EXPECT_DEATH(tracker.CheckAndFixSparseChain(empty), "!chunks.empty\\(\\)");
}

}  // namespace
