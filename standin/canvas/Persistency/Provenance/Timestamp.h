#pragma once
// art::Timestamp: a 64-bit time value; the high 32 bits are seconds since 1970, the low 32 bits
// nanoseconds.

#include <cstdint>

namespace art {
  class Timestamp {
  public:
    using TimeValue_t = std::uint64_t;
    Timestamp() = default;
    Timestamp(TimeValue_t v) : fValue(v) {}
    TimeValue_t value() const { return fValue; }
    std::uint32_t timeHigh() const { return static_cast<std::uint32_t>(fValue >> 32); }
    std::uint32_t timeLow() const { return static_cast<std::uint32_t>(fValue & 0xffffffffu); }
    static Timestamp invalidTimestamp() { return Timestamp(0); }
    auto operator<=>(Timestamp const&) const = default;

  private:
    TimeValue_t fValue = 0;
  };
} // namespace art
