#include "OnyxTimeUtils/OnyxTimeUtils.h"

#include <limits>

namespace onyxdaq::timeutils {

static_assert(sizeof(unsigned long) == 8, "the detector clock is a 64-bit count");
static_assert(sizeof(time_t) == 8, "Unix seconds of the whole clock range need a 64-bit time_t");

bool convertOnyxTimeToUnixTime(const unsigned long& clock, timespec& ts)
{
  const unsigned long ticks = clock % kOnyxTicksPerSecond;
  ts.tv_sec = static_cast<time_t>(kOnyxEpochUnixSeconds + clock / kOnyxTicksPerSecond);
  // 1e9 / 64e6 = 125 / 8 ns per tick; ticks * 125 stays below 8e9.
  ts.tv_nsec = static_cast<long>(ticks * 125UL / 8UL);
  return true;
}

bool convertUnixTimeToOnyxTime(const timespec& ts, unsigned long& clock)
{
  if (ts.tv_nsec < 0 || ts.tv_nsec >= 1000000000L || ts.tv_sec < kOnyxEpochUnixSeconds)
    return false;
  const unsigned long seconds = static_cast<unsigned long>(ts.tv_sec - kOnyxEpochUnixSeconds);
  const unsigned long ticks = static_cast<unsigned long>(ts.tv_nsec) * 8UL / 125UL;
  const unsigned long max = std::numeric_limits<unsigned long>::max();
  if (seconds > (max - ticks) / kOnyxTicksPerSecond) return false;
  clock = seconds * kOnyxTicksPerSecond + ticks;
  return true;
}

}  // namespace onyxdaq::timeutils
