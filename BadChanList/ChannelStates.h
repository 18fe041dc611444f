// Bad and low-efficiency channels of one run, one bitset per plane: the store behind the
// bad-channel service, and the reader of the bad-channel file (docs/channel-map.md, "Bad-channel
// file"). Framework-free.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace chaninfo {

/// A bad-channel file or channel key that cannot be used; the text names the file and line.
class BadChanError : public std::runtime_error {
public:
  explicit BadChanError(const std::string& what) : std::runtime_error(what) {}
};

enum class ChanState : uint8_t { kBad, kLowEfficiency };

class ChannelStates {
public:
  /// Marks a channel; planes and cells grow the store as needed.
  void Mark(unsigned plane, unsigned cell, ChanState state);
  /// Marks the channel of a key plane x 1000 + cell; throws BadChanError for a negative key.
  void MarkKey(int key, ChanState state);
  void Clear();

  /// True for a channel marked bad; false for every other channel, those that do not exist
  /// (negative numbers included).
  bool IsBad(int plane, int cell) const { return test(fBad, plane, cell); }
  bool IsLowEfficiency(int plane, int cell) const { return test(fLowEff, plane, cell); }

  std::size_t NBad() const { return count(fBad); }
  std::size_t NLowEfficiency() const { return count(fLowEff); }

private:
  using Planes = std::vector<std::vector<uint64_t>>;  // [plane][cell / 64], bit cell % 64
  static bool test(const Planes& planes, int plane, int cell)
  {
    if (plane < 0 || cell < 0 || static_cast<std::size_t>(plane) >= planes.size()) return false;
    const auto& words = planes[plane];
    const std::size_t word = static_cast<std::size_t>(cell) / 64;
    return word < words.size() && ((words[word] >> (cell % 64)) & 1u);
  }
  static void set(Planes& planes, unsigned plane, unsigned cell);
  static std::size_t count(const Planes& planes);

  Planes fBad;
  Planes fLowEff;
};

/// One line of a bad-channel file: the channel is in `state` for runs first ... last.
struct BadChanEntry {
  int firstRun;
  int lastRun;
  unsigned plane;
  unsigned cell;
  ChanState state;
};

/// Reads a bad-channel file. Throws BadChanError naming the file (and line) when it cannot be
/// opened or a line is malformed.
std::vector<BadChanEntry> ReadBadChanFile(const std::string& path);

/// Marks in `states` the entries that hold for `run`.
void MarkEntriesForRun(const std::vector<BadChanEntry>& entries, int run, ChannelStates& states);

}  // namespace chaninfo
