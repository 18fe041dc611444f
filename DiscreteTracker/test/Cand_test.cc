// Gates of chunks, straight candidates and chains on the 16-plane test detector.
#include "DiscreteTracker/Cand.h"
#include "DiscreteTracker/Chain.h"
#include "DiscreteTracker/View.h"

#include "DiscreteTracker/test/LatticeTestEnv.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double C = 0.94;
using dttest::VZ;

double HalfW(int plane, int cell) { return dttest::Geom().Plane(plane)->Cell(cell)->HalfW(); }
double HalfD(int plane) { return dttest::Geom().Plane(plane)->Cell(0)->HalfD(); }
double Lower(int plane, int cell) { return VZ(plane, cell).first - HalfW(plane, cell); }
double Upper(int plane, int cell) { return VZ(plane, cell).first + HalfW(plane, cell); }
double PlaneZ(int plane) { return VZ(plane, 0).second; }

/// A gate whose two windows (z and z + 0.94) both span [lo, hi].
dt::Segment Gate(double z, double lo, double hi, bool left, int plane = 2)
{
  return dt::Segment(z, lo, hi, z + C, lo, hi, left, plane, 0, 0);
}

struct Windows {
  double zL, yL0, yL1, zR, yR0, yR1;
};
void ExpectWindows(const dt::Segment& s, const Windows& w, const char* what)
{
  EXPECT_NEAR(s.zL, w.zL, 1e-9) << what;
  EXPECT_NEAR(s.yL0, w.yL0, 1e-9) << what;
  EXPECT_NEAR(s.yL1, w.yL1, 1e-9) << what;
  EXPECT_NEAR(s.zR, w.zR, 1e-9) << what;
  EXPECT_NEAR(s.yR0, w.yR0, 1e-9) << what;
  EXPECT_NEAR(s.yR1, w.yR1, 1e-9) << what;
}

class CandTest : public ::testing::Test {
protected:
  void SetUp() override { dttest::SetChannels({}); }

  /// The up chunks of single hits (plane, cell), from a view of those hits.
  std::vector<dt::Chunk> UpChunks(const std::vector<std::pair<int, int>>& cells)
  {
    dt::View view(fHits.Add(cells), false);
    const auto map = view.MakeChunks();
    std::vector<dt::Chunk> ret;
    for (auto [p, c] : cells) ret.push_back(map.at(p).at(1));
    return ret;
  }

  /// A candidate of `chunks` with both gates of each, less the first entry or the last exit.
  static dt::Cand Build(const std::vector<dt::Chunk>& chunks, bool firstExitOnly = false, bool lastEntryOnly = false)
  {
    dt::Cand cand(dttest::Geom().Plane(chunks.front().Plane())->View(), chunks.front().Up());
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      cand.AddChunk(chunks[k], dt::kDownstream);
      const auto segs = chunks[k].GetSegs();
      if (!(k == 0 && firstExitOnly)) {
        EXPECT_TRUE(cand.TryAddSeg(segs.first, dt::kDownstream, true)) << k;
      }
      if (!(k + 1 == chunks.size() && lastEntryOnly)) {
        EXPECT_TRUE(cand.TryAddSeg(segs.second, dt::kDownstream, true)) << k;
      }
    }
    return cand;
  }

  dttest::HitStore fHits;
};

