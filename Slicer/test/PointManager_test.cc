#include "Slicer/PointManager.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Pt {
  double t, tres;
  unsigned int p, c;
  double pe;
  geo::View_t v;
};

struct Params {
  double eps = 1e9, pepen = 0, distpen = 100, opvplpen = 4;
  bool usepepen = false;
};

slicer::PointManager Make(const std::vector<Pt>& pts, const Params& par, bool skip = true)
{
  slicer::PointManager pm;
  pm.Initalize(par.eps, par.pepen, par.distpen, par.opvplpen, par.usepepen);
  pm.Reset(pts.size(), skip);
  for (const Pt& p : pts) pm.AddHit(p.t, p.tres, p.p, p.c, p.pe, p.v);
  return pm;
}

struct ScoreCase {
  const char* name;
  Pt a, b;
  Params par;
  double expected;
};

const double kLight = 12.4 / 30;  // light travel over two plane pitches (ns)

const ScoreCase kScoreCases[] = {
    {"same view, plane, cell and time score exactly 0", {5, 1, 10, 20, 30, geo::kX}, {5, 1, 10, 20, 30, geo::kX}, {}, 0},
    // R = 6.2 * 2 = 12.4 cm whatever the cells; Z = 2 / 4.
    {"opposite views two planes apart", {0, 1, 10, 3, 30, geo::kX}, {0, 1, 12, 90, 30, geo::kY}, {}, kLight * kLight / 2 + 0.25},
    // 3 cells and 2 planes apart: XY = 12.3 / 41, Z = 12.4 / 41, R = sqrt(12.3² + 12.4²).
    {"same view, cells and planes apart",
     {0, 3, 10, 20, 30, geo::kY}, {30, 4, 12, 23, 30, geo::kY}, {1e9, 0, 41, 4, false},
     std::pow((30 - std::sqrt(12.3 * 12.3 + 12.4 * 12.4) / 30) / 5, 2) + std::pow(12.4 / 41, 2) + std::pow(12.3 / 41, 2)},
    // Both pulse heights below 1 are stored as 0: the denominator becomes 1e-6.
    {"pulse heights below 1", {5, 1, 10, 20, 0.5, geo::kX}, {5, 1, 10, 20, 0.9, geo::kX}, {1e9, 3e-6, 100, 4, true}, 243},
    // 2.9 is stored as 2: denominator sqrt(2² + 0²) = 2.
    {"pulse height 2.9 counts as 2", {5, 1, 10, 20, 2.9, geo::kX}, {5, 1, 10, 20, 0, geo::kX}, {1e9, 4, 100, 4, true}, 32},
    {"the penalty is off without UseLowPEPen", {5, 1, 10, 20, 0.5, geo::kX}, {5, 1, 10, 20, 0.9, geo::kX}, {1e9, 3e-6, 100, 4, false}, 0},
    {"both resolutions 0 score infinity", {5, 0, 10, 20, 30, geo::kX}, {5, 0, 10, 20, 30, geo::kX}, {}, std::numeric_limits<double>::infinity()},
};

class Score : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(Score, MatchesTheFormula)
{
  const ScoreCase& c = GetParam();
  slicer::PointManager pm = Make({c.a, c.b}, c.par);
  const double s = pm.NeighborScore(0, 1);
  if (std::isinf(c.expected))
    EXPECT_TRUE(std::isinf(s)) << s;
  else
    EXPECT_NEAR(s, c.expected, 1e-12 * std::max(1.0, c.expected));
  EXPECT_EQ(pm.NeighborScore(1, 0), s) << "the score is symmetric";
}

