// Library-major matching against a brute-force walk: best heads from full energies over all
// heads and mirrors, each trial's list the lowest full energies of its best head's group; the
// reduced-first evaluation gives the same lists; a table without heads gives no matches; damaged
// or mismatched files are refused; a trial without hits matches nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "LEM/func/LibraryFiles.h"
#include "LEM/func/TransposeMatch.h"
#include "LEM/test/LemTestUtil.h"

#include "cetlib_except/exception.h"

using namespace lem;

namespace {

struct Fixture {
  Fixture(int nHeads, int children) {
    lib.reset(Library::FromEvents(lemtest::RandomEvents(3, 80, 40), 1));
    WriteHeadsTransposeFile(ChooseHeads(*lib, nHeads, children, 2), int(lib->NEvents()),
                            dir / "heads_map_transpose.bin");
    heads.reset(HeadsTranspose::FromMMapAt(dir / "heads_map_transpose.bin", lemtest::FreeRange(1 << 20)));
    for (const MatchableEvent& t : lemtest::RandomEvents(9, 6, 40)) trials.emplace_back(t, 1);
  }
  lemtest::TempDir dir;
  std::unique_ptr<Library> lib;
  std::unique_ptr<HeadsTranspose> heads;
  std::vector<TransposeTrial> trials;
};

/// Full energies only: the best head, then the sorted energies of its group's events.
std::vector<float> BruteForce(const Fixture& f, const TransposeTrial& t, unsigned numMatches, int& best) {
  float bestE = FLT_MAX;
  best = -1;
  for (int i = 0; i < f.heads->NHeads(); ++i)
    for (int m = 0; m < 4; ++m) {
      const float E = CalcEnergy(t.V, t.full, f.lib->Event(f.heads->HeadIdx(i)).Flipped(m & 2, m & 1));
      if (E < bestE) best = i, bestE = E;
    }
  std::vector<float> out;
  const int* seq = f.heads->pHeadSeqs();
  for (unsigned k = 0; k < f.lib->NEvents(); ++k) {
    bool member = false;
    for (int n = *seq++; n > 0; --n) member |= *seq++ == best;
    if (member && best >= 0)
      for (int m = 0; m < 4; ++m) out.push_back(CalcEnergy(t.V, t.full, f.lib->Event(k).Flipped(m & 2, m & 1)));
  }
  std::sort(out.begin(), out.end());
  if (out.size() > numMatches) out.resize(numMatches);
  return out;
}

}  // namespace

TEST(TransposeMatch, ListsOfTheBestHeadsGroups) {
  const Fixture f(4, 15);
  for (unsigned numMatches : {10u, kMaxNumMatches}) {
    for (bool useReduced : {true, false}) {
      std::vector<int> bestHead;
      std::vector<float> bestE;
      FindBestHeads(f.trials, *f.lib, *f.heads, bestHead, bestE, nullptr, useReduced);
      const auto kept = MatchTransposed(f.trials, *f.lib, *f.heads, bestHead, numMatches, nullptr, useReduced);
      ASSERT_EQ(kept.size(), f.trials.size());
      for (size_t t = 0; t < f.trials.size(); ++t) {
        int best = -2;
        const std::vector<float> want = BruteForce(f, f.trials[t], numMatches, best);
        EXPECT_EQ(bestHead[t], best) << "trial " << t;
        ASSERT_EQ(kept[t].size(), want.size()) << "trial " << t << ", " << numMatches << " matches";
        // A group of 15 to 80 events in four mirrors: shorter than 1001, capped at 10.
        EXPECT_LT(want.size(), numMatches == 10 ? 11u : 1001u);
        size_t i = 0;
        for (const Match& m : kept[t]) {
          EXPECT_NEAR(m.energy, want[i], 1e-4 * std::max(1.f, std::abs(want[i]))) << "trial " << t << " match " << i << " reduced " << useReduced << " cap " << numMatches;
          EXPECT_DOUBLE_EQ(m.qfrac, FracChargeMatched(f.trials[t].full, *m.evt, m.flipEven, m.flipOdd));
          EXPECT_EQ(m.headSeqNo, -1);
          ++i;
        }
      }
    }
  }
}

TEST(TransposeMatch, NoHeadsNoMatches) {
  const Fixture f(0, 15);
  std::vector<int> bestHead;
  std::vector<float> bestE;
  FindBestHeads(f.trials, *f.lib, *f.heads, bestHead, bestE, nullptr);
  EXPECT_EQ(bestHead, std::vector<int>(f.trials.size(), -1));
  for (const auto& k : MatchTransposed(f.trials, *f.lib, *f.heads, bestHead, kMaxNumMatches, nullptr))
    EXPECT_TRUE(k.empty());
}

