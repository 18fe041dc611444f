// Costs of the matching identification (docs/template-matching.md records the figures): the
// variables of one slice (PIDCalculator::Compute over 1001 main and 1001 enriched matches), the
// forest's classification of one record (50 trees), and forest training on 10^5 records, 50
// trees, serial against parallel.
#include <benchmark/benchmark.h>

#include <random>

#include "LEM/MatchMerge.h"
#include "LEM/PIDVariables.h"
#include "LEM/func/DecisionTree.h"

namespace {

// The fixed seed gives the same list on each call, so runs are comparable. The first half is the
// main list and the second the enriched one.
std::vector<lem::MatchSummary> Matches() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0, 1);
  std::vector<lem::MatchSummary> l;
  for (int half = 0; half < 2; ++half) {
    std::vector<lem::MatchSummary> h(1001);
    for (lem::MatchSummary& m : h) {
      m.potential = u(rng);
      m.weight = u(rng);
      m.isSig = u(rng) < 0.3f;
      m.enrich = half == 1;
      m.y = u(rng);
      m.qFrac = u(rng);
      // Signal is kept charged-current (0); background is split about evenly between 0 and 1.
      m.ccnc = m.isSig ? 0 : int(u(rng) < 0.5f);
      m.mode = int(u(rng) * 3);
      m.pdg = 12;
    }
    // Each half is sorted by itself, as Compute takes the first main match for the best one.
    std::sort(h.begin(), h.end());
    l.insert(l.end(), h.begin(), h.end());
  }
  return l;
}

std::vector<lem::dec::Evt> Sample(int n) {
  std::mt19937 rng(1);
  std::normal_distribution<double> g(0, 1);
  std::vector<lem::dec::Evt> evts(static_cast<size_t>(n));
  for (size_t i = 0; i < evts.size(); ++i) {
    evts[i].isSig = i % 2 == 0;
    // Unit-width Gaussians centred at +0.5 and -0.5 overlap, so no single split separates the
    // classes.
    for (double& v : evts[i].vars) v = g(rng) + (evts[i].isSig ? 0.5 : -0.5);
  }
  return evts;
}

void BM_PIDVariables(benchmark::State& st) {
  // Positional weighting with length 50 and power 1: match 50 gets exp(-1), about 0.37.
  const lem::PIDCalculator calc(true, 50, 1);
  const std::vector<lem::MatchSummary> l = Matches();
  lem::PIDExtraVars v;
  for (auto _ : st) benchmark::DoNotOptimize(calc.Compute(l, v));
}
BENCHMARK(BM_PIDVariables)->Unit(benchmark::kMicrosecond);

/// The merger's work per slice: two producer-shaped parts (1001 + 1001 each) into the 1001 best.
void BM_MergeLists(benchmark::State& st) {
  const std::vector<lem::MatchSummary> a = Matches();
  std::vector<lem::MatchSummary> b = Matches();
  // Both lists come from the same seed and would be identical; scaling the potentials makes the
  // second one the better at each rank.
  for (lem::MatchSummary& m : b) m.potential *= 0.9f;
  for (auto _ : st) {
    const std::vector<lem::MatchSummary> merged = lem::MergeLists({&a, &b});
    benchmark::DoNotOptimize(lem::BestPart({&a, &b}, merged));
  }
}
BENCHMARK(BM_MergeLists)->Unit(benchmark::kMicrosecond);

void BM_ForestClassify(benchmark::State& st) {
  // Training happens before the timed loop, so only Classify is measured.
  std::vector<lem::dec::Evt> train = Sample(20000);
  const lem::dec::Forest f = lem::dec::Forest::Train(train, 50, true, 9);
  const std::vector<lem::dec::Evt> test = Sample(1000);
  size_t i = 0;
  // The index wraps around the 1000 records, so successive calls see different inputs.
  for (auto _ : st) benchmark::DoNotOptimize(f.Classify(test[i++ % test.size()]));
}
BENCHMARK(BM_ForestClassify)->Unit(benchmark::kMicrosecond);

void BM_ForestTrain(benchmark::State& st) {
  std::vector<lem::dec::Evt> train = Sample(100000);
  for (auto _ : st) benchmark::DoNotOptimize(lem::dec::Forest::Train(train, 50, st.range(0) != 0, 9).fTrees.size());
}
// The argument becomes the third parameter of Train, and a single iteration is run for each
// because one training is long.
BENCHMARK(BM_ForestTrain)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
