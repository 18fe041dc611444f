#include "BadChanList/ChannelStates.h"

#include <bit>
#include <fstream>
#include <sstream>

namespace chaninfo {

void ChannelStates::set(Planes& planes, unsigned plane, unsigned cell)
{
  if (plane >= planes.size()) planes.resize(plane + 1);
  auto& words = planes[plane];
  if (cell / 64 >= words.size()) words.resize(cell / 64 + 1, 0);
  words[cell / 64] |= uint64_t{1} << (cell % 64);
}

std::size_t ChannelStates::count(const Planes& planes)
{
  std::size_t n = 0;
  for (const auto& words : planes)
    for (uint64_t w : words) n += static_cast<std::size_t>(std::popcount(w));
  return n;
}

void ChannelStates::Mark(unsigned plane, unsigned cell, ChanState state)
{
  set(state == ChanState::kBad ? fBad : fLowEff, plane, cell);
}

void ChannelStates::MarkKey(int key, ChanState state)
{
  if (key < 0)
    throw BadChanError("BadChanList: channel key " + std::to_string(key) +
                       " is not plane x 1000 + cell");
  Mark(static_cast<unsigned>(key / 1000), static_cast<unsigned>(key % 1000), state);
}

void ChannelStates::Clear()
{
  fBad.clear();
  fLowEff.clear();
}

namespace {
constexpr const char* kMagic = "onyx-bad-channels";
constexpr int kVersion = 1;

bool readInt(std::istream& in, long long& value)
{
  std::string token;
  if (!(in >> token)) return false;
  std::size_t used = 0;
  try {
    value = std::stoll(token, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == token.size();
}
}  // namespace

std::vector<BadChanEntry> ReadBadChanFile(const std::string& path)
{
  std::ifstream in(path);
  if (!in) throw BadChanError("BadChanList: cannot open bad-channel file '" + path + "'");
  auto fail = [&](int line, const std::string& why) {
    return BadChanError("BadChanList: bad-channel file '" + path + "', line " +
                        std::to_string(line) + ": " + why);
  };

  std::vector<BadChanEntry> entries;
  std::string text;
  int line = 0;
  bool sawHeader = false;
  while (std::getline(in, text)) {
    ++line;
    std::istringstream words(text);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    if (!sawHeader) {
      int version = 0;
      std::string rest;
      if (first != kMagic || !(words >> version) || (words >> rest) || version != kVersion)
        throw fail(line, std::string("the first line must be \"") + kMagic + " " +
                             std::to_string(kVersion) + "\"");
      sawHeader = true;
      continue;
    }
    words.clear();
    words.str(text);
    long long firstRun = 0, lastRun = 0, plane = 0, cell = 0;
    std::string state, rest;
    if (!readInt(words, firstRun) || !readInt(words, lastRun) || !readInt(words, plane) ||
        !readInt(words, cell) || !(words >> state) || (words >> rest))
      throw fail(line, "expected \"first_run last_run plane cell bad|loweff\"");
    if (firstRun < 0 || lastRun < firstRun || lastRun > 0x7FFFFFFF)
      throw fail(line, "run range " + std::to_string(firstRun) + " ... " +
                           std::to_string(lastRun) + " is empty or negative");
    if (plane < 0 || plane > 0xFFFF || cell < 0 || cell > 0xFFFF)
      throw fail(line, "plane " + std::to_string(plane) + ", cell " + std::to_string(cell) +
                           " is outside 0 ... 65535");
    ChanState s;
    if (state == "bad")
      s = ChanState::kBad;
    else if (state == "loweff")
      s = ChanState::kLowEfficiency;
    else
      throw fail(line, "state '" + state + "' is neither \"bad\" nor \"loweff\"");
    entries.push_back({static_cast<int>(firstRun), static_cast<int>(lastRun),
                       static_cast<unsigned>(plane), static_cast<unsigned>(cell), s});
  }
  if (in.bad()) throw BadChanError("BadChanList: error while reading '" + path + "'");
  if (!sawHeader)
    throw BadChanError("BadChanList: bad-channel file '" + path + "' is empty (no \"" +
                       std::string(kMagic) + "\" line)");
  return entries;
}

void MarkEntriesForRun(const std::vector<BadChanEntry>& entries, int run, ChannelStates& states)
{
  for (const auto& e : entries)
    if (run >= e.firstRun && run <= e.lastRun) states.Mark(e.plane, e.cell, e.state);
}

}  // namespace chaninfo