TEST_F(CandTest, GatesOfChunks)
{
  const int p = 4;
  const double z = PlaneZ(p), d = HalfD(p);
  const auto hit = fHits.Add(p, 20);
  art::PtrVector<rb::CellHit> hits;
  hits.push_back(hit);
  // One hit cell mid-plane: a, c, f, h from cell 20 and its neighbours.
  const double a = Upper(p, 19), c = Upper(p, 20), f = Lower(p, 20), h = Lower(p, 21);
  // Cells 20 to 22 as one chunk.
  const double b3 = Lower(p, 20), c3 = Upper(p, 20), f3 = Lower(p, 22), g3 = Upper(p, 22), h3 = Lower(p, 23);
  // The dead cell 20 alone: the windows open across its gaps.
  const double dd = Lower(p, 21), de = Upper(p, 19);

  struct Case {
    const char* what;
    dt::Chunk chunk;
    bool shower;
    Windows entry, exit;
  } cases[] = {
    {"one-cell up", dt::Chunk(p, 20, 20, 20, 20, true, hits), false, {z - d, a - C, c, z - d + C, a, h},
     {z + d - C, a, h, z + d, f, h + C}},
    {"one-cell down", dt::Chunk(p, 20, 20, 20, 20, false, hits), false, {z - d, f, h + C, z - d + C, a, h},
     {z + d - C, a, h, z + d, a - C, c}},
    {"up over three cells", dt::Chunk(p, 20, 20, 22, 22, true, hits), false, {z - d, a - C, c3, z - d + C, a, h3},
     {z + d - C, a, h3, z + d, f3, h3 + C}},
    {"up shower over three cells", dt::Chunk(p, 20, 20, 22, 22, true, hits), true,
     {z - d, a - C, g3, z - d + C, a, h3}, {z + d - C, a, h3, z + d, b3, h3 + C}},
    {"down shower over three cells", dt::Chunk(p, 22, 22, 20, 20, false, hits), true,
     {z - d, b3, h3 + C, z - d + C, a, h3}, {z + d - C, a, h3, z + d, a - C, g3}},
    {"dead cell up", dt::Chunk(p, 20, 20, 20, 20, true, {}), false, {z - d, a - C, dd, z - d + C, a, h},
     {z + d - C, a, h, z + d, de, h + C}},
    {"lowest cell of the plane", dt::Chunk(p, 0, 0, 0, 0, true, hits), false,
     {z - d, -1000 - C, Upper(p, 0), z - d + C, -1000, Lower(p, 1)},
     {z + d - C, -1000, Lower(p, 1), z + d, Lower(p, 0), Lower(p, 1) + C}},
  };
  for (auto& cs : cases) {
    const auto before = cs.chunk.GetSegs();  // fills the cache before the flag changes
    if (cs.shower) cs.chunk.SetShowerChunk();
    const auto segs = cs.chunk.GetSegs();
    ExpectWindows(segs.first, cs.entry, cs.what);
    ExpectWindows(segs.second, cs.exit, cs.what);
    EXPECT_TRUE(segs.first.left) << cs.what;
    EXPECT_FALSE(segs.second.left) << cs.what;
    EXPECT_EQ(segs.first.cellLo, cs.chunk.EntryCellLo()) << cs.what;
    EXPECT_EQ(segs.second.cellHi, cs.chunk.ExitCellHi()) << cs.what;
    (void)before;
  }
}

TEST_F(CandTest, GateAcceptanceBySense)
{
  struct Case {
    const char* what;
    dt::Segment first, second;
    bool upOk, downOk;
  } cases[] = {
    {"falling gates", Gate(0, 10, 11, true), Gate(10, 0, 1, false), false, true},
    {"rising gates", Gate(0, 0, 1, true), Gate(10, 10, 11, false), true, false},
    {"one line only", dt::Segment(0, 0, 0, 1, 1, 1, true, 2, 0, 0), dt::Segment(10, 10, 10, 11, 11, 11, false, 2, 0, 0),
     false, false},
    {"a narrow bundle", dt::Segment(0, -0.1, 0.1, 1, 0.9, 1.1, true, 2, 0, 0),
     dt::Segment(10, 9.9, 10.1, 11, 10.9, 11.1, false, 2, 0, 0), true, false},
    {"flat gates", Gate(0, 0, 1, true), Gate(10, 0, 1, false), true, true},
  };
  for (const auto& c : cases) {
    for (bool up : {true, false}) {
      dt::Cand cand(geo::kY, up);
      ASSERT_TRUE(cand.TryAddSeg(c.first, dt::kDownstream, true));
      EXPECT_EQ(cand.MaxGradient(), 1e10);
      EXPECT_EQ(cand.MinGradient(), -1e10);
      const bool ok = cand.TryAddSeg(c.second, dt::kDownstream, true);
      EXPECT_EQ(ok, up ? c.upOk : c.downOk) << c.what << " up=" << up;
      EXPECT_EQ(cand.NSegs(), ok ? 2 : 1) << c.what;
      if (!ok) {
        EXPECT_EQ(cand.MaxGradient(), 1e10) << c.what;
      }
      else {
        EXPECT_GT(cand.MaxGradient(), cand.MinGradient()) << c.what;
      }
    }
  }
}

