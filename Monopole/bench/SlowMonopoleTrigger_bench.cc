// The slow-monopole searches on far-detector noise windows of 10^3 to 10^5 hits over 5 ms, with
// and without a monopole crossing 200 planes top to bottom.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <sstream>

#include "Monopole/SlowMonopoleTrigger.h"

namespace {

using daqchannelmap::DAQChannelMap;
using onyxddt::DAQHit;
using onyxddt::HitList;

constexpr uint64_t kT0 = 1ull << 40;
constexpr uint64_t kWindow = 320000;  // 5 ms

DAQHit Hit(unsigned plane, unsigned cell, uint64_t t)
{
  const auto* map = DAQChannelMap::getInstance(2);
  return DAQHit(2, map->ToDChan(DAQChannelMap::encodeLChan(2, plane, cell)), onyxddt::ADC(300), onyxddt::TDC(t));
}

HitList Window(std::size_t nNoise, bool monopole)
{
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<unsigned> plane(0, 895), cell(0, 383);
  std::uniform_int_distribution<uint64_t> time(0, kWindow - 1);
  HitList hits;
  hits.reserve(nNoise + 1000);
  for (std::size_t i = 0; i < nNoise; ++i) hits.push_back(Hit(plane(rng), cell(rng), kT0 + time(rng)));
  if (monopole) {
    // 15 ticks per plane, three hits per plane as a slow ionising particle leaves them.
    for (unsigned p = 10; p <= 210; ++p)
      for (unsigned k = 0; k < 3; ++k) {
        const uint64_t t = kT0 + 1000 + (p - 10) * 15 + k;
        hits.push_back(p % 2 ? Hit(p, 190 + (p - 10) / 4, t) : Hit(p, 383 - (p - 10) * 383 / 200, t));
      }
  }
  std::sort(hits.begin(), hits.end(), onyxddt::CompareDAQHit<onyxddt::TDC>());
  return hits;
}

void BM_SlowMonopoleTrigger(benchmark::State& state)
{
  const HitList hits = Window(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  std::ostringstream sink;
  auto* old = std::cout.rdbuf(sink.rdbuf());
  std::size_t decisions = 0;
  for (auto _ : state) {
    const mono::SlowMonopoleTrigger t(hits);
    decisions = t.kr_decisions().size() + t.velto_decisions().size();
    sink.str("");
  }
  std::cout.rdbuf(old);
  state.counters["decisions"] = double(decisions);
}

}  // namespace

BENCHMARK(BM_SlowMonopoleTrigger)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
