// The bad-channel test runs per channel (the live geometry asks all 344064 far-detector channels
// per run) and per digit (hit lists are scrubbed every event).
#include "BadChanList/ChannelStates.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

chaninfo::ChannelStates farWithBadFraction(double fraction)
{
  chaninfo::ChannelStates s;
  std::mt19937 rng(7);
  std::bernoulli_distribution bad(fraction);
  for (unsigned plane = 0; plane < 896; ++plane)
    for (unsigned cell = 0; cell < 384; ++cell)
      if (bad(rng)) s.Mark(plane, cell, chaninfo::ChanState::kBad);
  return s;
}

void BM_IsBadWholeFarDetector(benchmark::State& state)
{
  const auto s = farWithBadFraction(0.01);
  for (auto _ : state) {
    int n = 0;
    for (int plane = 0; plane < 896; ++plane)
      for (int cell = 0; cell < 384; ++cell) n += s.IsBad(plane, cell);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * 896 * 384);
}

void BM_BuildRunList(benchmark::State& state)
{
  for (auto _ : state) benchmark::DoNotOptimize(farWithBadFraction(0.01).NBad());
}

}  // namespace

BENCHMARK(BM_IsBadWholeFarDetector);
BENCHMARK(BM_BuildRunList);
