// Density clustering and slice assembly on hand-made hit sets.
#include "Slicer/func/SpaceTimeClustering.h"

#include <vector>

#include <gtest/gtest.h>

#include "Slicer/test/SlicerTestHits.h"

namespace {

using slicertest::HitData;

// Hits at the same time and place are mutual neighbours; groups 10 µs apart never are.
std::vector<HitData> Group(float t, unsigned short plane0, unsigned int nX, unsigned int nY)
{
  std::vector<HitData> out;
  for (unsigned int k = 0; k < nX; ++k) out.push_back({static_cast<unsigned short>(plane0 + 1 + 2 * k), 10, geo::kX, t + k});
  for (unsigned int k = 0; k < nY; ++k) out.push_back({static_cast<unsigned short>(plane0 + 2 * k), 10, geo::kY, t + k});
  return out;
}

struct Result {
  std::vector<rb::Cluster> slices;
};

Result Slice(const std::vector<HitData>& hitData, unsigned int minPts, unsigned int minHitsPerView)
{
  static slicertest::HitStore store;
  slicer::HitList hits = store.AddAll(hitData);
  rb::SortByTime(hits);
  slicer::PointManager pm;
  // Generous threshold: hits within a few ns and planes neighbour.
  pm.Initalize(50, 0, 1000, 100, false);
  pm.Reset(hits.size(), true);
  for (const auto& h : hits) pm.AddHit(h->TNS(), 5, h->Plane(), h->Cell(), h->PE(), h->View());
  pm.FindNeighbors();
  const int n = slicer::ClusterAll(pm, minPts);
  return {slicer::AssembleSlices(hits, pm.fClustIDs, n, minHitsPerView)};
}

struct Expect {
  unsigned int nNoise;
  std::vector<unsigned int> sliceSizes;  // after the noise slice
  std::vector<geo::View_t> views;
};

struct Case {
  const char* name;
  std::vector<HitData> hits;
  unsigned int minPts, minHitsPerView;
  Expect expect;
};

std::vector<HitData> Cat(std::vector<HitData> a, const std::vector<HitData>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<HitData> kLoner{{7, 40, geo::kX, 50000}};

class Clustering : public ::testing::TestWithParam<Case> {};

TEST_P(Clustering, SlicesAsExpected)
{
  const Case& c = GetParam();
  const Result r = Slice(c.hits, c.minPts, c.minHitsPerView);
  ASSERT_GE(r.slices.size(), 1u);
  EXPECT_TRUE(r.slices[0].IsNoise()) << "the noise slice comes first";
  EXPECT_EQ(r.slices[0].NCell(), c.expect.nNoise);
  std::vector<unsigned int> sizes;
  std::vector<geo::View_t> views;
  size_t total = r.slices[0].NCell();
  for (size_t k = 1; k < r.slices.size(); ++k) {
    EXPECT_FALSE(r.slices[k].IsNoise()) << "only the first slice is flagged";
    sizes.push_back(r.slices[k].NCell());
    views.push_back(r.slices[k].View());
    total += r.slices[k].NCell();
  }
  EXPECT_EQ(sizes, c.expect.sliceSizes);
  EXPECT_EQ(views, c.expect.views);
  EXPECT_EQ(total, c.hits.size()) << "every hit in exactly one slice";
}

const Case kCases[] = {
    {"NoHits", {}, 3, 1, {0, {}, {}}},
    {"MinPtsOneMakesEveryHitCore", Cat(Group(0, 0, 2, 2), kLoner), 1, 0, {0, {4, 1}, {geo::kXorY, geo::kX}}},
    {"MinPtsOneLeavesRejectedClustersInNoise", Cat(Group(0, 0, 2, 2), kLoner), 1, 1, {1, {4}, {geo::kXorY}}},
    {"ExactlyMinPtsEntriesIsCore", Group(0, 0, 2, 2), 4, 1, {0, {4}, {geo::kXorY}}},
    {"MinPtsMinusOneEntriesIsNot", Group(0, 0, 2, 2), 5, 1, {4, {}, {}}},
    {"OneViewGroupGoesToNoise", Group(0, 0, 0, 5), 3, 1, {5, {}, {}}},
    {"MinHitsPerViewZeroKeepsOneViewSlices", Cat(Group(0, 0, 0, 4), Group(20000, 0, 4, 0)), 3, 0,
     {0, {4, 4}, {geo::kY, geo::kX}}},
    {"TwoInteractionsAndNoise", Cat(Cat(Group(30000, 4, 3, 3), kLoner), Group(0, 0, 4, 4)), 3, 2,
     {1, {8, 6}, {geo::kXorY, geo::kXorY}}},
};

INSTANTIATE_TEST_SUITE_P(SpaceTime, Clustering, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A border hit first marked noise joins the cluster that reaches it, but starts none itself.
TEST(SpaceTimeClustering, BorderHitJoinsButDoesNotExpand)
{
  static slicertest::HitStore store;
  slicer::PointManager pm;
  pm.Initalize(1.0, 0, 1000, 100, false);
  // Times 0, 2.5, 4 and 5.5 ns with σ = 2 ns each (√8 for a pair): only successive hits are
  // neighbours, so the end hits have one neighbour and the middle ones two.
  pm.Reset(4, true);
  for (double t : {0.0, 2.5, 4.0, 5.5}) pm.AddHit(t, 2, 1, 1, 50, geo::kX);
  pm.FindNeighbors();
  ASSERT_EQ(pm.fNeighborList[0], (std::vector<unsigned int>{0, 1}));
  EXPECT_FALSE(slicer::GenerateCluster(pm, 0, 1, 3));
  EXPECT_EQ(pm.fClustIDs[0], 0);
  EXPECT_TRUE(slicer::GenerateCluster(pm, 1, 1, 3));
  EXPECT_EQ(pm.fClustIDs, (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
