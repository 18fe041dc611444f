// The detector clock: a 64-bit count of 1/64 us ticks (64 MHz) since 2010-01-01 00:00:00 UTC,
// without leap seconds (docs/beam-spill-file.md, "Detector clock"). Conversions to and from Unix
// time for the beam-database lookups, the simulated trigger times and the test fixtures.
#pragma once

#include <ctime>

namespace onyxdaq::timeutils {

/// Unix time of the clock's zero: 2010-01-01 00:00:00 UTC.
constexpr long kOnyxEpochUnixSeconds = 1262304000L;
/// Clock ticks per second (64 per microsecond).
constexpr unsigned long kOnyxTicksPerSecond = 64000000UL;

/// Seconds and nanoseconds since 1970 of a clock value. Nanoseconds are truncated (a tick is
/// 15.625 ns). Every 64-bit clock value converts, so the result is always true.
bool convertOnyxTimeToUnixTime(const unsigned long& clock, timespec& ts);

/// Clock value of a Unix time, truncated to the tick below. False, with `clock` unchanged, for a
/// time before the clock's zero, a tv_nsec outside [0, 1e9) or a time beyond the clock's range.
bool convertUnixTimeToOnyxTime(const timespec& ts, unsigned long& clock);

}  // namespace onyxdaq::timeutils
