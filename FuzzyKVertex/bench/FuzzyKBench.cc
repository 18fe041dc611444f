// Cost of the fuzzy k-means clustering of one view at 100, 500 and 2000 hits; of one angular
// density evaluation against a loop of as many exp calls (bins x hits); and of one Kuiper scan
// of two 900-entry profiles (a pair of 100-hit prongs).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "FuzzyKVertex/FuzzyKMeanAlg.h"
#include "FuzzyKVertex/ViewMatchAlg.h"
#include "fhiclcpp/make_ParameterSet.h"

namespace {

fhicl::ParameterSet Config()
{
  fhicl::ParameterSet ps;
  fhicl::make_ParameterSet("WeightByQ: 0 Fuzz: 2 Tol: 0.001 Memb: 0.5 Beta: 4 Maxitr: 100 Par1: 1.5 Par2: 0.03 "
                           "Par3: 0.0004 Bins: 360 MergeAng: 0.1 MergeMemb: 0.5 CutOff: 400 Duplicate: 0.01 "
                           "PrintLevel: 0",
                           ps);
  return ps;
}

// Hits along five directions from the vertex with a little angular scatter.
fuzz::FuzzyKMeanAlg Loaded(int n)
{
  fuzz::FuzzyKMeanAlg alg(Config());
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> r(5, 400), jitter(-0.03, 0.03);
  const double dirs[5] = {0.1, 0.6, -0.4, 1.3, -1.1};
  for (int i = 0; i < n; ++i) {
    const double a = dirs[i % 5] + jitter(rng), d = r(rng);
    alg.fHL.AddHit(geo::kX, d * std::sin(a), d * std::cos(a), 0, 1.9, 2.9, 1);
  }
  return alg;
}

void BM_Clustering(benchmark::State& state)
{
  fuzz::FuzzyKMeanAlg alg = Loaded(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    alg.DoClustering(1, 7, 0, 0, geo::kX);
    benchmark::DoNotOptimize(alg.fA.data());
  }
}
BENCHMARK(BM_Clustering)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_Density(benchmark::State& state)
{
  fuzz::FuzzyKMeanAlg alg = Loaded(static_cast<int>(state.range(0)));
  alg.MakeAngles(0, 0, geo::kX);
  for (auto _ : state) {
    alg.fA.assign(1, 0);
    alg.SeedA(1);
    benchmark::DoNotOptimize(alg.fLMax.data());
  }
  state.SetItemsProcessed(state.iterations() * 360 * state.range(0));
}
BENCHMARK(BM_Density)->Arg(500);

void BM_ExpLoop(benchmark::State& state)
{
  std::vector<double> x(360 * state.range(0));
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = -1e-3 * static_cast<double>(i % 1000);
  for (auto _ : state) {
    double s = 0;
    for (double v : x) s += std::exp(v);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * x.size());
}
BENCHMARK(BM_ExpLoop)->Arg(500);

void BM_Kuiper(benchmark::State& state)
{
  std::vector<std::pair<double, double>> x, y;
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> s(0, 400), e(0.001, 0.01);
  for (int i = 0; i < 900; ++i) {
    x.emplace_back(s(rng), e(rng));
    y.emplace_back(s(rng), e(rng));
  }
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  double tx = 0, ty = 0;
  for (auto& p : x) tx += p.second;
  for (auto& p : y) ty += p.second;
  fuzz::ViewMatchAlg alg{fhicl::ParameterSet()};
  for (auto _ : state) {
    benchmark::DoNotOptimize(alg.KuiperTest(x, y, 3, tx, ty));
    alg.ksshift.clear();
  }
}
BENCHMARK(BM_Kuiper);

}  // namespace
