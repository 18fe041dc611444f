// The neighbour and window algorithms on hand-made hit sets (detector ids passed directly).
#include "Slicer/func/PartitionAlg.h"

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Slicer/test/SlicerTestHits.h"

namespace {

using slicertest::HitData;
constexpr int kND = 1, kFD = 2;

slicer::PartitionSettings Settings(unsigned int minHits, bool doNotSlice = false)
{
  slicer::PartitionSettings s;
  s.minHits = minHits;
  s.timeWindow = 10;
  s.zGapAllowed = 100;
  s.doNotSliceAnything = doNotSlice;
  return s;
}

int BlockOf32(unsigned int plane) { return static_cast<int>(plane / 32); }

slicertest::HitStore& Store()
{
  static slicertest::HitStore store;
  return store;
}

std::vector<unsigned int> Sizes(const std::vector<rb::Cluster>& slices)
{
  std::vector<unsigned int> out;
  for (const auto& s : slices) out.push_back(s.NCell());
  return out;
}

// The noise slice is the last, the only flagged one, and every hit lies in exactly one slice.
void CheckPartition(const std::vector<rb::Cluster>& slices, const slicer::HitList& hits)
{
  ASSERT_FALSE(slices.empty());
  EXPECT_TRUE(slices.back().IsNoise());
  for (size_t k = 0; k + 1 < slices.size(); ++k) EXPECT_FALSE(slices[k].IsNoise()) << k;
  std::multiset<const rb::CellHit*> seen;
  for (const auto& s : slices)
    for (unsigned int h = 0; h < s.NCell(); ++h) seen.insert(s.Cell(h).get());
  std::multiset<const rb::CellHit*> all;
  for (const auto& h : hits) all.insert(h.get());
  EXPECT_EQ(seen, all);
}

// Four hits 1 ns apart on planes first, first+2, ...: every hit has two or more strict neighbours.
std::vector<HitData> Group(float t0, unsigned short firstPlane = 1, unsigned short cell = 10)
{
  std::vector<HitData> g;
  for (unsigned short k = 0; k < 4; ++k)
    g.push_back({static_cast<unsigned short>(firstPlane + 2 * k), cell, slicertest::ViewOfPlane(firstPlane), t0 + k});
  return g;
}

std::vector<HitData> Cat(std::initializer_list<std::vector<HitData>> parts)
{
  std::vector<HitData> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PartitionAlg, NeighbourTests)
{
  struct Case {
    HitData a, b;
    bool strict, loose;
  } cases[] = {
      {{1, 10, geo::kX, 0}, {6, 16, geo::kX, 0}, true, true},     // 5 planes, 6 cells
      {{1, 10, geo::kX, 0}, {7, 10, geo::kX, 0}, false, true},    // 6 planes
      {{1, 10, geo::kX, 0}, {1, 17, geo::kX, 0}, false, true},    // 7 cells
      {{1, 10, geo::kX, 0}, {2, 10, geo::kY, 0}, false, false},   // other view
      {{1, 10, geo::kX, 0}, {21, 34, geo::kX, 0}, false, true},   // 20 planes, 24 cells
      {{1, 10, geo::kX, 0}, {22, 10, geo::kX, 0}, false, false},  // 21 planes
      {{1, 10, geo::kX, 0}, {1, 35, geo::kX, 0}, false, false},   // 25 cells
  };
  for (const auto& c : cases) {
    const rb::CellHit a = slicertest::MakeHit(c.a), b = slicertest::MakeHit(c.b);
    EXPECT_EQ(slicer::PartitionAlg::AreNeighbors(a, b, false), c.strict) << c.b.plane << " " << c.b.cell;
    EXPECT_EQ(slicer::PartitionAlg::AreNeighbors(b, a, false), c.strict);
    EXPECT_EQ(slicer::PartitionAlg::AreNeighbors(a, b, true), c.loose) << c.b.plane << " " << c.b.cell;
  }
}

TEST(PartitionAlg, PlaneGapSplit)
{
  slicer::PartitionSettings s = Settings(0);
  s.zGapAllowed = 3;
  const slicer::PartitionAlg alg(s, BlockOf32);
  struct Case {
    std::vector<unsigned short> planes;
    std::vector<unsigned int> pieces;
  } cases[] = {{{15, 10, 12}, {3}}, {{16, 12, 10}, {2, 1}}, {{}, {}}};
  for (const auto& c : cases) {
    std::vector<HitData> hitData;
    for (auto p : c.planes) hitData.push_back({p, 1, slicertest::ViewOfPlane(p), 0});
    slicer::HitList hits = Store().AddAll(hitData);
    std::vector<unsigned int> sizes;
    for (const auto& piece : alg.WindowSliceZ(hits, true)) sizes.push_back(piece.size());
    EXPECT_EQ(sizes, c.pieces);
  }
}

TEST(PartitionAlg, BlockSplitAtBlockBoundaries)
{
  slicer::PartitionSettings s = Settings(0);
  s.sliceByBlock = true;
  const slicer::PartitionAlg alg(s, BlockOf32);
  slicer::HitList hits = Store().AddAll({{33, 1, geo::kX, 0}, {30, 1, geo::kY, 0}, {31, 1, geo::kX, 0}, {64, 1, geo::kY, 0}});
  std::vector<std::vector<unsigned short>> planes;
  for (const auto& piece : alg.WindowSliceZ(hits, true)) {
    planes.emplace_back();
    for (const auto& h : piece) planes.back().push_back(h->Plane());
  }
  EXPECT_EQ(planes, (std::vector<std::vector<unsigned short>>{{30, 31}, {33}, {64}}));
}

struct SliceCase {
  const char* name;
  int det;
  slicer::PartitionSettings settings;
  std::vector<HitData> hits;
  std::vector<unsigned int> sizes;  // every slice, the noise slice last
};

slicer::PartitionSettings Window(unsigned int minHits, double window)
{
  slicer::PartitionSettings s = Settings(minHits);
  s.timeWindow = window;
  return s;
}

const std::vector<HitData> kFarAway{{15, 60, geo::kX, 0}};

std::vector<HitData> At(std::vector<HitData> h, float t)
{
  for (auto& x : h) x.tns = t;
  return h;
}

const SliceCase kNeighbourCases[] = {
    {"NoHits", kFD, Settings(3), {}, {0}},
    {"NearGroups41nsApartSplit", kND, Settings(3), Cat({Group(0), Group(44)}), {4, 4, 0}},
    {"NearGroups39nsApartJoin", kND, Settings(3), Cat({Group(0), Group(42)}), {8, 0}},
    // A lone hit 0.5 ns after a large chunk's last hit joins it within the grace, whatever its place.
    {"NearGraceRescue", kND, Settings(3), Cat({Group(0), At(kFarAway, 3.5f), Group(50)}), {5, 4, 0}},
    // 150 ns from the large chunks on both sides: beyond the loner gap, so noise.
    {"NearLonerStaysNoise", kND, Settings(3), Cat({Group(0), At(kFarAway, 153), Group(303)}), {4, 4, 1}},
    // Inside a chunk (bridged) but without a loose neighbour: noise on the far detector.
    {"FarHitWithoutLooseNeighbour", kFD, Settings(3), Cat({Group(0), At({{5, 50, geo::kX, 0}}, 1.5f)}), {4, 1}},
    {"FarDoNotSliceAnything", kFD, Settings(3, true),
     Cat({Group(0), At({{5, 50, geo::kX, 0}}, 1.5f), Group(5000)}), {8, 1}},
    {"FarTwoChunks", kFD, Settings(3), Cat({Group(0), Group(500)}), {4, 4, 0}},
};

// Three hits 1 ns apart: a run of exactly MinHits = 3.
std::vector<HitData> Three(float t0)
{
  std::vector<HitData> g = Group(t0);
  g.pop_back();
  return g;
}

const SliceCase kWindowCases[] = {
    {"NoHits", kFD, Window(3, 10), {}, {0}},
    // A window of exactly 3 closed during the scan and a final run of 3 both end in the noise slice.
    {"RunsOfMinHitsGoToNoise", kFD, Window(3, 10),
     Cat({Three(0), Group(100), {{1, 30, geo::kX, 104}}, Three(200)}), {5, 6}},
    // A plane-gap piece of MinHits hits or fewer also goes to the noise slice.
    {"SmallPlanePieceGoesToNoise", kFD, [] { auto s = Window(3, 10); s.zGapAllowed = 3; return s; }(),
     Cat({Group(0), {{15, 10, geo::kX, 1.5f}}}), {4, 1}},
    {"LastRunOfMoreThanMinHits", kFD, Window(3, 10), Cat({Group(0), Group(2)}), {8, 0}},
};

class NeighborSlice : public ::testing::TestWithParam<SliceCase> {};
class WindowSlice : public ::testing::TestWithParam<SliceCase> {};

TEST_P(NeighborSlice, Slices)
{
  const SliceCase& c = GetParam();
  const slicer::HitList hits = Store().AddAll(c.hits);
  const auto slices = slicer::PartitionAlg(c.settings, BlockOf32).NeighborSlice(hits, c.det);
  EXPECT_EQ(Sizes(slices), c.sizes);
  CheckPartition(slices, hits);
}

TEST_P(WindowSlice, Slices)
{
  const SliceCase& c = GetParam();
  const slicer::HitList hits = Store().AddAll(c.hits);
  const auto slices = slicer::PartitionAlg(c.settings, BlockOf32).WindowSlice(hits);
  EXPECT_EQ(Sizes(slices), c.sizes);
  CheckPartition(slices, hits);
  // The noise slice is in time order within each view list.
  for (const auto* list : {&slices.back().XCells(), &slices.back().YCells()})
    for (size_t k = 1; k < list->size(); ++k) EXPECT_LE((*list)[k - 1]->TNS(), (*list)[k]->TNS());
}

auto Name = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(PartitionAlg, NeighborSlice, ::testing::ValuesIn(kNeighbourCases), Name);
INSTANTIATE_TEST_SUITE_P(PartitionAlg, WindowSlice, ::testing::ValuesIn(kWindowCases), Name);

std::vector<HitData> RandomEvent(std::mt19937& rng, int n, float duration)
{
  std::uniform_real_distribution<float> t(0, duration);
  std::uniform_int_distribution<int> plane(0, 200), cell(0, 120);
  std::vector<HitData> out;
  for (int k = 0; k < n; ++k) {
    const auto p = static_cast<unsigned short>(plane(rng));
    out.push_back({p, static_cast<unsigned short>(cell(rng)), slicertest::ViewOfPlane(p), t(rng)});
  }
  return out;
}

// Both algorithms, with and without plane splitting and blocks, keep every hit exactly once.
TEST(PartitionAlg, EveryHitInExactlyOneSliceOnRandomEvents)
{
  std::mt19937 rng(3);
  for (int ev = 0; ev < 12; ++ev) {
    const slicer::HitList hits = Store().AddAll(RandomEvent(rng, 300 + 100 * ev, 20000));
    slicer::PartitionSettings s = Settings(2 + ev % 4);
    s.separateZGaps = ev % 2;
    s.sliceByBlock = ev % 3 == 0;
    s.zGapAllowed = ev % 5;
    s.timeWindow = 20 + 30 * (ev % 3);
    const slicer::PartitionAlg alg(s, BlockOf32);
    for (int det : {kND, kFD, 3}) CheckPartition(alg.NeighborSlice(hits, det), hits);
    CheckPartition(alg.WindowSlice(hits), hits);
  }
}

// The bucketed neighbour counts against the literal loop over all pairs.
TEST(PartitionAlg, BucketedCountsEqualAllPairs)
{
  std::mt19937 rng(9);
  for (int ev = 0; ev < 5; ++ev) {
    const slicer::HitList hits = Store().AddAll(RandomEvent(rng, 2000, 1000));
    std::vector<unsigned int> all(hits.size());
    for (unsigned int k = 0; k < all.size(); ++k) all[k] = k;
    for (bool weak : {false, true}) {
      std::vector<unsigned int> counts(hits.size(), 0), literal(hits.size(), 0);
      slicer::PartitionAlg::CountNeighbours(hits, all, weak ? 20 : 5, weak ? 24 : 6, counts);
      for (size_t i = 0; i < hits.size(); ++i)
        for (size_t j = i + 1; j < hits.size(); ++j)
          if (slicer::PartitionAlg::AreNeighbors(*hits[i], *hits[j], weak)) ++literal[i], ++literal[j];
      EXPECT_EQ(counts, literal);
    }
  }
}

}  // namespace
