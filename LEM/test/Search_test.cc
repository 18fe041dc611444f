// The best-match search: admission to the bounded list, the exhaustive and two-stage scans, the
// general search with its coarse pre-filter and earlier energies; a trial without hits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "LEM/func/FindMatches.h"
#include "cetlib_except/exception.h"
#include "LEM/func/LibraryFiles.h"
#include "LEM/test/LemTestUtil.h"

using namespace lem;
using lemtest::Event;

namespace {

/// Exposes the search steps.
struct Alg : FindMatchesAlg {
  using FindMatchesAlg::FindMatchesAlg;
  using FindMatchesAlg::FindMatchesHeads;
  using FindMatchesAlg::FindMatchesNoHeads;
};

Library* RandomLibrary(unsigned seed, int n, int hits = 30) {
  return Library::FromEvents(lemtest::RandomEvents(seed, n, hits), 1);
}

TEST(SortedMatchList, AdmissionThresholdAndTies) {
  MatchableEvent a, b, c;
  SortedMatchList l(2);
  l.emplace(5.0, &a, false, false, 0u);
  l.emplace(5.0, &b, false, false, 1u);  // tie: after the earlier one
  EXPECT_EQ(l.fTarget, 3.4028234663852886e38);  // not overflowed yet
  l.emplace(5.0, &c, 0, 0, 2u);                  // overflow: the last inserted leaves
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l.begin()->evt, &a);
  EXPECT_EQ(std::next(l.begin())->evt, &b);
  EXPECT_EQ(l.fTarget, 5.0);
  l.emplace(5.0, &c, false, false, 3u);  // equal to the threshold: never admitted
  l.emplace(4.0, &c, true, true, 4u);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l.begin()->evt, &c);
  EXPECT_TRUE(l.begin()->flipEven);
  EXPECT_EQ(l.fTarget, 5.0);
}

TEST(Search, TrialFindsItselfFirstWithNormalisedEnergy) {
  auto evs = lemtest::RandomEvents(21, 12);
  for (auto& e : evs) {
    e.weight = 1;
    e.enrich = false;
  }
  const MatchableEvent trial = evs[7];
  Alg alg(Library::FromEvents(evs, 1), nullptr);
  auto m = alg.FindMatches(trial, kMaxNumMatches, 0);
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0].headSeqNo, 7);
  EXPECT_NEAR(m[0].energy, 0, 1e-5);
  EXPECT_NEAR(m[0].qfrac, 1, 1e-6);
  EXPECT_FALSE(m[0].flipEven || m[0].flipOdd);
  // Energies are raw / trial self energy: recompute one.
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(trial, *Vs);
  const Match& last = m.back();
  EXPECT_FLOAT_EQ(float(last.energy * trial.selfEnergy), CalcEnergy(Vs->V[last.flipEven][last.flipOdd], trial, *last.evt));
}

TEST(Search, SelectionByWeightAndEnrichAndListSizes) {
  auto evs = lemtest::RandomEvents(22, 10);
  Alg alg(Library::FromEvents(evs, 1), nullptr);
  const MatchableEvent trial = lemtest::RandomEvents(99, 1)[0];
  for (int enrich : {0, 1, 2}) {
    auto m = alg.FindMatches(trial, kMaxNumMatches, enrich);
    int selected = 0;
    for (const auto& e : evs) selected += Selected(e, enrich);
    EXPECT_EQ(int(m.size()), 4 * selected) << enrich;  // four mirrors each
    EXPECT_LE(m.size(), 40u);
    for (size_t k = 0; k < m.size(); ++k) {
      EXPECT_NE(m[k].evt->weight, 0);
      if (enrich != 2) EXPECT_EQ(m[k].evt->enrich, enrich == 1);
      if (k) EXPECT_LE(m[k - 1].energy, m[k].energy);
    }
  }
}

TEST(Search, EqualEnergiesKeepScanOrder) {
  MatchableEvent e = Event({{64, 128, 10}, {66, 129, 5}, {65, 120, 3}});
  std::vector<MatchableEvent> evs{e, e, e};
  Alg alg(Library::FromEvents(evs, 0), nullptr);
  auto m = alg.FindMatches(Event({{64, 126, 10}}), 1, 2);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].headSeqNo, 0);
  auto all = alg.FindMatches(Event({{64, 126, 10}}), 12, 2);
  for (size_t k = 1; k < all.size(); ++k)
    if (all[k].energy == all[k - 1].energy) {
      const int a = all[k - 1].headSeqNo * 4 + all[k - 1].flipEven * 2 + all[k - 1].flipOdd;
      const int b = all[k].headSeqNo * 4 + all[k].flipEven * 2 + all[k].flipOdd;
      EXPECT_LT(a, b);
    }
}

