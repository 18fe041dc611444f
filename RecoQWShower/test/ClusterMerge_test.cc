// The one-view cluster merge: the two large-cluster thresholds, the plane-gap limit, time windows,
// absorbed bases, tiny neighbours, the track ends of an x-view group.
#include "RecoQWShower/func/ClusterMerge.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using qwshower::MergeCluster;
using qwshower::MergeHit;

// n hits on the line t = offset + slope·z, one per plane from `plane0`, planes 6 cm apart.
MergeCluster Line(int n, unsigned int plane0, double offset, double slope = 0, double t0 = 0)
{
  MergeCluster c;
  for (int i = 0; i < n; ++i) {
    const double z = 6.0 * (plane0 + i);
    c.hits.push_back({plane0 + unsigned(i), z, offset + slope * z, i});
  }
  c.nCellTotal = n;
  c.minT = c.maxT = t0;
  return c;
}

const std::vector<std::pair<double, double>> kWindow = {{-10, 10}};

// Offset of a parallel candidate line after the base that gives the union a per-hit chi-square
// increase of `target`.
double OffsetFor(int nBase, int nCand, double target)
{
  double lo = 0, hi = 1000;
  for (int it = 0; it < 100; ++it) {
    const double mid = 0.5 * (lo + hi);
    auto hits = Line(nBase, 0, 0).hits;
    for (const MergeHit& h : Line(nCand, unsigned(nBase), mid).hits) hits.push_back(h);
    (qwshower::FitView(hits).chi2 / (nBase + nCand) < target ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(ClusterMergeTest, LargeClusterThresholdDependsOnTotalHits)
{
  struct Case {
    int nBase, nCand;
    bool merges;
  };
  // 8 + 6 = 14 hits: limit 30 per hit; 12 + 10 = 22: limit 7. Both at an increase of 25.
  for (const Case c : {Case{8, 6, true}, Case{12, 10, false}}) {
    SCOPED_TRACE(c.nBase);
    const double off = OffsetFor(c.nBase, c.nCand, 25);
    const auto groups = qwshower::MergeView({Line(c.nBase, 0, 0), Line(c.nCand, unsigned(c.nBase), off)}, kWindow, {5, 3});
    EXPECT_EQ(groups.front().absorbed.size(), c.merges ? 1u : 0u);
    EXPECT_EQ(groups.size(), c.merges ? 1u : 2u);
  }
}

TEST(ClusterMergeTest, PlaneGapLimit)
{
  // The candidate starts 3 planes after the base's last plane (7 → 10).
  for (const int maxPlane : {3, 2}) {
    SCOPED_TRACE(maxPlane);
    const auto groups = qwshower::MergeView({Line(8, 0, 0), Line(6, 10, 0)}, kWindow, {5, maxPlane});
    EXPECT_EQ(groups.front().absorbed.size(), maxPlane == 3 ? 1u : 0u);
  }
}

TEST(ClusterMergeTest, TimeWindows)
{
  // No window (all slices noise): only clusters at time 0 share the base's (0, 0) window.
  const auto none = qwshower::MergeView({Line(8, 0, 0), Line(6, 8, 0), Line(6, 8, 0, 0, 50)}, {}, {5, 3});
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[0].absorbed, std::vector<int>({1}));
  EXPECT_EQ(none[1].base, 2);
}

TEST(ClusterMergeTest, AbsorbedBaseGivesNoGroupAndSmallClusters)
{
  // A large base takes a large cluster and a small one near its line; the small one far away
  // stays; a lone single hit never becomes a group.
  const auto groups =
      qwshower::MergeView({Line(10, 0, 0), Line(6, 10, 1), Line(3, 16, 2), Line(3, 16, 200), Line(1, 40, 900)},
                          kWindow, {5, 3});
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups[0].base, 0);
  EXPECT_EQ(groups[0].absorbed, std::vector<int>({1, 2}));
  EXPECT_EQ(groups[0].hits.size(), 19u);
  for (const auto& g : groups) {
    EXPECT_NE(g.base, 1);
    EXPECT_NE(g.base, 2);
    EXPECT_NE(g.base, 4);
  }
}

TEST(ClusterMergeTest, TinyNeighboursAndOneAbsorptionPerBase)
{
  // Two 2-hit clusters 10 cm apart in the same planes merge; 30 cm apart they do not.
  for (const double off : {10.0, 30.0}) {
    const auto groups = qwshower::MergeView({Line(2, 0, 0), Line(2, 0, off)}, kWindow, {5, 3});
    EXPECT_EQ(groups.front().absorbed.size(), off < 15 ? 1u : 0u);
  }
  // With MinHit 2 a 2-hit candidate could pass the large and the tiny test: taken once.
  const auto groups = qwshower::MergeView({Line(2, 0, 0), Line(2, 2, 0)}, kWindow, {2, 3});
  EXPECT_EQ(groups.front().absorbed, std::vector<int>({1}));
  EXPECT_EQ(groups.front().hits.size(), 4u);
}

TEST(ClusterMergeTest, XViewTrackEnds)
{
  const auto groups = qwshower::MergeView({Line(8, 0, 10, 0.5)}, kWindow, {5, 3});
  ASSERT_EQ(groups.size(), 1u);
  const auto [start, end] = qwshower::TrackEnds(groups[0], true, 100, 50);
  EXPECT_EQ(start.Y(), 50);
  EXPECT_EQ(end.Y(), 50);
  EXPECT_NEAR(start.Z(), 0, 1e-9);
  EXPECT_NEAR(end.Z(), 42, 1e-9);
  EXPECT_NEAR(start.X(), 10, 1e-9);
  EXPECT_NEAR(end.X(), 31, 1e-9);
  // Clamped to the detector's half width.
  const auto [s2, e2] = qwshower::TrackEnds(qwshower::MergeView({Line(8, 0, 10, 5)}, kWindow, {5, 3})[0], true, 100, 50);
  EXPECT_EQ(e2.X(), 100);
}

}  // namespace
