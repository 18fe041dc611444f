#include "ElasticArms/GridSearch.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using earms::ElasticArms;
using earms::GridSearch;

GridSearch Search(double colinear = 0.9, unsigned int ndir = 10) { return GridSearch(-10, 10, -10, 10, 0, 100, colinear, ndir); }

TEST(GridSearch, BoxFacesAreInside)
{
  GridSearch g = Search();
  g.AddVertex(10, -10, 100);       // on three faces
  g.AddVertex(10 + 1e-9, 0, 50);   // a hair outside
  g.AddVertex(0, 0, -1e-9);
  ASSERT_EQ(g.fX.size(), 1u);
  EXPECT_EQ(g.fZ[0], 100);
}

// Lines u = m z + b as Hough peaks with origin (0, 0): rho = b sin(theta), m = -cot(theta).
rb::HoughResult Lines(geo::View_t view, std::vector<std::pair<double, double>> mb)
{
  rb::HoughResult h(view, 0, 0, 0, 0);
  for (auto [m, b] : mb) {
    const double theta = std::atan2(1.0, -m);
    h.fPeak.emplace_back(b * std::sin(theta), theta, 1, 1, 0, 0);
  }
  return h;
}

TEST(GridSearch, HoughIntersections)
{
  struct Case {
    const char* what;
    double colinear;
    std::vector<std::pair<double, double>> x, y;
    std::size_t nvtx;
  } cases[] = {
    // x lines cross at z = 10, u = 0; each y line completes it.
    {"two x lines, two y lines: both sides cross", 1, {{0.5, -5}, {-0.5, 5}}, {{0.1, 0}, {-0.1, 2}}, 4},
    {"equal slopes never cross", 1, {{0.5, -5}, {0.5, 5}}, {{0.1, 0}}, 0},
    {"a cosine limit below the pair's cosine skips it", 0.5, {{0.5, -5}, {-0.5, 5}}, {{0.1, 0}}, 0},
    {"one x line: only the y side crosses", 1, {{0.5, -5}}, {{0.1, 0}, {-0.1, 2}}, 1},
  };
  for (const auto& c : cases) {
    GridSearch g = Search(c.colinear);
    g.AddHoughIntersections(Lines(geo::kX, c.x), Lines(geo::kY, c.y), 3, 3);
    EXPECT_EQ(g.fX.size(), c.nvtx) << c.what;
  }
  // The crossing of the x lines, completed by the first y line: (0, 1, 10).
  GridSearch g = Search(1);
  g.AddHoughIntersections(Lines(geo::kX, {{0.5, -5}, {-0.5, 5}}), Lines(geo::kY, {{0.1, 0}}), 3, 3);
  ASSERT_EQ(g.fX.size(), 1u);
  EXPECT_NEAR(g.fX[0], 0, 1e-9);
  EXPECT_NEAR(g.fY[0], 1, 1e-9);
  EXPECT_NEAR(g.fZ[0], 10, 1e-9);
}

TEST(GridSearch, PercentileVertices)
{
  // x-view hits at z = 10..100 (u = z/10), y-view hits at z = 20..110 (u = -z/10).
  ElasticArms arms(20, 1, 1, 30);
  for (unsigned int i = 0; i < 10; ++i) {
    arms.SetHit(i, 10.0 * (i + 1), 1.0 * (i + 1), 1, 0);
    arms.SetHit(10 + i, 10.0 * (i + 2), -1.0 * (i + 2), 1, 1);
  }
  GridSearch g(-100, 100, -100, 100, -100, 200, 0.9, 0);
  g.AddVtxPoints(arms, {}, {}, {}, {}, {0, -10, 50});
  ASSERT_EQ(g.fX.size(), 3u);
  // 0: the lowest hit of each view; -10: mirrored about it from the 10 % hit; 50: the middle hit.
  const double expect[3][3] = {{1, -2, 15}, {0, -1, 5}, {6, -7, 65}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(g.fX[k], expect[k][0]) << k;
    EXPECT_DOUBLE_EQ(g.fY[k], expect[k][1]) << k;
    EXPECT_DOUBLE_EQ(g.fZ[k], expect[k][2]) << k;
  }
  // Lines complete the points: one per y line, one per x line, then the mean.
  GridSearch h(-100, 100, -100, 100, -100, 200, 0.9, 0);
  h.AddVtxPoints(arms, {0.1}, {0}, {-0.1}, {0}, {0});
  ASSERT_EQ(h.fX.size(), 3u);
  EXPECT_DOUBLE_EQ(h.fY[0], -1);  // the y line at the x hit's z
  EXPECT_DOUBLE_EQ(h.fX[1], 2);   // the x line at the y hit's z
}

