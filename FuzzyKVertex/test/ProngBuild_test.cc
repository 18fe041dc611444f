#include "FuzzyKVertex/ProngBuild.h"

#include <gtest/gtest.h>

namespace {

using fuzz::DistEntry;

TEST(ProngBuild, SegmentByGaps)
{
  const fuzz::GapRule rule{3, 10, 2, 20, 2};
  struct Case {
    const char* what;
    std::vector<DistEntry> dist;
    std::vector<int> planes;
    int vertPlane;
    std::vector<std::vector<unsigned int>> segments;  // hit indices
  } cases[] = {
    {"near the vertex, exactly the near gap: not cut", {{5, 0}, {15, 1}}, {10, 14}, 10, {{0, 1}}},
    {"near the vertex, over the near gap: cut", {{5, 0}, {15.5f, 1}}, {10, 14}, 10, {{0}, {1}}},
    {"near the vertex, too few planes between", {{5, 0}, {40, 1}}, {10, 11}, 10, {{0, 1}}},
    {"away, exactly the far gap: cut", {{30, 0}, {50, 1}}, {20, 24}, 10, {{0}, {1}}},
    {"away, a large gap within one plane: not cut", {{30, 0}, {130, 1}}, {20, 20}, 10, {{0, 1}}},
    {"three segments", {{30, 0}, {60, 1}, {90, 2}}, {20, 24, 28}, 10, {{0}, {1}, {2}}},
    // A gap between the two thresholds is cut only by the near-vertex rule.
    {"vertex in plane 10", {{5, 0}, {20, 1}}, {10, 14}, 10, {{0}, {1}}},
    {"vertex outside the box", {{5, 0}, {20, 1}}, {10, 14}, 999, {{0, 1}}},
    {"the nearer hit's plane decides: near", {{5, 0}, {20, 1}}, {13, 17}, 10, {{0}, {1}}},
    {"the nearer hit's plane decides: away", {{5, 0}, {20, 1}}, {14, 9}, 10, {{0, 1}}},
    {"sorted by distance, ties by index", {{8, 2}, {3, 1}, {3, 0}}, {10, 10, 10}, 10, {{0, 1, 2}}},
    {"no members", {}, {}, 10, {}},
  };
  for (const Case& c : cases) {
    const auto segs = fuzz::SegmentByGaps(c.dist, c.planes, c.vertPlane, rule);
    std::vector<std::vector<unsigned int>> got;
    for (const auto& s : segs) {
      got.emplace_back();
      for (const DistEntry& e : s) got.back().push_back(e.second);
    }
    EXPECT_EQ(got, c.segments) << c.what;
  }
}

TEST(ProngBuild, SharedHitsLeaveTheClusterBeingCut)
{
  // Cluster 1 is cut into segments; its hit 0 also belongs to cluster 0, hit 1 only to itself.
  std::vector<std::vector<double>> u = {{0.9, 0.1, 0.6}, {0.8, 0.7, 0.9}};
  fuzz::ReleaseSharedHits(u, 1, {{4, 0}, {6, 1}}, 0.5);
  EXPECT_EQ(u, (std::vector<std::vector<double>>{{0.9, 0.1, 0.6}, {0, 0.7, 0.9}}));
}

TEST(ProngBuild, StartOfAFinishedProng)
{
  struct Case {
    const char* what;
    TVector3 dir;
    double minZ, maxZ, z;
  } cases[] = {
    {"forward, lowest hit upstream of the vertex: the vertex z", {0.6, 0, 0.8}, 40, 100, 50},
    {"forward, lowest hit downstream: that hit's z", {0.6, 0, 0.8}, 60, 100, 60},
    {"backward, highest hit upstream of the vertex: that hit's z", {0.6, 0, -0.8}, 10, 40, 40},
    {"backward, highest hit downstream: the vertex z", {0.6, 0, -0.8}, 10, 70, 50},
    {"along the planes: the lowest hit z", {1, 0, 0}, 45, 70, 45},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fuzz::FinishedStartZ(TVector3(1, 2, 50), c.dir, c.minZ, c.maxZ), c.z) << c.what;

  const TVector3 at = fuzz::PointAtZ(TVector3(1, 2, 50), TVector3(0.3, -0.4, 0.5), 60);
  EXPECT_NEAR(at.X(), 7, 1e-12);
  EXPECT_NEAR(at.Y(), -6, 1e-12);
  EXPECT_EQ(at.Z(), 60);
  // Without a z component the start stays where it is instead of becoming infinite.
  EXPECT_EQ(fuzz::PointAtZ(TVector3(1, 2, 50), TVector3(1, 0, 0), 45), TVector3(1, 2, 50));
}

}  // namespace