namespace {

std::vector<char> Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}
void Spit(const std::string& p, const std::vector<char>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(b.data(), std::streamsize(b.size()));
}
void PutInt(std::vector<char>& b, size_t at, int v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace

// Damaged or mismatched files in front of the library-major matcher: a packed library of nLib
// events, and the transposed table of heads chosen over its first nTable events (H = 2, L = 8).
// Each is refused, at opening or before the walk, naming the file and the offset at fault.
TEST(TransposeMatch, DamagedOrMismatchedFilesAreRefused) {
  struct Case {
    const char* what;
    int nLib, nTable;
    const char* file;
    void (*damage)(std::vector<char>&);
    const char* message;
  } cases[] = {
      {"table of a 20-event library, library of 3000", 3000, 20, nullptr, nullptr,
       "heads_map_transpose.bin: offset 4: a table of 20 library events"},
      {"table of a 3000-event library, library of 20", 20, 3000, nullptr, nullptr,
       "heads_map_transpose.bin: offset 4: a table of 3000 library events"},
      {"head index 2^20", 12, 12, "heads_map_transpose.bin", [](std::vector<char>& b) { PutInt(b, 8, 1 << 20); },
       "heads_map_transpose.bin: offset 8: head index 1048576 not below the library's 12"},
      {"negative head index", 12, 12, "heads_map_transpose.bin", [](std::vector<char>& b) { PutInt(b, 12, -1); },
       "heads_map_transpose.bin: offset 12: head index -1"},
      {"count above the heads", 12, 12, "heads_map_transpose.bin", [](std::vector<char>& b) { PutInt(b, 16, 7); },
       "heads_map_transpose.bin: offset 16: event 0 lists 7 heads"},
      {"count 2^30", 12, 12, "heads_map_transpose.bin", [](std::vector<char>& b) { PutInt(b, 16, 1 << 30); },
       "heads_map_transpose.bin: offset 16: event 0 lists 1073741824 heads"},
      {"negative count", 12, 12, "heads_map_transpose.bin", [](std::vector<char>& b) { PutInt(b, 16, -5); },
       "heads_map_transpose.bin: offset 16: event 0 lists -5 heads"},
      {"head number not below H", 12, 12, "heads_map_transpose.bin",
       [](std::vector<char>& b) {
         // the first head number listed anywhere
         size_t off = 16;
         while (*reinterpret_cast<const int*>(b.data() + off) == 0) off += 4;
         PutInt(b, off + 4, 2);
       },
       "head number 2 not below the table's 2 heads"},
      {"truncated table", 12, 12, "heads_map_transpose.bin", [](std::vector<char>& b) { b.resize(b.size() - 4); },
       "heads_map_transpose.bin: offset"},
      {"trailing bytes", 12, 12, "heads_map_transpose.bin", [](std::vector<char>& b) { b.resize(b.size() + 8); },
       "trailing bytes"},
      {"header event count past the file", 12, 12, "heads_map_transpose.bin",
       [](std::vector<char>& b) { PutInt(b, 4, 1 << 30); }, "heads_map_transpose.bin: header at offset 0"},
      {"library hit pointer outside the mapping", 12, 12, "map.bin",
       [](std::vector<char>& b) {
         for (int r = 0; r < 24; ++r) {  // every record but the first and last: found in the walk
           if (r == 0 || r == 23) continue;
           const uint64_t bad = 0x10;
           std::memcpy(b.data() + 40 + 152 * r + 8, &bad, 8);
         }
       },
       "map.bin: the record at offset"},
  };
  for (const Case& c : cases) {
    const std::string r = lemtest::InChild([&] {
      lemtest::TempDir dir;
      char* base = lemtest::FreeRange(16 << 20);
      char* headsBase = lemtest::FreeRange(1 << 20);
      std::unique_ptr<Library> libEvents(Library::FromEvents(lemtest::RandomEvents(12, c.nLib, 6), 1));
      std::unique_ptr<Library> tableEvents(Library::FromEvents(lemtest::RandomEvents(12, c.nTable, 6), 1));
      WriteLibraryFile(*libEvents, dir / "map.bin", base, 1);
      WriteHeadsTransposeFile(ChooseHeads(*tableEvents, 2, 8, 1), c.nTable, dir / "heads_map_transpose.bin");
      if (c.file) {
        std::vector<char> b = Slurp(dir / c.file);
        c.damage(b);
        Spit(dir / c.file, b);
      }
      std::vector<TransposeTrial> trials;
      for (const MatchableEvent& t : lemtest::RandomEvents(2, 3, 6)) trials.emplace_back(t, 1);
      try {
        std::unique_ptr<HeadsTranspose> heads(HeadsTranspose::FromMMapAt(dir / "heads_map_transpose.bin", headsBase));
        std::unique_ptr<Library> lib(Library::FromMMapAt(dir / "map.bin", base, false, ""));
        std::vector<int> bestHead;
        std::vector<float> bestE;
        FindBestHeads(trials, *lib, *heads, bestHead, bestE, nullptr);
        for (int& h : bestHead) h = 0;  // every trial walks head 0's group, which holds damaged records
        MatchTransposed(trials, *lib, *heads, bestHead, kMaxNumMatches, nullptr);
      } catch (const cet::exception& e) {
        const std::string m = e.what();
        return m.find(c.message) == std::string::npos ? "said: " + m : std::string();
      }
      return std::string("matched without complaint");
    });
    EXPECT_EQ(r, "") << c.what;
  }
}

// A trial without hits has no self energy to normalise by: it gets no best head and no matches
// (so the identification gives it the record of no match), never infinite energies.
TEST(TransposeMatch, TrialWithoutHitsMatchesNothing) {
  const Fixture f(4, 15);
  std::vector<TransposeTrial> trials;
  trials.emplace_back(MatchableEvent(lemtest::Summary({})), 1);
  trials.push_back(f.trials[0]);
  std::vector<int> bestHead;
  std::vector<float> bestE;
  FindBestHeads(trials, *f.lib, *f.heads, bestHead, bestE, nullptr);
  EXPECT_EQ(bestHead[0], -1);
  EXPECT_GE(bestHead[1], 0);
  const auto kept = MatchTransposed(trials, *f.lib, *f.heads, bestHead, kMaxNumMatches, nullptr);
  EXPECT_TRUE(kept[0].empty());
  EXPECT_FALSE(kept[1].empty());
}
