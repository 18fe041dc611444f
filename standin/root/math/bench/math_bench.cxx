// MIGRAD on slice-sized problems (an annealed elastic-arms-like energy with M arms:
// n = 2M + 3 parameters, 37 MIGRAD calls), random numbers and small matrix work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "TDecompLU.h"
#include "TMath.h"
#include "TMatrixD.h"
#include "TMinuit.h"
#include "TRandom3.h"
#include "TVectorD.h"

namespace {

struct Arms {
  std::vector<double> hx, hy, hz;
  int m = 0;
  double T = 36;
  double Energy(const double* p) const {
    double e = 0;
    for (size_t h = 0; h < hx.size(); ++h) {
      double sum = std::exp(-9.0 / T);
      for (int a = 0; a < m; ++a) {
        const double th = p[3 + 2 * a], ph = p[4 + 2 * a];
        const double ux = std::sin(th) * std::cos(ph), uy = std::sin(th) * std::sin(ph), uz = std::cos(th);
        const double dx = hx[h] - p[0], dy = hy[h] - p[1], dz = hz[h] - p[2];
        const double along = dx * ux + dy * uy + dz * uz;
        sum += std::exp(-(dx * dx + dy * dy + dz * dz - (along > 0 ? along * along : 0)) / T);
      }
      e -= T * std::log(sum);
    }
    return e;
  }
};
Arms* gArms = nullptr;
void ArmsFcn(Int_t&, Double_t*, Double_t& f, Double_t* p, Int_t) { f = gArms->Energy(p); }

/// Annealed fit of M arms with `hitsPerArm` hits each; reports FCN calls per fit.
void BM_MinuitAnnealedArmsFit(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const int hitsPerArm = static_cast<int>(state.range(1));
  Arms arms;
  arms.m = m;
  TRandom3 rnd(7);
  std::vector<double> th(m), ph(m);
  for (int a = 0; a < m; ++a) {
    th[a] = rnd.Uniform(0.3, 1.3);
    ph[a] = rnd.Uniform(-3, 3);
    for (int k = 1; k <= hitsPerArm; ++k) {
      const double s = 6.0 * k;
      arms.hx.push_back(s * std::sin(th[a]) * std::cos(ph[a]) + rnd.Gaus(0, 0.5));
      arms.hy.push_back(s * std::sin(th[a]) * std::sin(ph[a]) + rnd.Gaus(0, 0.5));
      arms.hz.push_back(s * std::cos(th[a]) + rnd.Gaus(0, 0.5));
    }
  }
  gArms = &arms;
  long calls = 0;
  for (auto _ : state) {
    TMinuit minuit;
    minuit.SetPrintLevel(-99);
    minuit.SetFCN(ArmsFcn);
    Int_t ierflg;
    for (int i = 0; i < 3; ++i) minuit.mnparm(i, "v", 3.0, 10, 0, 0, ierflg);
    for (int a = 0; a < m; ++a) {
      minuit.mnparm(3 + 2 * a, "th", th[a] + 0.1, 0.0873, 0, TMath::Pi(), ierflg);
      minuit.mnparm(4 + 2 * a, "ph", ph[a] - 0.1, 0.0873, -TMath::Pi(), 3 * TMath::Pi(), ierflg);
    }
    for (double t = 36; t > 0.01; t *= 0.8) {
      arms.T = t;
      minuit.mnmigr();
    }
    calls += minuit.GetNumberOfCalls();
  }
  state.counters["fcn_calls_per_fit"] = benchmark::Counter(static_cast<double>(calls) / state.iterations());
  state.counters["hits"] = static_cast<double>(arms.hx.size());
}
BENCHMARK(BM_MinuitAnnealedArmsFit)->Args({2, 30})->Args({5, 20})->Args({20, 10})->Unit(benchmark::kMillisecond);

/// The minimiser's own cost per FCN call: a trivial FCN in n parameters.
void Quadratic(Int_t& npar, Double_t*, Double_t& f, Double_t* p, Int_t) {
  f = 0;
  for (int i = 0; i < npar; ++i) f += (p[i] - i) * (p[i] - i) * (1 + 0.1 * i);
}
void BM_MinuitOverheadQuadratic(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  long calls = 0;
  for (auto _ : state) {
    TMinuit minuit;
    minuit.SetPrintLevel(-99);
    minuit.SetFCN(Quadratic);
    Int_t ierflg;
    for (int i = 0; i < n; ++i) minuit.mnparm(i, "p", 0, 1, 0, 0, ierflg);
    minuit.mnmigr();
    calls += minuit.GetNumberOfCalls();
  }
  state.counters["fcn_calls"] = benchmark::Counter(static_cast<double>(calls) / state.iterations());
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MinuitOverheadQuadratic)->Arg(7)->Arg(43)->Unit(benchmark::kMicrosecond);

void BM_TRandom3_Rndm(benchmark::State& state) {
  TRandom3 rnd(1);
  for (auto _ : state) benchmark::DoNotOptimize(rnd.Rndm());
}
BENCHMARK(BM_TRandom3_Rndm);

void BM_TRandom3_Gaus(benchmark::State& state) {
  TRandom3 rnd(1);
  for (auto _ : state) benchmark::DoNotOptimize(rnd.Gaus(0, 1));
}
BENCHMARK(BM_TRandom3_Gaus);

void BM_Matrix7_UST_Times_Vector(benchmark::State& state) {
  TRandom3 rnd(3);
  TMatrixD u(7, 7), s(7, 7), t(7, 7);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      u(i, j) = rnd.Rndm();
      s(i, j) = i == j ? rnd.Rndm() : 0;
      t(i, j) = rnd.Rndm();
    }
  TVectorD v(7);
  for (int i = 0; i < 7; ++i) v(i) = rnd.Rndm();
  for (auto _ : state) {
    const TVectorD out = u * s * t * v;
    benchmark::DoNotOptimize(out.GetMatrixArray()[0]);
  }
}
BENCHMARK(BM_Matrix7_UST_Times_Vector);

void BM_TDecompLU_Invert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TRandom3 rnd(5);
  TMatrixD a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = rnd.Uniform(-1, 1) + (i == j ? n : 0);
  for (auto _ : state) {
    TDecompLU lu(a, 0.0, 1);
    TMatrixD inv = lu.Invert();
    benchmark::DoNotOptimize(inv.GetMatrixArray()[0]);
  }
}
BENCHMARK(BM_TDecompLU_Invert)->Arg(6)->Arg(168)->Unit(benchmark::kMicrosecond);

}  // namespace
