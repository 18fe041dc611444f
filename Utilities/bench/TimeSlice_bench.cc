// Cost of ordering and windowing one event's digits: 10^4 digits in bursts of 20 over 500 µs
// (the low-energy study's per-event step before its clusters and fits).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Utilities/TimeSlice.h"

namespace {

void BM_SortAndSlice(benchmark::State& state)
{
  const int n = int(state.range(0));
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> burst(0, 500 * 64), spread(0, 20);
  std::vector<rawdata::RawDigit> store(n);
  for (int i = 0; i < n; i += 20) {
    const int t0 = burst(rng);
    for (int k = i; k < i + 20 && k < n; ++k) store[k].SetTDC(t0 + spread(rng));
  }
  std::vector<art::Ptr<rawdata::RawDigit>> base;
  for (int i = 0; i < n; ++i) base.emplace_back(art::ProductID(), &store[i], std::size_t(i));
  std::vector<std::pair<unsigned, unsigned>> windows;
  for (auto _ : state) {
    std::vector<art::Ptr<rawdata::RawDigit>> digits = base;
    windows.clear();
    util::TimeSort(digits);
    benchmark::DoNotOptimize(util::TimeSlice(digits, 32, 1, 0, 0, windows));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortAndSlice)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
