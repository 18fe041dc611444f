#include <gtest/gtest.h>

#include "MichelEFilter/func/MichelGrouping.h"

using me::GroupHit;

TEST(MichelNeighbours, Cases)
{
  const struct {
    GroupHit a, b;
    bool neighbours;
  } cases[] = {
    {{0, 10, 5, true}, {200, 10, 5, true}, false},    // 200 ns apart
    {{0, 10, 5, true}, {199.9f, 14, 5, true}, true},  // 199.9 ns and 4 planes apart
    {{0, 10, 5, true}, {0, 15, 5, true}, false},      // 5 planes apart
    {{0, 10, 5, true}, {0, 10, 10, true}, false},     // one view, 5 cells apart
    {{0, 10, 5, true}, {0, 11, 90, false}, true},     // other view: no cell condition
  };
  for (const auto& c : cases) EXPECT_EQ(me::AreNeighbours(c.a, c.b), c.neighbours) << c.b.tns << " " << c.b.plane;
}

// Hits placed so that only the listed pairs are neighbours: each hit in its own plane, far apart
// in time unless linked; links are made by sharing a time within 200 ns.
TEST(MichelGrouping, SinglePassExamples)
{
  // h0-h2 and h2-h1 only: h2 joins at j = 0, h1 at j = 2.
  {
    const std::vector<GroupHit> h = {{0, 0, 0, true}, {300, 8, 0, true}, {150, 4, 0, true}};
    EXPECT_EQ(me::GroupHits(h), (std::vector<std::vector<std::size_t>>{{0, 1, 2}}));
  }
  // h0-h3, h3-h1, h1-h2 only: h1 joins while j = 3 is scanned and is not expanded.
  {
    const std::vector<GroupHit> h = {{0, 0, 0, true}, {300, 8, 0, true}, {450, 12, 0, true}, {150, 4, 0, true}};
    ASSERT_FALSE(me::AreNeighbours(h[0], h[1]));
    ASSERT_FALSE(me::AreNeighbours(h[3], h[2]));
    EXPECT_EQ(me::GroupHits(h), (std::vector<std::vector<std::size_t>>{{0, 1, 3}, {2}}));
  }
  EXPECT_TRUE(me::GroupHits({}).empty());
}
