// The stand-in trigger chain's grouping rules.
#include <gtest/gtest.h>

#include "TriggerFixtures/func/Grouping.h"

namespace {

using onyxddt::DAQHit;
using onyxddt::HitList;

DAQHit Hit(unsigned plane, unsigned cell, uint64_t t, uint8_t view, uint16_t adc = 100)
{
  return DAQHit(2, 0, onyxddt::Plane(plane), onyxddt::Cell(cell), onyxddt::View(view), onyxddt::ADC(adc),
                onyxddt::TDC(t));
}

TEST(Grouping, TimeSlicesCutAtGaps)
{
  const HitList hits = {Hit(1, 1, 200, 1), Hit(1, 1, 100, 1), Hit(2, 2, 164, 2), Hit(3, 3, 1000, 1)};
  const auto g = trigfix::TimeSlices(hits, 64);
  ASSERT_EQ(g.n_groups(), 2u);
  const HitList first = g.get(0);
  ASSERT_EQ(first.size(), 3u);  // 100, 164, 200: gaps of 64 and 36 stay together
  EXPECT_EQ(first[0].TDC().val, 100u);
  EXPECT_EQ(first[2].TDC().val, 200u);
  EXPECT_EQ(g.get(1).size(), 1u);
  EXPECT_EQ(trigfix::TimeSlices({}, 64).n_groups(), 0u);
}

TEST(Grouping, NeighboursNoiseAndSpaceSlices)
{
  const trigfix::Neighbourhood n{2, 4, 64};
  struct Case {
    DAQHit a, b;
    bool neighbours;
  };
  const Case cases[] = {
      {Hit(10, 50, 0, 1), Hit(12, 54, 0, 1), true},
      {Hit(10, 50, 0, 1), Hit(13, 50, 0, 1), false},
      {Hit(10, 50, 0, 1), Hit(10, 55, 0, 1), false},
      {Hit(10, 50, 0, 1), Hit(11, 300, 0, 2), true},  // the other view joins on planes alone
  };
  for (const auto& c : cases) EXPECT_EQ(trigfix::SpaceNeighbours(c.a, c.b, n), c.neighbours);

  // A track of four hits, a lone hit, and a hit near the track but too late.
  const HitList slice = {Hit(10, 50, 0, 1), Hit(11, 20, 10, 2), Hit(12, 52, 20, 1), Hit(13, 21, 30, 2),
                         Hit(400, 5, 40, 1), Hit(14, 53, 200, 1)};
  const HitList kept = trigfix::RemoveNoise(slice, n);
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept.back().Plane().val, 13);
  const auto groups = trigfix::SpaceSlices(slice, n);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].size(), 5u);  // space slices ignore time
  EXPECT_EQ(groups[1].size(), 1u);
  EXPECT_EQ(groups[1][0].Plane().val, 400);
}

TEST(Grouping, HighADCHitsAreTimeSorted)
{
  const HitList hits = {Hit(1, 1, 50, 1, 300), Hit(1, 2, 10, 1, 20), Hit(1, 3, 30, 1, 301)};
  const HitList high = trigfix::HighADCHits(hits, 300);
  ASSERT_EQ(high.size(), 2u);
  EXPECT_EQ(high[0].TDC().val, 30u);
  EXPECT_EQ(high[1].TDC().val, 50u);
}

}  // namespace
