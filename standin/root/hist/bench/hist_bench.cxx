// Fill cost of 1-, 2- and 3-D histograms, and construction/copy cost and memory of the
// histogram populations jobs hold (106,480 small TH1D; 1.1 M-bin TH1F copies).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "TDirectory.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TH3D.h"
#include "TROOT.h"

namespace {

std::vector<double> Values(size_t n, double lo, double hi, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> v(n);
  for (double& x : v) x = u(rng);
  return v;
}

void BM_Fill1D(benchmark::State& state) {
  TH1::AddDirectory(kFALSE);
  TH1F h("h", "h", 1000, 0, 1000);
  const auto xs = Values(4096, -50, 1050, 1);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.Fill(xs[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fill1D);

void BM_Fill1DWeighted(benchmark::State& state) {
  TH1::AddDirectory(kFALSE);
  TH1D h("h", "h", 1000, 0, 1000);
  const auto xs = Values(4096, -50, 1050, 2);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.Fill(xs[i & 4095], 0.5 + (i & 1)));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fill1DWeighted);

// Through a base-class pointer, as analysis code holds them.
void BM_Fill1DThroughTH1(benchmark::State& state) {
  TH1::AddDirectory(kFALSE);
  std::unique_ptr<TH1> h(new TH1F("h", "h", 1000, 0, 1000));
  const auto xs = Values(4096, -50, 1050, 3);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(h->Fill(xs[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fill1DThroughTH1);

void BM_Fill2D(benchmark::State& state) {
  TH1::AddDirectory(kFALSE);
  TH2F h("h", "h", 500, 0, 500, 200, 0, 200);
  const auto xs = Values(4096, -10, 510, 4), ys = Values(4096, -10, 210, 5);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.Fill(xs[i & 4095], ys[i & 4095]));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fill2D);

void BM_Fill3D(benchmark::State& state) {
  TH1::AddDirectory(kFALSE);
  TH3D h("h", "h", 14, -0.5, 13.5, 12, -0.5, 11.5, 64, -0.5, 63.5);
  const auto xs = Values(4096, -1, 14, 6), ys = Values(4096, -1, 12, 7), zs = Values(4096, -1, 64, 8);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.Fill(xs[i & 4095], ys[i & 4095], zs[i & 4095]));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fill3D);

// 106,480 library histograms of 100 bins: built, kept apart from any directory.
void BM_Construct106480TH1D(benchmark::State& state) {
  TH1::AddDirectory(kFALSE);
  for (auto _ : state) {
    std::vector<std::unique_ptr<TH1D>> hists;
    hists.reserve(106480);
    for (int i = 0; i < 106480; ++i) hists.emplace_back(new TH1D("lib", "lib", 100, 0, 10));
    benchmark::DoNotOptimize(hists.data());
  }
  state.counters["bytes_per_TH1D_object"] = sizeof(TH1D);
  state.counters["bytes_per_TH1D_100_bins"] = sizeof(TH1D) + 102 * sizeof(double);
}
BENCHMARK(BM_Construct106480TH1D)->Unit(benchmark::kMillisecond);

// The same population attached to a directory as it is built (as histograms read from a
// file are), then detached one by one to outlive the file. Its cost is the directory's.
void BM_AttachThenDetachTH1D(benchmark::State& state) {
  TH1::AddDirectory(kTRUE);
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TDirectory dir("bench", "bench");
    TDirectory::TContext context(&dir);
    std::vector<std::unique_ptr<TH1D>> hists;
    hists.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) hists.emplace_back(new TH1D(Form("ht_%d", i), "lib", 100, 0, 10));
    for (auto& h : hists) h->SetDirectory(nullptr);
    benchmark::DoNotOptimize(hists.data());
  }
  TH1::AddDirectory(kFALSE);
}
BENCHMARK(BM_AttachThenDetachTH1D)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_CopyTH1D100(benchmark::State& state) {
  TH1::AddDirectory(kFALSE);
  TH1D h("h", "h", 100, 0, 10);
  for (auto _ : state) {
    TH1D copy(h);
    benchmark::DoNotOptimize(&copy);
  }
}
BENCHMARK(BM_CopyTH1D100);

void BM_CopyTH1F1100000(benchmark::State& state) {
  TH1::AddDirectory(kFALSE);
  TH1F h("h", "h", 1100000, 0, 1100000);
  for (auto _ : state) {
    TH1F copy(h);
    benchmark::DoNotOptimize(&copy);
  }
  state.SetBytesProcessed(state.iterations() * 1100002 * 4);
}
BENCHMARK(BM_CopyTH1F1100000)->Unit(benchmark::kMicrosecond);

}  // namespace