TEST_F(CandTest, PoppingRestoresWhatTheRestAllow)
{
  struct Case {
    const char* what;
    std::vector<dt::Segment> segs;
    bool popFirst;
  } cases[] = {
    {"a wide last gate", {Gate(0, 0, 1, true), Gate(10, 0, 1, false), Gate(20, -50, 50, true)}, false},
    {"a tight last gate", {Gate(0, -5, 5, true), Gate(10, -5, 5, false), Gate(20, 0, 0.5, true)}, false},
    {"a tight first gate", {Gate(0, 0, 0.5, true), Gate(10, -5, 5, false), Gate(20, -5, 5, true)}, true},
    {"a wide first gate", {Gate(0, -50, 50, true), Gate(10, 0, 1, false), Gate(20, 0, 1, true)}, true},
    {"two gates", {Gate(0, 0, 1, true), Gate(10, 0, 1, false)}, true},
  };
  for (const auto& c : cases) {
    dt::Cand cand(geo::kY, true), rest(geo::kY, true);
    for (const auto& s : c.segs) ASSERT_TRUE(cand.TryAddSeg(s, dt::kDownstream, true)) << c.what;
    for (std::size_t i = c.popFirst ? 1 : 0; i < c.segs.size() - (c.popFirst ? 0 : 1); ++i)
      ASSERT_TRUE(rest.TryAddSeg(c.segs[i], dt::kDownstream, true)) << c.what;
    if (c.popFirst)
      cand.PopFirstSeg();
    else
      cand.PopLastSeg();
    EXPECT_EQ(cand.NSegs(), rest.NSegs()) << c.what;
    EXPECT_NEAR(cand.MaxGradient(), rest.MaxGradient(), 1e-6) << c.what;
    EXPECT_NEAR(cand.MinGradient(), rest.MinGradient(), 1e-6) << c.what;
    EXPECT_NEAR(cand.MaxIntercept(), rest.MaxIntercept(), 1e-6) << c.what;
    EXPECT_NEAR(cand.MinIntercept(), rest.MinIntercept(), 1e-6) << c.what;
    EXPECT_TRUE(cand == rest) << c.what;
  }
}

TEST_F(CandTest, OutOfOrderGateIsSorted)
{
  dt::Cand cand(geo::kY, true);
  ASSERT_TRUE(cand.TryAddSeg(Gate(0, 0, 1, true, 2), dt::kDownstream, true));
  ASSERT_TRUE(cand.TryAddSeg(Gate(20, 0, 1, true, 6), dt::kDownstream, false));
  ASSERT_TRUE(cand.TryAddSegOutOfOrder(Gate(10, 0, 1, false, 4)));
  EXPECT_EQ(cand.FirstPlane(), 2u);
  EXPECT_EQ(cand.Segs()[1].plane, 4);
  EXPECT_EQ(cand.LastPlane(), 6u);
}

TEST_F(CandTest, StraightLineEnds)
{
  const auto chunks = UpChunks({{2, 20}, {4, 20}, {6, 20}, {8, 20}});
  const double hitZ = VZ(2, 20).second, hitV = VZ(2, 20).first;

  const dt::Cand complete = Build(chunks);
  double z1, y1, z2, y2;
  complete.EstimateStraightLine(z1, y1, z2, y2);
  EXPECT_NEAR(z1, (PlaneZ(0) + PlaneZ(2)) / 2, 1e-9);
  EXPECT_NEAR(z2, (PlaneZ(8) + PlaneZ(10)) / 2, 1e-9);
  EXPECT_NEAR(y1, hitV, HalfW(2, 20));
  EXPECT_EQ(complete.AllHits().size(), 4u);
  EXPECT_EQ(complete.NHitPlanes(), 4);
  EXPECT_TRUE(complete.IsExtremalChunkComplete(dt::kUpstream));

  // Entered inside the first plane: the line starts at the hit's projection.
  const dt::Cand partial = Build(chunks, true);
  EXPECT_FALSE(partial.IsExtremalChunkComplete(dt::kUpstream));
  partial.EstimateStraightLine(z1, y1, z2, y2);
  EXPECT_LT(z1, partial.FirstSeg().zL);
  EXPECT_NEAR(z1, hitZ, 0.5);
  EXPECT_EQ(partial.AllHits().size(), 4u);  // the line crosses the first hit's cell

  const rb::Track trk = complete.ToTrack();
  EXPECT_EQ(trk.NTrajectoryPoints(), 2u);
  EXPECT_EQ(trk.NCell(), 4u);
  EXPECT_EQ(trk.View(), geo::kY);
}

