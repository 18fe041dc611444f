// Costs of the slicers on synthetic far-detector events: uniform noise over a 550 µs window
// (896 planes, 384 cells) plus dense tracks (hits 1 ns and one plane apart). The space-time
// slicer's neighbour search and expansion at 10^4, 3x10^4 and 10^5 hits; one score evaluation;
// the neighbour slicer's bucketed pair counts against the literal all-pairs loop at 2x10^4 hits;
// the k-distance lists at 2x10^4 hits.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Slicer/PointManager.h"
#include "Slicer/func/PartitionAlg.h"
#include "Slicer/func/SpaceTimeClustering.h"
#include "Slicer/test/SlicerTestHits.h"

namespace {

using slicertest::HitData;

/// n hits, a tenth of them in tracks of 50 hits, the rest noise over 550 µs.
std::vector<HitData> Event(int n, unsigned int seed = 1)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> t(0, 550000);
  std::uniform_int_distribution<int> plane(0, 895), cell(0, 383);
  std::vector<HitData> out;
  const int nTrack = n / 10;
  for (int k = 0; k < nTrack; k += 50) {
    const float t0 = t(rng);
    const int p0 = std::uniform_int_distribution<int>(0, 800)(rng), c0 = cell(rng);
    for (int h = 0; h < 50 && k + h < nTrack; ++h) {
      const auto p = static_cast<unsigned short>(p0 + h);
      out.push_back({p, static_cast<unsigned short>(std::min(383, c0 + h / 4)), slicertest::ViewOfPlane(p), t0 + h, 60});
    }
  }
  while (static_cast<int>(out.size()) < n) {
    const auto p = static_cast<unsigned short>(plane(rng));
    out.push_back({p, static_cast<unsigned short>(cell(rng)), slicertest::ViewOfPlane(p), t(rng), 15});
  }
  return out;
}

slicer::HitList SortedHits(const std::vector<HitData>& hitData)
{
  static slicertest::HitStore store;
  slicer::HitList hits = store.AddAll(hitData);
  rb::SortByTime(hits);
  return hits;
}

void Fill(slicer::PointManager& pm, const slicer::HitList& hits, bool skip)
{
  pm.Initalize(5, 3, 100, 8, true);
  pm.Reset(hits.size(), skip);
  for (const auto& h : hits) pm.AddHit(h->TNS(), 5 + 40 / h->PE(), h->Plane(), h->Cell(), h->PE(), h->View());
}

// Neighbour search, expansion and slice assembly: what Slicer4D does per event.
void BM_Slicer4D(benchmark::State& state)
{
  const slicer::HitList hits = SortedHits(Event(state.range(0)));
  slicer::PointManager pm;
  for (auto _ : state) {
    Fill(pm, hits, true);
    pm.FindNeighbors();
    const int n = slicer::ClusterAll(pm, 4);
    benchmark::DoNotOptimize(slicer::AssembleSlices(hits, pm.fClustIDs, n, 2));
  }
  state.counters["hits/us"] = state.range(0) / 550.0;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Slicer4D)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NeighborScore(benchmark::State& state)
{
  const slicer::HitList hits = SortedHits(Event(1024));
  slicer::PointManager pm;
  Fill(pm, hits, true);
  unsigned int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pm.NeighborScore(i, (i + 517) & 1023));
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_NeighborScore);

void BM_PreparekDist(benchmark::State& state)
{
  const slicer::HitList hits = SortedHits(Event(state.range(0)));
  slicer::PointManager pm;
  for (auto _ : state) {
    Fill(pm, hits, false);
    pm.PreparekDistInfo(10);
  }
}
BENCHMARK(BM_PreparekDist)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1);

void BM_NeighbourCountsBucketed(benchmark::State& state)
{
  const slicer::HitList hits = SortedHits(Event(state.range(0)));
  std::vector<unsigned int> all(hits.size());
  for (unsigned int k = 0; k < all.size(); ++k) all[k] = k;
  for (auto _ : state) {
    std::vector<unsigned int> counts(hits.size(), 0);
    slicer::PartitionAlg::CountNeighbours(hits, all, 5, 6, counts);
    slicer::PartitionAlg::CountNeighbours(hits, all, 20, 24, counts);
    benchmark::DoNotOptimize(counts.data());
  }
}
BENCHMARK(BM_NeighbourCountsBucketed)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NeighbourCountsAllPairs(benchmark::State& state)
{
  const slicer::HitList hits = SortedHits(Event(state.range(0)));
  for (auto _ : state) {
    std::vector<unsigned int> counts(hits.size(), 0);
    for (bool weak : {false, true})
      for (size_t i = 0; i < hits.size(); ++i)
        for (size_t j = i + 1; j < hits.size(); ++j)
          if (slicer::PartitionAlg::AreNeighbors(*hits[i], *hits[j], weak)) ++counts[i], ++counts[j];
    benchmark::DoNotOptimize(counts.data());
  }
}
BENCHMARK(BM_NeighbourCountsAllPairs)->Arg(20000)->Unit(benchmark::kMillisecond);

// The whole neighbour algorithm (strict counts over the event, loose counts per chunk).
void BM_NeighborSlice(benchmark::State& state)
{
  const slicer::HitList hits = SortedHits(Event(state.range(0)));
  slicer::PartitionSettings s;
  s.minHits = 4;
  s.separateZGaps = true;
  s.zGapAllowed = 20;
  const slicer::PartitionAlg alg(s, [](unsigned int p) { return static_cast<int>(p / 32); });
  for (auto _ : state) benchmark::DoNotOptimize(alg.NeighborSlice(hits, 2));
}
BENCHMARK(BM_NeighborSlice)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