TEST(GridSearch, StandardDirections)
{
  GridSearch one = Search(0.9, 1);
  one.SetStandardDirections();
  ASSERT_EQ(one.fTheta.size(), 1u);
  EXPECT_NEAR(one.fTheta[0], M_PI / 2, 1e-12);
  EXPECT_NEAR(one.fPhi[0], 0, 1e-12);
  GridSearch two = Search(0.9, 2);
  two.SetStandardDirections();
  ASSERT_EQ(two.fTheta.size(), 2u);
  EXPECT_NEAR(two.fTheta[0], M_PI / 2, 1e-12);
  EXPECT_NEAR(two.fPhi[0], -M_PI / 6, 1e-12);
}

TEST(GridSearch, CosineLimitOfTheArms)
{
  // Candidates along z and at 45 degrees to it; the hits lie along z, so arm 0 takes z.
  struct Case {
    const char* what;
    double colinear;
    bool secondQualifies;
  } cases[] = {
    {"limit 1 rejects nothing: the second arm may copy the first", 1, true},
    {"limit 0.8 rejects the copy, keeps 45 degrees", 0.8, true},
    {"limit 0: neither is perpendicular", 0, false},
  };
  for (const auto& c : cases) {
    ElasticArms arms(4, 2, 1, 30);
    for (unsigned int i = 0; i < 4; ++i) arms.SetHit(i, 10.0 * (i + 1), 0, 1, i % 2);
    arms.SetVertex(0, 0, 0);
    GridSearch g = Search(c.colinear);
    g.AddDirection(0, 0);
    g.AddDirection(M_PI / 4, 0);
    EXPECT_LT(g.ChooseBestProngDir(arms, 0), 9.9e100) << c.what;
    EXPECT_NEAR(arms.fdZds[0], 1, 1e-12) << c.what;
    const double e = g.ChooseBestProngDir(arms, 1);
    EXPECT_EQ(e < 9.9e100, c.secondQualifies) << c.what;
    if (c.colinear == 0.8) {
      EXPECT_NEAR(arms.fdZds[1], std::cos(M_PI / 4), 1e-12) << c.what;
    }
    if (!c.secondQualifies) {
      EXPECT_NEAR(arms.fdZds[1], 1, 1e-12) << c.what;  // left at the first candidate
    }
  }
}

TEST(GridSearch, ZeroArmsEndAtTheOrigin)
{
  ElasticArms arms(2, 0, 1, 30);
  arms.SetHit(0, 10, 1, 1, 0);
  arms.SetHit(1, 10, 1, 1, 1);
  GridSearch g = Search();
  g.AddVertex(1, 2, 3);
  g.AddDirection(0, 0);
  EXPECT_EQ(g.FindBestVtx(arms), 9.9e100);
  EXPECT_EQ(arms.fX0, 0);
  EXPECT_EQ(arms.fZ0, 0);
}

TEST(GridSearch, FindsTheBetterVertex)
{
  ElasticArms arms(10, 1, 1, 30);
  for (unsigned int i = 0; i < 10; ++i) arms.SetHit(i, 50 + 5.0 * i, 0, 0.5, i % 2);
  arms.SetT(1);
  GridSearch g = Search();
  g.AddVertex(0, 0, 20);
  g.AddVertex(0, 0, 50);
  g.SetStandardDirections();
  g.AddDirection(0, 0);
  g.FindBestVtx(arms);
  EXPECT_EQ(arms.fZ0, 50);
  EXPECT_NEAR(arms.fdZds[0], 1, 1e-12);
}

}  // namespace
