// The high-activity test's good-channel count, walked (every channel of the far detector) and
// taken from the per-run cache. Cost of laying one far-detector view on the grid and chunking it, against filling an
// rb::HitMap with the same hits in the same run. Views of 200, 2000 and 5000 hits: 60 % on a
// few straight tracks, the rest scattered over 200 planes and 200 cells. Run with setup.sh
// sourced (the geometry file is found on FW_SEARCH_PATH).
#include <benchmark/benchmark.h>

#include "DiscreteTracker/GoodChannels.h"
#include "DiscreteTracker/View.h"
#include "DiscreteTracker/bench/TrackerCases.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/HitList.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <random>

namespace {

using dtbench::Far;

struct ViewHits {
  std::deque<rb::CellHit> hits;
  art::PtrVector<rb::CellHit> ptrs;
};

/// n hits of the view of plane 301 in planes 300-699 (200 of that view) and cells 100-299.
std::unique_ptr<ViewHits> MakeView(int n)
{
  const geo::Geometry& geom = Far();
  const geo::View_t view = geom.Plane(301)->View();
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> plane(0, 199), cell(100, 299);
  auto v = std::make_unique<ViewHits>();
  const auto add = [&](int p, int c) {
    rb::CellHit h;
    h.SetPlane(static_cast<unsigned short>(301 + 2 * p));
    h.SetCell(static_cast<unsigned short>(c));
    h.SetView(view);
    h.SetPE(30);
    v->hits.push_back(h);
    v->ptrs.push_back(art::Ptr<rb::CellHit>(art::ProductID(1), &v->hits.back(), v->hits.size() - 1));
  };
  const int onTracks = n * 6 / 10;
  for (int i = 0; i < onTracks; ++i) {
    const int track = i % 6, step = i / 6;
    add(step % 200, std::clamp(110 + 30 * track + step / 7, 100, 299));
  }
  for (int i = onTracks; i < n; ++i) add(plane(rng), cell(rng));
  return v;
}

void BM_HitMapFill(benchmark::State& state)
{
  const auto v = MakeView(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rb::HitMap map(v->ptrs);
    benchmark::DoNotOptimize(map);
  }
}

void BM_GridAndChunks(benchmark::State& state)
{
  const auto v = MakeView(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    dt::View view(v->ptrs, true);
    auto chunks = view.MakeChunks();
    benchmark::DoNotOptimize(chunks);
  }
}

void BM_GoodChannelWalk(benchmark::State& state)
{
  const geo::Geometry& geom = Far();
  const chaninfo::BadChanList& bad = *art::ServiceHandle<chaninfo::BadChanList>();
  for (auto _ : state) benchmark::DoNotOptimize(dt::GoodChannelCount::Count(geom, bad));
}

void BM_GoodChannelCached(benchmark::State& state)
{
  const geo::Geometry& geom = Far();
  const chaninfo::BadChanList& bad = *art::ServiceHandle<chaninfo::BadChanList>();
  dt::GoodChannelCount count;
  for (auto _ : state) benchmark::DoNotOptimize(dt::HighActivity(2000, count.Get(geom, bad)));
}

BENCHMARK(BM_GoodChannelWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GoodChannelCached)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_HitMapFill)->Arg(200)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridAndChunks)->Arg(200)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
