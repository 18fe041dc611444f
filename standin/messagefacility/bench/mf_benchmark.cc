// Costs the framework and modules pay on every event: switching the module context, and a debug
// message when debug is off.
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SetModuleName(benchmark::State& state)
{
  std::string const labels[] = {"calhit", "slicer"};
  std::size_t i = 0;
  for (auto _ : state) mf::SetModuleName(labels[++i & 1]);
}
BENCHMARK(BM_SetModuleName);

void BM_DisabledDebugMessage(benchmark::State& state)
{
  double x = 1.5;
  for (auto _ : state) {
    mf::LogDebug("Cat") << "value " << x;
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_DisabledDebugMessage);

void BM_DisabledLogDebugMacro(benchmark::State& state)
{
  double x = 1.5;
  for (auto _ : state) {
    LOG_DEBUG("Cat") << "value " << x;
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_DisabledLogDebugMacro);

} // namespace
