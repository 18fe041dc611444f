// TMultiLayerPerceptron::Evaluate on the shower identification's largest layout (17:22:12:6:1).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "TMultiLayerPerceptron.h"

namespace {

void BM_Evaluate17_22_12_6_1(benchmark::State& state) {
  std::string layout;
  for (int i = 0; i < 17; ++i) layout += (i ? ",@v" : "@v") + std::to_string(i);
  layout += ":22:12:6:type";
  TMultiLayerPerceptron mlp(layout.c_str());
  std::mt19937_64 rng(1);
  std::normal_distribution<double> g;
  std::vector<std::pair<Float_t, Float_t>> norm(17, {2.0f, 0.5f});
  std::vector<Double_t> bias(mlp.GetNeuronCount()), syn(mlp.GetSynapseCount());
  for (auto& b : bias) b = g(rng);
  for (auto& w : syn) w = g(rng) / 4;
  mlp.SetWeights(norm, {{1.0f, 0.0f}}, bias, syn);
  std::vector<double> x(17);
  for (auto _ : state) {
    for (auto& v : x) v = g(rng);
    benchmark::DoNotOptimize(mlp.Evaluate(0, x.data()));
  }
}
BENCHMARK(BM_Evaluate17_22_12_6_1);

}  // namespace

BENCHMARK_MAIN();