INSTANTIATE_TEST_SUITE_P(PointManager, Score, ::testing::ValuesIn(kScoreCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(PointManager, ZeroResolutionsNeverNeighbour)
{
  Params par;
  par.eps = 1e300;
  slicer::PointManager pm = Make({{5, 0, 10, 20, 30, geo::kX}, {5, 0, 10, 20, 30, geo::kX}}, par);
  pm.FindNeighbors();
  EXPECT_EQ(pm.fNeighborList, (std::vector<std::vector<unsigned int>>{{0}, {1}}));
}

TEST(PointManager, SkipEndsTheScanBeyond1000ns)
{
  Params par;  // every scored pair neighbours
  const std::vector<Pt> pts = {{0, 1e4, 1, 1, 30, geo::kX}, {1000, 1e4, 1, 1, 30, geo::kX}, {1000.5, 1e4, 1, 1, 30, geo::kX}};
  slicer::PointManager pm = Make(pts, par, true);
  pm.FindNeighbors();
  EXPECT_EQ(pm.fNeighborList, (std::vector<std::vector<unsigned int>>{{0, 1}, {1, 0, 2}, {2, 1}}));
  EXPECT_EQ(pm.regionQuery(0), (std::vector<unsigned int>{0, 1}));
  testing::internal::CaptureStdout();
  pm.DebugPrint();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n\n==========\nDebug Print:\n\nNumber of hits = 3\nNumber of Neighbor Score calculations = 2\n"
            "Number of Region Queries = 1\n\n==========\n\n");

  slicer::PointManager all = Make(pts, par, false);
  all.FindNeighbors();
  EXPECT_EQ(all.fNeighborList, (std::vector<std::vector<unsigned int>>{{0, 1, 2}, {1, 0, 2}, {2, 0, 1}}));
}

// Neighbour lists against the literal definition on a random event: the hit first, then every
// hit whose score is within the threshold, ascending; and symmetric.
TEST(PointManager, NeighbourListsAreTheThresholdedScoresAndSymmetric)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> time(0, 5000), pe(0, 40);
  std::uniform_int_distribution<unsigned int> plane(0, 60), cell(0, 90);
  std::vector<Pt> pts;
  for (int k = 0; k < 400; ++k) {
    const unsigned int p = plane(rng);
    pts.push_back({time(rng), 5 + pe(rng) / 10, p, cell(rng), pe(rng), p % 2 ? geo::kX : geo::kY});
  }
  std::sort(pts.begin(), pts.end(), [](const Pt& a, const Pt& b) { return a.t < b.t; });
  Params par{40, 2, 100, 4, true};
  slicer::PointManager pm = Make(pts, par, true);
  pm.FindNeighbors();
  slicer::PointManager ref = Make(pts, par, false);
  size_t pairs = 0;
  for (unsigned int i = 0; i < pts.size(); ++i) {
    std::vector<unsigned int> expected{i};
    for (unsigned int j = 0; j < pts.size(); ++j)
      if (j != i && ref.NeighborScore(i, j) <= par.eps) expected.push_back(j);
    EXPECT_EQ(pm.fNeighborList[i], expected) << "hit " << i;
    pairs += expected.size() - 1;
  }
  EXPECT_GT(pairs, 100u) << "the event should have neighbours";
}

TEST(PointManager, KDistOfTwoHits)
{
  Params par;
  slicer::PointManager pm = Make({{0, 1, 10, 20, 30, geo::kX}, {3, 1, 10, 20, 30, geo::kX}}, par);
  pm.PreparekDistInfo(3);
  // own score 0, pair score (3 / sqrt 2)², then the padding.
  for (unsigned int h = 0; h < 2; ++h) {
    EXPECT_EQ(pm.kDist(0, h), 0);
    EXPECT_NEAR(pm.kDist(1, h), 4.5, 1e-12);
    EXPECT_EQ(pm.kDist(2, h), 1e9);
  }
}

// The k smallest scores against a full sort of every score of the hit.
TEST(PointManager, KDistKeepsTheSmallestScoresInOrder)
{
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> time(0, 300);
  std::vector<Pt> pts;
  for (int k = 0; k < 60; ++k) pts.push_back({time(rng), 4, unsigned(k % 7), unsigned(k % 11), 20, k % 2 ? geo::kX : geo::kY});
  slicer::PointManager pm = Make(pts, Params{}, false);
  pm.PreparekDistInfo(10);
  for (unsigned int i = 0; i < pts.size(); ++i) {
    std::vector<double> all;
    for (unsigned int j = 0; j < pts.size(); ++j) all.push_back(pm.NeighborScore(i, j));
    std::sort(all.begin(), all.end());
    for (unsigned int k = 0; k < 10; ++k) EXPECT_EQ(pm.kDist(k, i), all[k]) << i << " " << k;
  }
}

TEST(PointManager, CleanUpIsolatesHitsWithOnlyOppositeViewNeighbours)
{
  // A (kX) neighbours only B (kY); B also neighbours C (kY); A and C are too far apart in time.
  Params par;
  par.eps = 5;
  slicer::PointManager pm = Make({{0, 2, 10, 5, 30, geo::kX}, {5, 2, 10, 5, 30, geo::kY}, {10, 2, 10, 5, 30, geo::kY}}, par);
  pm.FindNeighbors();
  ASSERT_EQ(pm.fNeighborList, (std::vector<std::vector<unsigned int>>{{0, 1}, {1, 0, 2}, {2, 1}}));
  pm.CleanUpNeighborhood();
  EXPECT_EQ(pm.fNeighborList, (std::vector<std::vector<unsigned int>>{{0}, {1, 2}, {2, 1}}));
}

TEST(PointManager, ResetStartsANewSet)
{
  slicer::PointManager pm = Make({{0, 1, 1, 1, 30, geo::kX}}, Params{});
  pm.changeClustID(0, 4);
  EXPECT_EQ(pm.fClustIDs, std::vector<int>{4});
  pm.Reset(2, false);
  EXPECT_EQ(pm.fClustIDs, (std::vector<int>{-1, -1}));
  EXPECT_EQ(pm.NHitsAdded(), 0u);
}

}  // namespace
