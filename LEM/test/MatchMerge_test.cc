#include "LEM/MatchMerge.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "LEM/func/FindMatches.h"

namespace {

using lem::MatchSummary;
using List = std::vector<MatchSummary>;

MatchSummary S(float p, int id) {
  MatchSummary m;
  m.potential = p;
  m.id = id;
  m.weight = 1;
  return m;
}

// A producer's list: ordinary matches ascending, then enriched ones ascending.
List ProducerList(std::mt19937& rng, int n, int idBase) {
  std::uniform_real_distribution<float> u(0, 1);
  List normal, enriched;
  for (int i = 0; i < n; ++i) normal.push_back(S(u(rng), idBase + i));
  for (int i = 0; i < n; ++i) enriched.push_back(S(u(rng), idBase + n + i));
  std::sort(normal.begin(), normal.end());
  std::sort(enriched.begin(), enriched.end());
  normal.insert(normal.end(), enriched.begin(), enriched.end());
  return normal;
}

TEST(MatchMerge, LowestPotentialsOfTheUnion) {
  std::mt19937 rng(7);
  for (int nParts : {1, 2}) {
    std::vector<List> lists;
    for (int p = 0; p < nParts; ++p) lists.push_back(ProducerList(rng, 1001, 10000 * p));
    std::vector<const List*> parts;
    List all;
    for (const List& l : lists) {
      parts.push_back(&l);
      all.insert(all.end(), l.begin(), l.end());
    }
    const List merged = lem::MergeLists(parts);
    ASSERT_EQ(merged.size(), lem::kMaxNumMatches);
    std::vector<float> want;
    for (const MatchSummary& m : all) want.push_back(m.potential);
    std::sort(want.begin(), want.end());  // brute force
    for (size_t i = 0; i < merged.size(); ++i) ASSERT_EQ(merged[i].potential, want[i]) << nParts << " parts, " << i;
  }
}

TEST(MatchMerge, PaddingAndBestPart) {
  const List empty, a = {S(0.2f, 1), S(0.3f, 2)}, b = {S(0.2f, 3)}, c = {S(0.1f, 4)};
  const List d = {S(0.5f, 5), S(0.1f, 6)};  // ordinary half, then a better enriched match
  struct Case {
    const char* name;
    std::vector<const List*> parts;
    int bestPart;
    float best;
  } cases[] = {
      {"all empty: defaults, no part", {&empty, &empty}, -1, -1},
      {"equal best potentials: the later part", {&a, &b}, 1, 0.2f},
      {"best in the first part", {&c, &a}, 0, 0.1f},
      {"best not at the head of any part", {&a, &d}, -1, 0.1f},
  };
  for (const Case& k : cases) {
    const List merged = lem::MergeLists(k.parts);
    ASSERT_EQ(merged.size(), lem::kMaxNumMatches) << k.name;
    EXPECT_EQ(merged[0].potential, k.best) << k.name;
    EXPECT_EQ(lem::BestPart(k.parts, merged), k.bestPart) << k.name;
    EXPECT_EQ(merged.back().weight, -1) << k.name;  // padded
    EXPECT_EQ(merged.back().mode, -1) << k.name;
    EXPECT_FALSE(merged.back().enrich) << k.name;
  }
}

}  // namespace
