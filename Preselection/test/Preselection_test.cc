/*
 * Checks the longest run of consecutive planes, the old angle cut's limit and decision, and the
 * veto record's defaults and argument order. Two tests walk tables of cases; the third gives
 * neighbouring arguments different values, so that a swap shows.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Preselection/Veto.h"
#include "Preselection/func/PreselCuts.h"

TEST(LongestPlaneRun, Cases)
{
  const struct {
    std::vector<unsigned int> planes;
    // Without two adjacent planes the run is -1, not 1; {10, 11, 13, 14, 15} gives 3, from 13 to
    // 15.
    int run;
  } cases[] = {
    {{}, -1}, {{7}, -1}, {{3, 5, 9}, -1}, {{4, 5}, 2}, {{10, 11, 13, 14, 15}, 3}, {{1, 2, 3, 7, 8}, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(presel::LongestPlaneRun(c.planes), c.run) << c.planes.size();
}

TEST(OldAngleCut, BandLimitsAtTheirEdges)
{
  const struct {
    unsigned int n;
    // The limit is not monotonic: it falls from 0.7043 at 250 to 0.7004 at 251.
    double limit;
  } cases[] = {{135, 0.0970588235}, {136, 0.1095652174}, {250, 0.7043478261},
               {251, 0.7004},       {500, 0.8},          {501, 0.8}};
  for (const auto& c : cases) EXPECT_NEAR(presel::OldAngleLimit(c.n), c.limit, 1e-9) << c.n;
  // Small slices are never rejected; the limit itself passes (rejection is strictly below).
  EXPECT_TRUE(presel::PassOldAngleCut(50, -100));
  EXPECT_FALSE(presel::PassOldAngleCut(51, -100));
  EXPECT_TRUE(presel::PassOldAngleCut(501, 0.8));
  EXPECT_FALSE(presel::PassOldAngleCut(501, 0.7999));
}

TEST(Veto, DefaultsAndConstructorOrder)
{
  const presel::Veto d;
  // 4294967291 is 2^32 - 5, the default -5 held in an unsigned int.
  EXPECT_EQ(d.NCell(), 4294967291u);
  EXPECT_EQ(d.FwdDist(), -5);
  EXPECT_EQ(d.AngleVar(), -5);
  EXPECT_TRUE(d.PassThru() && d.PassThruOld() && d.PassAngle() && d.PassAngleFirstAnal() && d.Keep());

  // angleVar is the seventh argument, angleVarOld the eighth.
  const presel::Veto v(40, 1.5f, 2.5f, 0.9, -0.7, 0.3, 0.11, 0.22, false, true, false, true, false);
  EXPECT_EQ(v.NCell(), 40u);
  EXPECT_DOUBLE_EQ(v.AngleVar(), 0.11);
  EXPECT_DOUBLE_EQ(v.AngleVarOld(), 0.22);
  EXPECT_FALSE(v.PassThru());
  EXPECT_TRUE(v.PassThruOld());
  EXPECT_FALSE(v.PassAngle());
  EXPECT_TRUE(v.PassAngleFirstAnal());
  EXPECT_FALSE(v.Keep());
}
