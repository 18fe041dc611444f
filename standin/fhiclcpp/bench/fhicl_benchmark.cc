// Parsing speed of a large generated configuration (deep nesting, many references), and the cost
// of the accessors modules call in their constructors.
#include "fhiclcpp/ParameterSet.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// About `modules` module tables, each nested `depth` deep, built from prolog tables by
// @local::, @table:: and @sequence:: references, then overridden with dotted keys.
std::string generateConfig(int modules, int depth)
{
  std::string text = "BEGIN_PROLOG\n";
  for (int b = 0; b < 20; ++b) {
    text += "base" + std::to_string(b) + ": { Gain: " + std::to_string(1.5 + b) +
            " Threshold: 12 Label: \"hits_" + std::to_string(b) + "\" Enabled: true Weights: [0.1, 0.2, 0.3, 0.4]"
            " Seq: [1, 2, 3] }\n";
  }
  text += "END_PROLOG\nprocess_name: Bench\nphysics: {\n  producers: {\n";
  for (int m = 0; m < modules; ++m) {
    std::string const base = "base" + std::to_string(m % 20);
    text += "    mod" + std::to_string(m) + ": { module_type: Producer" + std::to_string(m % 7) +
            "  @table::" + base + "\n      Copy: @local::" + base + "\n      List: [0, @sequence::" + base +
            ".Seq, 4, 5e-3, -infinity, 'single', \"with \\\"escapes\\\"\"]\n      ";
    for (int d = 0; d < depth; ++d) text += "level" + std::to_string(d) + ": { x: " + std::to_string(d) + " ";
    text += "leaf: \"deep\"";
    for (int d = 0; d < depth; ++d) text += " }";
    text += "\n      # a comment\n      Matrix: [[1, 2, 3], [4, 5, 6], [7, 8, 9]]  // another\n    }\n";
  }
  text += "  }\n  p1: [";
  for (int m = 0; m < modules; ++m) text += (m ? ", mod" : "mod") + std::to_string(m);
  text += "]\n  trigger_paths: [p1]\n}\n";
  for (int m = 0; m < modules; m += 3)
    text += "physics.producers.mod" + std::to_string(m) + ".Gain: " + std::to_string(m) + "\n";
  return text;
}

void BM_ParseLargeConfig(benchmark::State& state)
{
  std::string const text = generateConfig(static_cast<int>(state.range(0)), 12);
  for (auto _ : state) {
    auto ps = fhicl::ParameterSet::make(text);
    benchmark::DoNotOptimize(ps);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["config_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseLargeConfig)->Arg(2500)->Unit(benchmark::kMillisecond);

void BM_GetNestedKey(benchmark::State& state)
{
  auto const ps = fhicl::ParameterSet::make(generateConfig(50, 12));
  auto const module = ps.get<fhicl::ParameterSet>("physics.producers.mod7");
  for (auto _ : state) {
    benchmark::DoNotOptimize(module.get<double>("Gain"));
    benchmark::DoNotOptimize(module.get<int>("level0.level1.level2.x"));
  }
}
BENCHMARK(BM_GetNestedKey);

void BM_CopyParameterSet(benchmark::State& state)
{
  auto const ps = fhicl::ParameterSet::make(generateConfig(50, 12));
  for (auto _ : state) {
    fhicl::ParameterSet copy = ps;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyParameterSet);

} // namespace