TEST_F(CandTest, FlipKeepsAnIncompleteEnd)
{
  const auto flat = UpChunks({{2, 20}, {4, 20}, {6, 20}, {8, 20}});
  const dt::Cand cand = Build(flat, false, true);
  bool ok = false;
  const dt::Cand flipped = cand.MaybeFlip(ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(flipped.Up());
  EXPECT_EQ(flipped.NSegs(), cand.NSegs());
  EXPECT_EQ(flipped.NChunks(), cand.NChunks());
  EXPECT_TRUE(flipped.LastSeg().left);
  EXPECT_FALSE(flipped.IsExtremalChunkComplete(dt::kDownstream));

  // A rising track cannot be crossed with falling cell numbers.
  const dt::Cand rising = Build(UpChunks({{2, 20}, {4, 21}, {6, 22}, {8, 23}}));
  const dt::Cand refused = rising.MaybeFlip(ok);
  EXPECT_FALSE(ok);
  EXPECT_LT(refused.NSegs(), rising.NSegs());
}

/// A candidate of hit chunks then dead chunks in planes first, first + 2, ..., with `nsegs`
/// wide alternating gates.
dt::Cand Synthetic(dttest::HitStore& store, int first, int nhit, int ndead, int hitsPerChunk, int nsegs)
{
  dt::Cand cand(geo::kY, true);
  for (int k = 0; k < nhit + ndead; ++k) {
    const int plane = first + 2 * k;
    art::PtrVector<rb::CellHit> hits;
    if (k < nhit)
      for (int h = 0; h < hitsPerChunk; ++h) hits.push_back(store.Add(static_cast<unsigned short>(plane), 20 + h));
    cand.AddChunk(dt::Chunk(plane, 20, 20, 20, 20, true, hits), dt::kDownstream);
  }
  for (int s = 0; s < nsegs; ++s) {
    EXPECT_TRUE(cand.TryAddSeg(Gate(5.0 * s, -1000, 1000, s % 2 == 0, 2 + s), dt::kDownstream, true));
  }
  return cand;
}

TEST_F(CandTest, OrderingKeys)
{
  struct Side {
    int first, nhit, ndead, hitsPerChunk, nsegs;
  };
  struct Case {
    const char* what;
    Side a, b;
    bool aLess, bLess;
  } cases[] = {
    {"fewer hit planes first, before segments", {2, 2, 0, 1, 6}, {2, 3, 0, 1, 4}, true, false},
    {"fewer segments first, before dead chunks", {2, 2, 0, 1, 4}, {2, 2, 1, 1, 6}, true, false},
    {"more dead chunks first, before hits", {2, 2, 1, 2, 4}, {2, 2, 0, 1, 4}, true, false},
    {"fewer hits first, before the first plane", {6, 2, 0, 1, 4}, {2, 2, 0, 2, 4}, true, false},
    {"smaller first plane first", {2, 2, 0, 1, 4}, {4, 2, 0, 1, 4}, true, false},
    {"equal", {2, 2, 0, 1, 4}, {2, 2, 0, 1, 4}, false, false},
  };
  for (const auto& c : cases) {
    const dt::Cand a = Synthetic(fHits, c.a.first, c.a.nhit, c.a.ndead, c.a.hitsPerChunk, c.a.nsegs);
    const dt::Cand b = Synthetic(fHits, c.b.first, c.b.nhit, c.b.ndead, c.b.hitsPerChunk, c.b.nsegs);
    EXPECT_EQ(a < b, c.aLess) << c.what;
    EXPECT_EQ(b < a, c.bLess) << c.what;
  }
  // Equality looks at the gates only.
  const dt::Cand x = Synthetic(fHits, 2, 2, 0, 1, 4), y = Synthetic(fHits, 8, 3, 1, 2, 4);
  EXPECT_TRUE(x == y);
  EXPECT_FALSE(x == Synthetic(fHits, 2, 2, 0, 1, 3));
}

using CandDeathTest = CandTest;

TEST_F(CandDeathTest, BrokenPreconditionsStop)
{
  dttest::Services();
  dt::Cand up(geo::kY, true);
  EXPECT_DEATH(up.AddChunk(dt::Chunk(2, 1, 1, 1, 1, false, {}), dt::kDownstream), "chunk.Up\\(\\) == fUp");
  ASSERT_TRUE(up.TryAddSeg(Gate(0, 0, 1, true), dt::kDownstream, true));
  EXPECT_DEATH(up.TryAddSeg(Gate(10, 0, 1, true), dt::kDownstream, true),
               "fSegs.empty\\(\\) \\|\\| seg.left != ExtremalSeg\\(dir\\).left");
  EXPECT_DEATH(up.TryAddSeg(Gate(0, 0, 1, false), dt::kDownstream, true), "dz > 0");
  EXPECT_DEATH(up.PopLastSeg(), "fSegs.size\\(\\) > 1");
  double z1, y1, z2, y2;
  EXPECT_DEATH(up.EstimateStraightLine(z1, y1, z2, y2), "fSegs.size\\(\\) > 1");
}

// ---- chains

class ChainTest : public CandTest {
protected:
  void SetUp() override
  {
    CandTest::SetUp();
    fChunks = UpChunks({{2, 20}, {4, 20}, {6, 20}, {8, 20}, {10, 20}, {12, 20}});
  }
  /// The candidate of the chunks in planes [from, to].
  dt::Cand Planes(int from, int to) const
  {
    std::vector<dt::Chunk> sel;
    for (const auto& c : fChunks)
      if (c.Plane() >= from && c.Plane() <= to) sel.push_back(c);
    return Build(sel);
  }
  std::vector<dt::Chunk> fChunks;
};

TEST_F(ChainTest, JunctionChunkCountsOnce)
{
  dt::Chain chain(Planes(2, 6));
  // The downstream candidate's copy of the shared chunk is a shower chunk.
  std::vector<dt::Chunk> down = {fChunks[2], fChunks[3], fChunks[4]};
  down[0].SetShowerChunk();
  chain.Add(Build(down));
  EXPECT_EQ(chain.AllHits().size(), 5u);
  const auto chunks = chain.AllChunks();
  ASSERT_EQ(chunks.size(), 5u);
  EXPECT_TRUE(chunks[2].IsShowerChunk());
  EXPECT_EQ(chain.NHitPlanes(), 5);
  EXPECT_EQ(chain.FirstPlane(), 2u);
  EXPECT_EQ(chain.LastPlane(), 10u);
  EXPECT_EQ(chain.ExtentPlane(), 8u);
  EXPECT_EQ(chain.ExtremalHitPlane(dt::kUpstream), 2u);
  EXPECT_EQ(chain.ExtremalHitPlane(dt::kDownstream), 10u);
  EXPECT_EQ(chain.AsChunkMap().size(), 5u);
  EXPECT_EQ(chain.ToDebugTracks().size(), 2u);
}

TEST_F(ChainTest, TrimEndsDropsCandidatesWithoutHitsOfTheirOwn)
{
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> cands;
    std::size_t kept;
  } cases[] = {
    {"a last candidate inside the rest", {{2, 6}, {6, 10}, {8, 10}}, 2},
    {"a first candidate inside the rest", {{4, 6}, {2, 6}, {6, 10}}, 2},
    {"a last candidate adding one plane", {{2, 6}, {6, 10}, {10, 12}}, 3},
  };
  for (const auto& c : cases) {
    dt::Chain chain;
    for (auto [from, to] : c.cands) chain.Add(Planes(from, to));
    chain.TrimEnds();
    EXPECT_EQ(chain.NCands(), c.kept) << c.what;
  }
}

