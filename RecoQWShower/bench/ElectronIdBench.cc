// The electron identification's per-slice condensation (5 showers) and the cluster merge of one
// view (200 clusters of 2 to 20 hits in 20 time windows).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "RecoQWShower/func/ClusterMerge.h"
#include "RecoQWShower/func/ElectronSelection.h"

namespace {

void BM_SelectSlice(benchmark::State& state)
{
  std::vector<qwshower::QWShower> showers;
  for (int i = 0; i < 5; ++i) {
    rb::Prong p;
    p.SetStart(TVector3(i, 0, 0));
    p.SetDir(TVector3(0.1 * i, 0, 1));
    qwshower::QWShower s(p, i, 100);
    s.SetEnergy(0.5 + 0.3 * i);
    for (int h = 0; h < qwshower::kNHypotheses; ++h) {
      s.SetDedxLongLL(-h - i, h);
      s.SetDedxTransLL(-2 * h, h);
    }
    showers.push_back(s);
  }
  std::vector<const qwshower::QWShower*> ptrs;
  for (const auto& s : showers) ptrs.push_back(&s);
  qwshower::NueSelEntry entry;
  for (auto _ : state) {
    entry.Reset();
    benchmark::DoNotOptimize(qwshower::SelectSlice(ptrs, qwshower::SliceInputs{}, entry));
  }
}
BENCHMARK(BM_SelectSlice);

void BM_MergeView(benchmark::State& state)
{
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> nHits(2, 20), plane(0, 300);
  std::uniform_real_distribution<double> offset(-700, 700), slope(-1, 1);
  std::vector<qwshower::MergeCluster> clusters;
  for (int i = 0; i < int(state.range(0)); ++i) {
    qwshower::MergeCluster c;
    const int n = nHits(rng), p0 = plane(rng);
    const double o = offset(rng), s = slope(rng);
    for (int k = 0; k < n; ++k) c.hits.push_back({unsigned(p0 + k), 6.0 * (p0 + k), o + s * 6.0 * (p0 + k), k});
    c.nCellTotal = n;
    c.minT = c.maxT = 1000.0 * (i % 20);
    clusters.push_back(c);
  }
  std::stable_sort(clusters.begin(), clusters.end(),
                   [](const auto& a, const auto& b) { return a.nCellTotal > b.nCellTotal; });
  std::vector<std::pair<double, double>> windows;
  for (int w = 0; w < 20; ++w) windows.emplace_back(1000.0 * w - 10, 1000.0 * w + 10);
  for (auto _ : state) benchmark::DoNotOptimize(qwshower::MergeView(clusters, windows, {5, 3}));
}
BENCHMARK(BM_MergeView)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
