// Cost of the discrete tracker's search of one far-detector view (RecoDiscrete) and of the view
// merger's pairing (MatchTracks), on the cases of TrackerCases.h:
//   - a straight muon over 300 planes (150 of its view);
//   - a shower-like view of 400 hits (a widening cone over 60 planes of the view);
//   - views of 100 to 5000 hits, 60 % on six straight tracks, the rest scattered over 200 planes
//     and 200 cells (the scaling);
//   - 20 x-view and 20 y-view straight tracks of one slice paired.
// Run with setup.sh sourced (the geometry file is found on FW_SEARCH_PATH).
#include <benchmark/benchmark.h>

#include "DiscreteTracker/bench/TrackerCases.h"

namespace {

void Search(benchmark::State& state, const dtbench::Hits& v)
{
  const dt::DiscreteTracker& tracker = dtbench::Tracker();
  std::size_t ntracks = 0;
  for (auto _ : state) {
    std::vector<rb::Track> seeds, unspliced, chains;
    const auto tracks = tracker.RecoDiscrete(v.ptrs, &seeds, &unspliced, &chains);
    ntracks = tracks.size();
    benchmark::DoNotOptimize(tracks);
  }
  state.counters["hits"] = static_cast<double>(v.ptrs.size());
  state.counters["tracks"] = static_cast<double>(ntracks);
}

void BM_RecoDiscreteMuon(benchmark::State& state)
{
  dtbench::Hits v;
  dtbench::MuonView(v);
  Search(state, v);
}

void BM_RecoDiscreteShower(benchmark::State& state)
{
  dtbench::Hits v;
  dtbench::ShowerView(v);
  Search(state, v);
}

void BM_RecoDiscreteScaling(benchmark::State& state)
{
  dtbench::Hits v;
  dtbench::ScalingView(v, static_cast<int>(state.range(0)));
  Search(state, v);
}

void BM_MatchTracks20x20(benchmark::State& state)
{
  const dt::ViewMerger& merger = dtbench::Merger();
  const dtbench::PairingCase c;
  const rb::HitMap sliceMap(c.store.ptrs);
  std::size_t paired = 0;
  for (auto _ : state) {
    std::list<rb::Track> x = c.xs, y = c.ys;
    const auto out = merger.MatchTracks(sliceMap, x, y);
    paired = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["pairs"] = static_cast<double>(paired);
}

BENCHMARK(BM_RecoDiscreteMuon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoDiscreteShower)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoDiscreteScaling)->Arg(100)->Arg(300)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchTracks20x20)->Unit(benchmark::kMillisecond);

}  // namespace
