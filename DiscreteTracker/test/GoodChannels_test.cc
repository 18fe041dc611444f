// The good-channel count behind the high-activity test, and its per-run cache.
#include "DiscreteTracker/GoodChannels.h"

#include "DiscreteTracker/test/LatticeTestEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(GoodChannels, ThresholdAndRunCache)
{
  const geo::Geometry& geom = dttest::Geom();
  chaninfo::BadChanList& bad = *dttest::Services().bad;
  dttest::SetChannels({{0, 1}, {3, 7}, {9, 63}, {15, 0}}, {{4, 4}});  // low efficiency is still good
  dt::GoodChannelCount count;
  ASSERT_EQ(count.Get(geom, bad), 1020u);

  struct Case {
    unsigned int nhits;
    bool high;
  } cases[] = {{0, false}, {153, false}, {154, true}, {1020, true}};
  for (const auto& c : cases) EXPECT_EQ(dt::HighActivity(c.nhits, count.Get(geom, bad)), c.high) << c.nhits;

  // A new run with another list is counted again; within a run the count is kept.
  bad.reconfigure(fhicl::ParameterSet::make("BadChannels: [1001]"));
  bad.LoadRun(2);
  EXPECT_EQ(count.Get(geom, bad), 1023u);
  EXPECT_EQ(dt::GoodChannelCount::Count(geom, bad), 1023u);
  dttest::SetChannels({});  // run 1 again, no bad channels
  EXPECT_EQ(count.Get(geom, bad), 1024u);
}

}  // namespace