TEST_F(ChainTest, TruncateCutsBack)
{
  struct Case {
    const char* what;
    unsigned int plane;
    dt::Direction end;
    std::size_t cands;
    unsigned int first, last;
  } cases[] = {
    {"inside the last candidate", 8, dt::kDownstream, 2, 2, 8},
    {"before the last candidate", 4, dt::kDownstream, 1, 2, 4},
    {"inside the first candidate", 4, dt::kUpstream, 2, 4, 10},
    {"beyond the first candidate", 8, dt::kUpstream, 1, 8, 10},
  };
  for (const auto& c : cases) {
    dt::Chain chain(Planes(2, 6));
    chain.Add(Planes(6, 10));
    chain.Truncate(c.plane, c.end);
    EXPECT_EQ(chain.NCands(), c.cands) << c.what;
    EXPECT_EQ(chain.FirstPlane(), c.first) << c.what;
    EXPECT_EQ(chain.LastPlane(), c.last) << c.what;
    EXPECT_EQ(static_cast<unsigned int>(c.end == dt::kDownstream ? chain.LastSeg().plane : chain.FirstSeg().plane),
              c.plane)
      << c.what;
  }
}

TEST_F(ChainTest, TrackSampledAlongZ)
{
  dt::Chain chain(Planes(2, 6));
  chain.Add(Planes(6, 10));
  const rb::Track trk = chain.ToTrack();
  double z1, y1, z2, y2;
  chain.FirstCand().EstimateStraightLine(z1, y1, z2, y2);
  ASSERT_GE(trk.NTrajectoryPoints(), 3u);
  EXPECT_NEAR(trk.Start().Z(), z1, 1e-9);
  chain.LastCand().EstimateStraightLine(z1, y1, z2, y2);
  EXPECT_NEAR(trk.TrajectoryPoint(trk.NTrajectoryPoints() - 1).Z(), z2, 1e-9);
  // Equal steps of at least 5 cm: as many 5 cm steps as fit, stretched over the length.
  const double step = trk.TrajectoryPoint(1).Z() - trk.Start().Z();
  EXPECT_GE(step, 5);
  EXPECT_LT(step, 10);
  for (unsigned int i = 1; i < trk.NTrajectoryPoints(); ++i) {
    const double dz = trk.TrajectoryPoint(i).Z() - trk.TrajectoryPoint(i - 1).Z();
    EXPECT_NEAR(dz, step, 1e-9);
    EXPECT_NEAR(trk.TrajectoryPoint(i).Y(), VZ(2, 20).first, HalfW(2, 20));
  }
  EXPECT_EQ(trk.NCell(), 5u);
}

