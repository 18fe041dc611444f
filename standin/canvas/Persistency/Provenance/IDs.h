#pragma once
// Run, subrun and event numbers and their ID classes.

#include <compare>
#include <cstdint>
#include <iosfwd>

namespace art {
  using RunNumber_t = std::uint32_t;
  using SubRunNumber_t = std::uint32_t;
  using EventNumber_t = std::uint32_t;

  class RunID {
  public:
    RunID() = default;
    explicit RunID(RunNumber_t r) : fRun(r) {}
    RunNumber_t run() const { return fRun; }
    auto operator<=>(RunID const&) const = default;

  private:
    RunNumber_t fRun = 0;
  };

  class SubRunID {
  public:
    SubRunID() = default;
    SubRunID(RunNumber_t r, SubRunNumber_t s) : fRun(r), fSubRun(s) {}
    RunNumber_t run() const { return fRun; }
    SubRunNumber_t subRun() const { return fSubRun; }
    RunID runID() const { return RunID(fRun); }
    auto operator<=>(SubRunID const&) const = default;

  private:
    RunNumber_t fRun = 0;
    SubRunNumber_t fSubRun = 0;
  };

  class EventID {
  public:
    EventID() = default;
    EventID(RunNumber_t r, SubRunNumber_t s, EventNumber_t e) : fRun(r), fSubRun(s), fEvent(e) {}
    RunNumber_t run() const { return fRun; }
    SubRunNumber_t subRun() const { return fSubRun; }
    EventNumber_t event() const { return fEvent; }
    SubRunID subRunID() const { return SubRunID(fRun, fSubRun); }
    RunID runID() const { return RunID(fRun); }
    auto operator<=>(EventID const&) const = default;

  private:
    RunNumber_t fRun = 0;
    SubRunNumber_t fSubRun = 0;
    EventNumber_t fEvent = 0;
  };

  /// "run: R"
  std::ostream& operator<<(std::ostream&, RunID const&);
  /// "run: R subRun: S"
  std::ostream& operator<<(std::ostream&, SubRunID const&);
  /// "run: R subRun: S event: E"
  std::ostream& operator<<(std::ostream&, EventID const&);
} // namespace art
