// The skim's digit reduction on 1e5 digits and a muon list of 1e4 entries: the first-match walk
// over the list against the (plane, cell, time) hash. The set-up checks the outputs agree.
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "BremShowerFilter/func/BremShowerAlg.h"

namespace {

struct Setup {
  std::vector<rawdata::RawDigit> digits;
  std::vector<bsf::HitKey> keys;
  bsf::MuonList muons;
  Setup() {
    for (unsigned i = 0; i < 100000; ++i) {
      digits.emplace_back(i, i, std::vector<int16_t>{static_cast<int16_t>(100 + i % 900)}, static_cast<int32_t>(i % 5000));
      keys.push_back({i % 896, i / 896, static_cast<int32_t>(i % 5000)});
    }
    for (unsigned j = 0; j < 10000; ++j) muons.Add(keys[j * 10], (j % 3) / 2.0);
    const auto a = bsf::ReduceDigits(digits, keys, muons, false), b = bsf::ReduceDigits(digits, keys, muons, true);
    if (a.size() != b.size()) std::abort();
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].ADC(0) != b[i].ADC(0) || a[i].Channel() != b[i].Channel()) std::abort();
  }
};

void BM_ReduceLinear(benchmark::State& state) {
  static Setup s;
  for (auto _ : state) benchmark::DoNotOptimize(bsf::ReduceDigits(s.digits, s.keys, s.muons, true));
}
BENCHMARK(BM_ReduceLinear)->Unit(benchmark::kMillisecond);

void BM_ReduceHash(benchmark::State& state) {
  static Setup s;
  for (auto _ : state) benchmark::DoNotOptimize(bsf::ReduceDigits(s.digits, s.keys, s.muons, false));
}
BENCHMARK(BM_ReduceHash)->Unit(benchmark::kMillisecond);

}  // namespace
