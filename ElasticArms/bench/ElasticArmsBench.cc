// Cost of the elastic-arms energy per (hit x arm) against a loop of as many exp calls, at 100,
// 300 and 1000 hits with 2 and 5 arms; and one annealed fit with the standard settings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "ElasticArms/func/ElasticArms.h"
#include "ElasticArms/func/Minimizer.h"

namespace {

earms::ElasticArms Model(int n, int m)
{
  earms::ElasticArms arms(n, m, 16, 30);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-100, 100), z(0, 300);
  for (int i = 0; i < n; ++i) arms.SetHit(i, z(rng), u(rng), 1.3, i % 2);
  arms.SetVertex(0, 0, 0);
  for (int a = 0; a < m; ++a) arms.SetArm(a, 0.3 + 0.2 * a, 1.1 * a);
  arms.SetT(4);
  return arms;
}

void BM_Energy(benchmark::State& state)
{
  earms::ElasticArms arms = Model(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(arms.E());
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_Energy)->ArgsProduct({{100, 300, 1000}, {2, 5}});

// The reference: one exp per (hit x arm).
void BM_ExpLoop(benchmark::State& state)
{
  const std::size_t n = state.range(0) * state.range(1);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = -0.001 * static_cast<double>(i % 1000);
  for (auto _ : state) {
    double s = 0;
    for (double v : x) s += std::exp(v);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_ExpLoop)->ArgsProduct({{100, 300, 1000}, {2, 5}});

void BM_AnnealedFit(benchmark::State& state)
{
  for (auto _ : state) {
    earms::ElasticArms arms = Model(static_cast<int>(state.range(0)), 3);
    earms::Minimizer m(&arms);
    m.SetT1(36);
    m.SetT0(0.25);
    m.SetAnnealFrac(0.7);
    benchmark::DoNotOptimize(m.Fit());
  }
}
BENCHMARK(BM_AnnealedFit)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
