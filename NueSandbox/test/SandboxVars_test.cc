#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "NueSandbox/func/SandboxVars.h"

using nuesand::PlaneCell;

TEST(SandboxRegression, SlopeAndDegenerateCases)
{
  float slope = -1, inter = -1;
  // Two hits of weight 1: (z, r) = (0, 1) and (10, 21): r = 2 z + 1.
  nuesand::GetRegression(10, 100, 22, 210, 2, slope, inter);
  EXPECT_FLOAT_EQ(slope, 2);
  EXPECT_FLOAT_EQ(inter, 1);
  // All hits at one z: slope 10000.
  nuesand::GetRegression(10, 50, 4, 20, 2, slope, inter);
  EXPECT_EQ(slope, 10000);
  // No weight: both 0.
  nuesand::GetRegression(1, 1, 1, 1, 0, slope, inter);
  EXPECT_EQ(slope, 0);
  EXPECT_EQ(inter, 0);
}

TEST(SandboxRegression, TrackD)
{
  EXPECT_NEAR(nuesand::TrackD(3, 0, 0, 0), 3, 1e-12);
  EXPECT_NEAR(nuesand::TrackD(-4, 2, 1, 0), 2 / std::sqrt(2.0), 1e-6);  // negative z counts as 0
  EXPECT_EQ(nuesand::TrackD(0, -5, 1, 0), 0);                             // negative d becomes 0
}

TEST(SandboxPattern, RowsGapsAndFractions)
{
  EXPECT_EQ(nuesand::MaxRowOfCells({{3, 4, 5}}), 3);
  EXPECT_EQ(nuesand::MaxRowOfCells({{1, 3, 5}, {7}}), 0);
  EXPECT_EQ(nuesand::MaxGap({{2, 0, true}, {6, 0, false}, {7, 0, true}}), 3);
  EXPECT_EQ(nuesand::MaxGap({{2, 0, true}}), 0);

  // X view: planes 0, 2, 4 with 1, 2, 2 hits; Y view: planes 1, 3 with 1 hit each.
  const std::vector<PlaneCell> hits = {{0, 5, true}, {2, 5, true}, {2, 6, true}, {4, 5, true},
                                       {4, 9, true}, {1, 5, false}, {3, 5, false}};
  EXPECT_DOUBLE_EQ(nuesand::FracAngChanges(hits, false), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(nuesand::FracAngChanges(hits, true), 0);
  EXPECT_DOUBLE_EQ(nuesand::FracModalHits(hits), 0.5 * 2 / 3 + 0.5 * 2 / 2);
  EXPECT_DOUBLE_EQ(nuesand::FracNonContiguous(hits, false), 1.0 / 5.0);  // plane 4: cells 5, 9
  EXPECT_DOUBLE_EQ(nuesand::FracNonContiguous(hits, true), 1.0 / 5.0);
}

// The divisions by zero give their values without an invalid operation (the jobs trap on it).
TEST(SandboxPattern, DivisionsByZeroRaiseNoInvalidOperation)
{
  std::feclearexcept(FE_ALL_EXCEPT);
  const std::vector<PlaneCell> twoPlanesSame = {{0, 1, true}, {1, 1, false}};
  const std::vector<PlaneCell> twoPlanesChange = {{0, 1, true}, {0, 2, true}, {1, 1, true}};
  EXPECT_TRUE(std::isnan(nuesand::FracAngChanges(twoPlanesSame, false)));
  const double withChange = nuesand::FracAngChanges(twoPlanesChange, false);
  EXPECT_TRUE(std::isinf(withChange) && withChange > 0);
  EXPECT_EQ(nuesand::FracAngChanges({{0, 1, true}}, false), 0);              // fewer than two planes
  EXPECT_TRUE(std::isnan(nuesand::FracModalHits({{0, 1, true}})));          // Y view without hits
  EXPECT_TRUE(std::isnan(nuesand::FracNonContiguous({}, false)));
  EXPECT_FALSE(std::fetestexcept(FE_INVALID));
}