TEST(Search, EmptyLibraryGivesEmptyLists) {
  Alg alg(Library::FromEvents({}, 1), nullptr);
  EXPECT_TRUE(alg.FindMatches(Event({{1, 1, 1}}), kMaxNumMatches, 2).empty());
}

// A trial without hits (a slice whose hits were all left out) has self energy 0: each search
// gives it no matches instead of energies divided by zero; a one-hit trial still matches.
TEST(Search, TrialWithoutHitsMatchesNothing) {
  const std::string r = lemtest::InChild([] {
    lemtest::TempDir dir;
    std::unique_ptr<Library> lib(RandomLibrary(5, 30));
    WriteHeadsFile(ChooseHeads(*lib, 3, 10, 17), dir / "heads_map.bin");
    Alg exhaustive(RandomLibrary(5, 30), nullptr);
    Alg twoStage(RandomLibrary(5, 30), Heads::FromMMapAt(dir / "heads_map.bin", lemtest::FreeRange(1 << 20), false, ""));
    struct Case {
      const char* what;
      MatchableEvent trial;
      bool matches;
    } cases[] = {{"no hits", Event({}), false}, {"one hit", Event({{70, 128, 20}}), true}};
    for (const Case& c : cases) {
      const std::vector<std::vector<Match>> lists{
          exhaustive.FindMatches(c.trial, kMaxNumMatches, 2), twoStage.FindMatches(c.trial, kMaxNumMatches, 2),
          FindMatches(c.trial, lib->NEvents(), lib->Events(), lib->DownsampledEvents(), 1, {}, kMaxNumMatches, 2,
                      nullptr, 0, false, false, true)};
      for (const auto& l : lists) {
        if (l.empty() == c.matches) return std::string(c.what) + ": " + std::to_string(l.size()) + " matches";
        for (const Match& m : l)
          if (!std::isfinite(m.energy)) return std::string(c.what) + ": energy " + std::to_string(m.energy);
      }
    }
    return std::string();
  });
  EXPECT_EQ(r, "");
}

TEST(Search, PrefilterGivesTheSameListAsNone) {
  const unsigned kSeeds[] = {1, 2, 3};
  for (unsigned seed : kSeeds)
    for (int factor = 0; factor <= 2; ++factor) {
      std::unique_ptr<Library> lib(Library::FromEvents(lemtest::RandomEvents(seed, 60), factor));
      for (const MatchableEvent& trial : lemtest::RandomEvents(seed + 100, 3)) {
        const std::multiset<float> none;
        auto a = FindMatches(trial, lib->NEvents(), lib->Events(), lib->DownsampledEvents(), factor, none, 25, 2, nullptr,
                             0, false, false, false);
        auto b = FindMatches(trial, lib->NEvents(), lib->Events(), lib->DownsampledEvents(), factor, none, 25, 2, nullptr,
                             0, false, false, true);
        ASSERT_EQ(a.size(), b.size());
        const double edge = a.back().energy;
        for (size_t k = 0; k < a.size(); ++k) {
          if (std::abs(a[k].energy - edge) < 1e-5) continue;  // within rounding of the threshold
          EXPECT_EQ(a[k].evt, b[k].evt) << "seed " << seed << " factor " << factor << " rank " << k;
          EXPECT_EQ(a[k].energy, b[k].energy);
        }
      }
    }
}

TEST(Search, EarlierEnergiesRaiseTheBar) {
  std::unique_ptr<Library> lib(RandomLibrary(4, 40));
  const MatchableEvent trial = lemtest::RandomEvents(77, 1)[0];
  const std::multiset<float> none;
  auto all = FindMatches(trial, lib->NEvents(), lib->Events(), nullptr, 0, none, 10, 2, nullptr, 0, false, false, false);
  ASSERT_EQ(all.size(), 10u);
  // More earlier energies than places set the bar at the largest kept one: only better candidates enter.
  const float bar = float((all[4].energy + all[5].energy) / 2);
  std::multiset<float> earlier;
  for (int k = 0; k < 11; ++k) earlier.insert(bar);
  auto better = FindMatches(trial, lib->NEvents(), lib->Events(), nullptr, 0, earlier, 10, 2, nullptr, 0, false, false, false);
  ASSERT_EQ(better.size(), 5u);
  for (size_t k = 0; k < better.size(); ++k) EXPECT_EQ(better[k].evt, all[k].evt);
  // As many earlier energies as places, all better than every candidate: the bar is untouched at
  // first, so the first candidate enters and only then raises it.
  std::multiset<float> ten;
  for (int k = 0; k < 10; ++k) ten.insert(float(all[0].energy) - 1);
  EXPECT_EQ(FindMatches(trial, lib->NEvents(), lib->Events(), nullptr, 0, ten, 10, 2, nullptr, 0, false, false, false).size(), 1u);
}

