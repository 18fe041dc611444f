// Histogram draws: the cached cumulative table (binary search) against a linear scan of the
// contents per draw, on 100- and 1000-bin TH1 and a 64^3 TH3.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "CLHEP/Random/JamesRandom.h"
#include "TH1D.h"
#include "TH3D.h"
#include "Utilities/func/RandHisto.h"

namespace {

TH1D* Filled1D(int n)
{
  static std::map<int, TH1D*> made;
  TH1D*& h = made[n];
  if (h == nullptr) {
    h = new TH1D(("b" + std::to_string(n)).c_str(), "", n, 0., 1.);
    h->SetDirectory(nullptr);
    for (int i = 1; i <= n; ++i) h->SetBinContent(i, 1 + (i * 7919) % 13);
  }
  return h;
}

TH3D* Filled3D()
{
  static TH3D* h = [] {
    auto* t = new TH3D("b3", "", 64, 0., 1., 64, 0., 1., 64, 0., 1.);
    t->SetDirectory(nullptr);
    for (int b = 0; b < t->GetNcells(); ++b) t->SetBinContent(b, 1 + (b * 7919) % 13);
    return t;
  }();
  return h;
}

// The linear scan a draw would cost without the table: one pass over the in-range cells.
double LinearDraw(const TH1& h, CLHEP::HepRandomEngine& e)
{
  const int nx = h.GetNbinsX(), ny = h.GetDimension() > 1 ? h.GetNbinsY() : 1, nz = h.GetDimension() > 2 ? h.GetNbinsZ() : 1;
  double total = 0;
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) total += h.GetBinContent(i, j, k);
  double u = e.flat() * total;
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        u -= h.GetBinContent(i, j, k);
        if (u < 0) return h.GetXaxis()->GetBinLowEdge(i) + e.flat() * h.GetXaxis()->GetBinWidth(i);
      }
  return 0;
}

void BM_Cached1D(benchmark::State& state)
{
  TH1D* h = Filled1D(static_cast<int>(state.range(0)));
  CLHEP::HepJamesRandom engine(1);
  RandHisto r(engine);
  double x, y, z;
  for (auto _ : state) {
    r.GetRandom(h, x, y, z);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_Cached1D)->Arg(100)->Arg(1000);

void BM_Linear1D(benchmark::State& state)
{
  TH1D* h = Filled1D(static_cast<int>(state.range(0)));
  CLHEP::HepJamesRandom engine(1);
  for (auto _ : state) benchmark::DoNotOptimize(LinearDraw(*h, engine));
}
BENCHMARK(BM_Linear1D)->Arg(100)->Arg(1000);

void BM_Cached3D(benchmark::State& state)
{
  CLHEP::HepJamesRandom engine(1);
  RandHisto r(engine);
  double x, y, z;
  for (auto _ : state) {
    r.GetRandom(Filled3D(), x, y, z);
    benchmark::DoNotOptimize(z);
  }
}
BENCHMARK(BM_Cached3D);

void BM_Linear3D(benchmark::State& state)
{
  CLHEP::HepJamesRandom engine(1);
  for (auto _ : state) benchmark::DoNotOptimize(LinearDraw(*Filled3D(), engine));
}
BENCHMARK(BM_Linear3D);

}  // namespace

BENCHMARK_MAIN();
