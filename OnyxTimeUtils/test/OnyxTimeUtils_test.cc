#include "OnyxTimeUtils/OnyxTimeUtils.h"

#include <gtest/gtest.h>

#include <limits>

using namespace onyxdaq::timeutils;

namespace {

struct KnownTime {
  const char* what;
  unsigned long clock;
  long sec;   // Unix seconds
  long nsec;
};

TEST(OnyxTimeUtils, KnownEpochs)
{
  const std::vector<KnownTime> cases = {
      {"clock zero is 2010-01-01 00:00:00 UTC", 0UL, 1262304000L, 0},
      {"one tick is 15.625 ns, truncated", 1UL, 1262304000L, 15},
      {"63 ticks", 63UL, 1262304000L, 984},
      {"64 ticks are one microsecond", 64UL, 1262304000L, 1000},
      {"last tick of the first second", 63999999UL, 1262304000L, 999999984},
      {"one second", 64000000UL, 1262304001L, 0},
      // 2015-01-01 00:00:00 UTC: 5 years of which 2012 is a leap year = 1826 days.
      {"2015-01-01 00:00:00.5 UTC", (1826UL * 86400UL) * 64000000UL + 32000000UL, 1420070400L,
       500000000},
      // A synthetic trigger of run 1, subrun 0, event 0: 31,556,926 s after the epoch.
      {"run-1 synthetic trigger", 2019643264000000UL, 1262304000L + 31556926L, 0},
      {"largest clock value", std::numeric_limits<unsigned long>::max(),
       1262304000L + 288230376151L, 711743984},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    timespec ts{};
    ASSERT_TRUE(convertOnyxTimeToUnixTime(c.clock, ts));
    EXPECT_EQ(ts.tv_sec, c.sec);
    EXPECT_EQ(ts.tv_nsec, c.nsec);
  }
}

TEST(OnyxTimeUtils, BackAndForth)
{
  for (unsigned long clock : {0UL, 1UL, 63UL, 64UL, 123456789012345UL, 1UL << 62}) {
    timespec ts{};
    ASSERT_TRUE(convertOnyxTimeToUnixTime(clock, ts));
    unsigned long back = 0;
    ASSERT_TRUE(convertUnixTimeToOnyxTime(ts, back));
    // Nanoseconds are truncated, so the tick below the original may come back, never another.
    EXPECT_LE(back, clock);
    EXPECT_LE(clock - back, 1UL);
  }
  // Whole microseconds convert exactly both ways.
  timespec ts{1420070400L, 123456000L};
  unsigned long clock = 0;
  ASSERT_TRUE(convertUnixTimeToOnyxTime(ts, clock));
  timespec again{};
  convertOnyxTimeToUnixTime(clock, again);
  EXPECT_EQ(again.tv_sec, ts.tv_sec);
  EXPECT_EQ(again.tv_nsec, ts.tv_nsec);
}

TEST(OnyxTimeUtils, UnixTimesOutsideTheClockAreRefused)
{
  const std::vector<timespec> bad = {
      {1262303999L, 999999999L},  // before the clock's zero
      {1262304000L, -1L},
      {1262304000L, 1000000000L},
      {1262304000L + 288230376152L, 0L},  // beyond 2^64 ticks
  };
  for (const auto& ts : bad) {
    unsigned long clock = 42;
    EXPECT_FALSE(convertUnixTimeToOnyxTime(ts, clock)) << ts.tv_sec << " " << ts.tv_nsec;
    EXPECT_EQ(clock, 42UL);
  }
}

}  // namespace