TEST(Search, TwoStageCarriesTheCombinedMirror) {
  const std::string r = lemtest::InChild([] {
    lemtest::TempDir dir;
    std::unique_ptr<Library> lib(RandomLibrary(5, 30));
    const HeadTables t = ChooseHeads(*lib, 3, 10, 17);
    WriteHeadsFile(t, dir / "heads_map.bin");
    char* at = lemtest::FreeRange(1 << 20);
    Alg alg(RandomLibrary(5, 30), Heads::FromMMapAt(dir / "heads_map.bin", at, false, ""));
    const Heads& h = *alg.GetHeads();
    for (const MatchableEvent& trial : lemtest::RandomEvents(55, 4)) {
      auto m = alg.FindMatches(trial, kMaxNumMatches, 2);
      if (m.size() > 10) return std::string("more results than children");
      // Which head was best: the one whose children the results are.
      auto Vs = std::make_unique<FlippedPotentials>();
      FillPotential(trial, *Vs);
      int best = -1;
      bool bfe = false, bfo = false;
      float bestE = 3.4e38f;
      for (int k = 0; k < h.NHeads(); ++k)
        for (int f = 0; f < 4; ++f) {
          const float E = CalcEnergy(Vs->V[f >> 1][f & 1], trial, alg.GetLibrary()->Event(h.HeadIdx(k)));
          if (E < bestE) {
            bestE = E, best = k, bfe = f >> 1, bfo = f & 1;
          }
        }
      for (const Match& x : m) {
        const int j = x.headSeqNo;
        if (x.evt != &alg.GetLibrary()->Event(h.ChildIdxFor(best, j))) return std::string("result is not the child");
        if (x.flipEven != (bfe != h.FlipEvenFor(best, j)) || x.flipOdd != (bfo != h.FlipOddFor(best, j)))
          return std::string("mirror is not head xor child");
      }
      // The general search over the same head's children agrees.
      auto g = FindMatches(trial, alg.GetLibrary()->NEvents(), alg.GetLibrary()->Events(), nullptr, 0, {}, kMaxNumMatches,
                           2, &h, best, bfe, bfo, false);
      if (g.size() != m.size()) return std::string("general search with heads differs");
      for (size_t k = 0; k < g.size(); ++k)
        if (g[k].evt != m[k].evt || g[k].flipEven != m[k].flipEven || g[k].flipOdd != m[k].flipOdd)
          return std::string("general search with heads differs at ") + std::to_string(k);
    }
    return std::string();
  });
  EXPECT_EQ(r, "");
}

TEST(SearchDeath, StopsWithoutHeadsOrHeadNumber) {
  lemtest::TempDir dir;
  std::unique_ptr<Library> lib(RandomLibrary(6, 5));
  WriteHeadsFile(HeadTables{}, dir / "heads_map.bin");  // H = 0
  HeadTables one = ChooseHeads(*lib, 1, 5, 1);
  WriteHeadsFile(one, dir / "one.bin");
  const MatchableEvent trial = lemtest::RandomEvents(9, 1)[0];
  // A heads file without heads is refused when it is opened, before any search can start.
  try {
    std::unique_ptr<Heads> none(Heads::FromMMapAt(dir / "heads_map.bin", lemtest::FreeRange(1 << 20), false, ""));
    ADD_FAILURE() << "a heads file of no heads was accepted";
  } catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("claims no heads"), std::string::npos) << e.what();
  }
  EXPECT_DEATH(
      {
        std::unique_ptr<Heads> h(Heads::FromMMapAt(dir / "one.bin", lemtest::FreeRange(1 << 20), false, ""));
        FindMatches(trial, lib->NEvents(), lib->Events(), nullptr, 0, {}, 10, 2, h.get(), -1, false, false, false);
      },
      "!heads \\|\\| headIdx >= 0");
}

}  // namespace
