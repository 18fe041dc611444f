// TVector3/TLorentzVector against a plain struct of three doubles doing the same arithmetic:
// the two should cost the same.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "TLorentzVector.h"
#include "TVector3.h"

namespace {

struct Plain {
  double x, y, z;
};

std::vector<TVector3> MakeVectors(size_t n) {
  std::vector<TVector3> v;
  v.reserve(n);
  for (size_t i = 0; i < n; ++i) v.emplace_back(0.1 * i, 1.0 - 0.01 * i, 0.5 + 0.001 * i);
  return v;
}

void BM_TVector3_DotCrossMag(benchmark::State& state) {
  const auto v = MakeVectors(1024);
  const TVector3 axis(0.3, 0.4, 0.866);
  for (auto _ : state) {
    double sum = 0;
    for (const TVector3& p : v) sum += p.Cross(axis).Mag() + p.Dot(axis) + (p - axis).Mag2();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TVector3_DotCrossMag);

void BM_PlainStruct_DotCrossMag(benchmark::State& state) {
  std::vector<Plain> v;
  for (const TVector3& p : MakeVectors(1024)) v.push_back({p.X(), p.Y(), p.Z()});
  const Plain a{0.3, 0.4, 0.866};
  for (auto _ : state) {
    double sum = 0;
    for (const Plain& p : v) {
      const double cx = p.y * a.z - a.y * p.z, cy = p.z * a.x - a.z * p.x, cz = p.x * a.y - a.x * p.y;
      const double dx = p.x - a.x, dy = p.y - a.y, dz = p.z - a.z;
      sum += std::sqrt(cx * cx + cy * cy + cz * cz) + (p.x * a.x + p.y * a.y + p.z * a.z) + (dx * dx + dy * dy + dz * dz);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_PlainStruct_DotCrossMag);

void BM_TVector3_UnitAngleRotate(benchmark::State& state) {
  const auto v = MakeVectors(1024);
  const TVector3 axis(0.3, 0.4, 0.866);
  for (auto _ : state) {
    double sum = 0;
    for (TVector3 p : v) {
      p.RotateZ(0.1);
      sum += p.Unit().Angle(axis) + p.Theta() + p.Phi();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TVector3_UnitAngleRotate);

void BM_TLorentzVector_SumMass(benchmark::State& state) {
  std::vector<TLorentzVector> v;
  for (const TVector3& p : MakeVectors(1024)) v.emplace_back(p, 2.0 + p.Mag());
  for (auto _ : state) {
    TLorentzVector total;
    double sum = 0;
    for (const TLorentzVector& p : v) {
      total += p;
      sum += p.M() + p.Pt();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(total.M());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TLorentzVector_SumMass);

}  // namespace