TEST_F(ChainTest, TrackClippedToTheDetector)
{
  const double length = dttest::Geom().DetLength();
  dt::Cand cand(geo::kY, true);
  cand.AddChunk(dt::Chunk(0, 20, 20, 20, 20, true, fHits.Add({{0, 20}})), dt::kDownstream);
  cand.AddChunk(dt::Chunk(14, 20, 20, 20, 20, true, fHits.Add({{14, 20}})), dt::kDownstream);
  ASSERT_TRUE(cand.TryAddSeg(Gate(-20, 0, 50, true, 0), dt::kDownstream, true));
  ASSERT_TRUE(cand.TryAddSeg(dt::Segment(length + 19, 0, 50, length + 20, 0, 50, false, 14, 20, 20), dt::kDownstream, true));
  const rb::Track trk = dt::Chain(cand).ToTrack();
  EXPECT_DOUBLE_EQ(trk.Start().Z(), 0);
  EXPECT_DOUBLE_EQ(trk.TrajectoryPoint(trk.NTrajectoryPoints() - 1).Z(), length);
}

TEST_F(ChainTest, OnePlaneTracks)
{
  // Three hits in one plane: a vertical track from the top hit cell down to the bottom one.
  dt::View view(fHits.Add({{4, 10}, {4, 11}, {4, 12}}), false);
  const dt::Chunk chunk = view.MakeChunks().at(4).at(1);
  const rb::Track vertical = dt::Chain(Build({chunk})).ToTrack();
  ASSERT_EQ(vertical.NTrajectoryPoints(), 2u);
  EXPECT_NEAR(vertical.Start().Y(), VZ(4, 12).first, 1e-9);
  EXPECT_NEAR(vertical.TrajectoryPoint(1).Y(), VZ(4, 10).first, 1e-9);
  EXPECT_NEAR(vertical.TrajectoryPoint(1).Z(), VZ(4, 10).second, 1e-9);
  EXPECT_EQ(vertical.NCell(), 3u);

  // One hit and a line shorter than a step: the second point is made up 1 cm downstream.
  const double z = PlaneZ(14), v = VZ(14, 20).first;
  dt::Cand shortCand(geo::kY, true);
  shortCand.AddChunk(dt::Chunk(14, 20, 20, 20, 20, true, fHits.Add({{14, 20}})), dt::kDownstream);
  ASSERT_TRUE(shortCand.TryAddSeg(Gate(z - 3, v - 1000, v + 1000, false, 14), dt::kDownstream, true));
  ASSERT_TRUE(shortCand.TryAddSeg(Gate(z - 1, v - 1000, v + 1000, true, 14), dt::kDownstream, true));
  ASSERT_TRUE(shortCand.TryAddSeg(dt::Segment(z, v - 1000, v + 1000, z + 2, v - 1000, v + 1000, false, 14, 20, 20), dt::kDownstream, true));
  mf::MessageCapture capture(mf::ELwarning);
  const rb::Track made = dt::Chain(shortCand).ToTrack();
  ASSERT_EQ(made.NTrajectoryPoints(), 2u);
  EXPECT_NEAR(made.TrajectoryPoint(1).Z() - made.Start().Z(), 1, 1e-9);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0].category, "DiscreteTracker");
  EXPECT_EQ(capture.messages()[0].text, "Only one trajectory point. Fabricating a second one.");
}

