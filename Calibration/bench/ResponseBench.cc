// Costs of the response and scale tools: the distance table and its lookups, the attenuation
// profile's fill and fit, the status grid of the program on a full far-detector table.
#include <benchmark/benchmark.h>

#include <memory>

#include "Calibration/func/AttenFit.h"
#include "Calibration/func/BetheBloch.h"
#include "Calibration/func/EnergyLossVsDistance.h"
#include "Calibration/func/ResponseAlgs.h"
#include "TRandom3.h"

namespace {

void BM_DistanceTableBuild(benchmark::State& state)
{
  const calib::BetheBlochAnalytic bb;
  for (auto _ : state) {
    const calib::EnergyLossVsDistance el(bb, 1.05, 1.05);
    benchmark::DoNotOptimize(el.fX_pts.data());
    state.counters["points"] = double(el.fX_pts.size());
    state.counters["MB"] = double(el.fX_pts.capacity() * sizeof(calib::EnergyLossVsDistance::x_pt)) / 1e6;
  }
}
BENCHMARK(BM_DistanceTableBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GetEnergyLoss(benchmark::State& state)
{
  static const calib::BetheBlochAnalytic bb;
  static const calib::EnergyLossVsDistance el(bb, 1.05, 1.05);
  TRandom3 r(1);
  double x[1024];
  for (double& v : x) v = r.Uniform(0, 1e6);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(el.GetEnergyLoss(x[i++ & 1023]));
}
BENCHMARK(BM_GetEnergyLoss);

// One view's profile of 10^7 hits and its fit (the "mc" mode of atten_fit without the tree read).
void BM_AttenProfileFillAndFit(benchmark::State& state)
{
  const long n = state.range(0);
  TRandom3 r(2);
  for (auto _ : state) {
    calib::AttenProfile p(1524, 40);
    for (long i = 0; i < n; ++i) {
      const double w = r.Uniform(-762, 762);
      p.Fill(w, 40 * (std::exp(w / 400) + std::exp(-(2286 + w) / 400)) * r.Gaus(1, 0.2));
    }
    calib::AttenCurve c;
    benchmark::DoNotOptimize(calib::FitAttenuation(p, c));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AttenProfileFillAndFit)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TruncatedMean(benchmark::State& state)
{
  TRandom3 r(3);
  std::vector<double> v(state.range(0));
  for (auto _ : state) {
    for (double& x : v) x = r.Gaus(40, 8);
    double m, e, rms;
    int n;
    calib::CalculateMean(v, m, e, n, rms);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_TruncatedMean)->Arg(1000);

}  // namespace
