// Library-major matching against a brute-force walk: best heads from full energies over all
// heads and mirrors, each trial's list the lowest full energies of its best head's group; the
// reduced-first evaluation gives the same lists; a table without heads gives no matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>

#include "LEM/func/LibraryFiles.h"
#include "LEM/func/TransposeMatch.h"
#include "LEM/test/LemTestUtil.h"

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