TEST_F(ChainTest, Orderings)
{
  const dt::Chain a(Planes(2, 6)), b(Planes(2, 10)), c(Planes(6, 10));
  EXPECT_FALSE(dt::compareByStart(a, b));
  EXPECT_FALSE(dt::compareByStart(b, a));
  EXPECT_TRUE(dt::compareByStart(a, c));
  EXPECT_TRUE(dt::compareByLength(a, b));
  EXPECT_FALSE(dt::compareByLength(a, c));
  EXPECT_TRUE(dt::compareByEnd(a, c));
  EXPECT_FALSE(dt::compareByEnd(b, c));
}

using ChainDeathTest = ChainTest;

TEST_F(ChainDeathTest, BrokenPreconditionsStop)
{
  dt::Cand dead(geo::kY, true);
  dead.AddChunk(dt::Chunk(2, 20, 20, 20, 20, true, {}), dt::kDownstream);
  EXPECT_DEATH(dt::Chain{dead}, "c.NChunks\\(\\) > 0");
  dt::Cand oneGate(geo::kY, true);
  oneGate.AddChunk(fChunks[0], dt::kDownstream);
  ASSERT_TRUE(oneGate.TryAddSeg(fChunks[0].GetSegs().first, dt::kDownstream, true));
  EXPECT_DEATH(dt::Chain{oneGate}, "c.NSegs\\(\\) > 1");
  dt::Chain chain(Planes(2, 6));
  chain.Add(Planes(6, 10));
  EXPECT_DEATH(chain.Truncate(0, dt::kDownstream), "!fCands.empty\\(\\)");
}

}  // namespace

namespace {

TEST_F(CandTest, PartialFirstChunkWithoutHitOnTheLineKeepsItsStart)
{
  // The gates pass far above the only hit: the start stays at the first plane.
  const double z = PlaneZ(14), v = VZ(14, 20).first + 500;
  dt::Cand cand(geo::kY, true);
  cand.AddChunk(dt::Chunk(14, 20, 20, 20, 20, true, fHits.Add({{14, 20}})), dt::kDownstream);
  ASSERT_TRUE(cand.TryAddSeg(Gate(z - 3, v - 1, v + 1, false, 14), dt::kDownstream, true));
  ASSERT_TRUE(cand.TryAddSeg(Gate(z + 10, v - 1, v + 1, true, 14), dt::kDownstream, true));
  EXPECT_TRUE(cand.AllHits().empty());
  double z1, y1, z2, y2;
  cand.EstimateStraightLine(z1, y1, z2, y2);
  EXPECT_DOUBLE_EQ(z1, z);
  EXPECT_NEAR(y1, v, 1);
}

}  // namespace

namespace {

TEST_F(CandTest, ShowerEndChunkReplacesItsGates)
{
  struct Case {
    const char* what;
    dt::Direction dir;
    bool partial;
  } cases[] = {
    {"complete downstream end", dt::kDownstream, false},
    {"partial downstream end", dt::kDownstream, true},
    {"complete upstream end", dt::kUpstream, false},
  };
  for (const auto& c : cases) {
    const auto chunks = UpChunks({{2, 20}, {4, 20}, {6, 20}, {8, 20}});
    dt::Cand cand = Build(chunks, false, c.partial);
    const int nsegs = cand.NSegs();
    cand.MarkExtremalChunkShower(c.dir);
    EXPECT_TRUE(cand.ExtremalChunk(c.dir).IsShowerChunk()) << c.what;
    EXPECT_FALSE(cand.IsAllShower()) << c.what;
    EXPECT_EQ(cand.NSegs(), nsegs) << c.what;
    for (int i = 0; i < cand.NSegs(); ++i) EXPECT_EQ(cand.Segs()[i].left, i % 2 == 0) << c.what << " gate " << i;
    EXPECT_EQ(cand.IsExtremalChunkComplete(c.dir), !c.partial) << c.what;
    EXPECT_GT(cand.MaxGradient(), cand.MinGradient()) << c.what;
    EXPECT_EQ(cand.AllHits().size(), 4u) << c.what;
  }
}

}  // namespace
