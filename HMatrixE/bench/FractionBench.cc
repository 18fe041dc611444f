// The study's fraction builder on 500 hits: the sorted per-call hit list against a dense 1000 x 400
// table rebuilt at every call (the original form, kept here as the reference). The set-up checks
// that both give the same fractions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "HMatrixE/func/HMatrix.h"

namespace {

/// The dense reference: per-(plane, cell) sums in a 1000 x 400 table.
hme::Fractions Dense(const std::vector<int>& planes, const std::vector<int>& cells, const std::vector<double>& e) {
  hme::Fractions f;
  if (planes.empty()) return f;
  f.empty = false;
  std::vector<double> table(1000 * 400, 0.0), planeSum(1000, 0.0);
  for (std::size_t i = 0; i < planes.size(); ++i) {
    if (planes[i] >= 1000 || cells[i] >= 400) continue;
    table[static_cast<std::size_t>(planes[i] * 400 + cells[i])] += e[i];
    planeSum[static_cast<std::size_t>(planes[i])] += e[i];
  }
  int first = 1;
  for (int p = 0; p < 1000; ++p)
    if (planeSum[static_cast<std::size_t>(p)] > 0.005) {
      first = p;
      break;
    }
  if (first > 0) --first;
  std::vector<int> core(1000, 0);
  for (int p = first; p < first + 50 && p < 1000; ++p) {
    double best = 0;
    for (int c = 0; c < 400; ++c)
      if (table[static_cast<std::size_t>(p * 400 + c)] > best) best = table[static_cast<std::size_t>(p * 400 + c)], core[static_cast<std::size_t>(p)] = c;
  }
  std::array<double, 21> L{};
  std::array<double, 42> T{};
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const int p = planes[i], c = cells[i];
    if (p >= 1000 || c >= 400 || p < first) continue;
    const int k = (p - first) / 3;
    if (k > 20) continue;
    L[static_cast<std::size_t>(k)] += e[i];
    f.etot += e[i];
    if (k >= 2 && k <= 7) {
      f.ttot += e[i];
      const int d = c - core[static_cast<std::size_t>(p)];
      if (d >= -3 && d <= 3) T[static_cast<std::size_t>(7 * (k - 2) + d + 3)] += e[i];
    }
  }
  if (f.etot != 0)
    for (auto& v : L) v /= f.etot;
  const double tn = f.ttot < 0.025 ? 0.05 : f.ttot;
  for (auto& v : T) v /= tn;
  f.L = L;
  f.T = T;
  return f;
}

struct Hits {
  std::vector<int> planes, cells;
  std::vector<double> e;
  Hits() {
    for (int i = 0; i < 500; ++i) {
      planes.push_back(100 + (i * 7) % 60);
      cells.push_back(200 + (i * 13) % 11 - 5);
      e.push_back(10 + (i % 17));
    }
    const auto a = hme::BuildFractions(planes, cells, e), b = Dense(planes, cells, e);
    for (int k = 0; k < 21; ++k)
      if (std::fabs(a.L[k] - b.L[k]) > 1e-12) std::abort();
    for (int k = 0; k < 42; ++k)
      if (std::fabs(a.T[k] - b.T[k]) > 1e-12) std::abort();
  }
};

void BM_FractionsDenseTable(benchmark::State& state) {
  static Hits h;
  for (auto _ : state) benchmark::DoNotOptimize(Dense(h.planes, h.cells, h.e));
}
BENCHMARK(BM_FractionsDenseTable)->Unit(benchmark::kMicrosecond);

void BM_FractionsSparse(benchmark::State& state) {
  static Hits h;
  for (auto _ : state) benchmark::DoNotOptimize(hme::BuildFractions(h.planes, h.cells, h.e));
}
BENCHMARK(BM_FractionsSparse)->Unit(benchmark::kMicrosecond);

}  // namespace
