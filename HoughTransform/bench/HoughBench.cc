// Costs of the hit scrubbing and the multi-point transform. Scrubbing on far-detector slices of
// 200, 1000 and 2000 hits (tracks plus scattered hits, a few bad channels) against a plain
// nearest-neighbour scan of the same hits measured in the same run; the transform's voting
// against a loop that only computes each pair's (rho, theta). Run with build/setup.sh sourced
// (the far-detector geometry file is found on FW_SEARCH_PATH).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "HoughTransform/MultiHough2P.h"
#include "HoughTransform/ScrubHits.h"

namespace {

const geo::GeometryBase& Far()
{
  static const auto* g = new geo::GeometryBase(geotest::Config(geotest::Gdml("fardet-2013")));
  return *g;
}

struct Slice {
  std::vector<rb::CellHit> hits;
  art::PtrVector<rb::CellHit> ptrs;
};

/// n hits in a 200-plane, 200-cell region: 60 % on a few tracks, the rest scattered.
std::unique_ptr<Slice> MakeSlice(int n)
{
  std::mt19937 rng(7);
  auto s = std::make_unique<Slice>();
  s->hits.reserve(n);
  std::uniform_int_distribution<int> plane(300, 499), cell(100, 299);
  const int onTracks = n * 6 / 10;
  for (int i = 0; i < n; ++i) {
    int p, c;
    if (i < onTracks) {
      const int track = i % 5;
      p = 300 + (i / 5) % 200;
      c = std::min(383, 150 + track * 20 + (p - 300) / (track + 2));
    }
    else {
      p = plane(rng);
      c = cell(rng);
    }
    rb::CellHit h;
    h.SetPlane(static_cast<unsigned short>(p));
    h.SetCell(static_cast<unsigned short>(c));
    h.SetView(Far().Plane(p)->View());
    s->hits.push_back(h);
  }
  for (std::size_t i = 0; i < s->hits.size(); ++i)
    s->ptrs.push_back(art::Ptr<rb::CellHit>(art::ProductID(1), &s->hits[i], i));
  return s;
}

bool IsBad(int plane, int cell) { return (plane * 7 + cell * 13) % 97 == 0; }

void BM_Scrub(benchmark::State& state)
{
  const auto s = MakeSlice(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(hough::ScrubHits(s->ptrs, 60, Far(), IsBad));
}
BENCHMARK(BM_Scrub)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The reference: for every hit its nearest hit of the same view by cell centres, nothing else.
void BM_NearestNeighbourScan(benchmark::State& state)
{
  const auto s = MakeSlice(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::size_t n = s->ptrs.size();
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double a[3];
      Far().Plane(s->hits[i].Plane())->Cell(s->hits[i].Cell())->GetCenter(a);
      double best = 9999;
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i || s->hits[j].View() != s->hits[i].View()) continue;
        double b[3];
        Far().Plane(s->hits[j].Plane())->Cell(s->hits[j].Cell())->GetCenter(b);
        best = std::min(best, std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                        (a[2] - b[2]) * (a[2] - b[2])));
      }
      sum += best;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NearestNeighbourScan)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

rb::HitList Lines(int n)
{
  rb::HitList h;
  std::mt19937 rng(3);
  std::normal_distribution<double> jitter(0, 1.2);
  for (int i = 0; i < n; ++i) {
    const double z = 6.0 * (i / 3), m = (i % 3 - 1) * 0.4;
    h.AddHit(geo::kX, 100 + m * z + jitter(rng), 2000 + z, 0, 2, 3, 1);
  }
  return h;
}

// One pass, so the cost is one map's voting and smoothing.
void BM_MultiHoughOnePass(benchmark::State& state)
{
  const rb::HitList h = Lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    hough::MultiHough2P t(geo::kX, 3, 0.02, 1, 1, 1e12, 3, 1, 4);
    t.MultiMap(h);
    benchmark::DoNotOptimize(t.fH.fPeak.data());
  }
}
BENCHMARK(BM_MultiHoughOnePass)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The reference: each pair's (rho, theta) and nothing else.
void BM_PairRhoTheta(benchmark::State& state)
{
  const rb::HitList h = Lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double sum = 0;
    for (std::size_t i = 0; i + 1 < h.size(); ++i)
      for (std::size_t j = i + 1; j < h.size(); ++j) {
        double theta = std::atan2(h[j].fZ - h[i].fZ, -(h[j].fXY - h[i].fXY));
        if (theta < 0) theta += M_PI;
        sum += theta + h[i].fZ * std::cos(theta) + h[i].fXY * std::sin(theta);
      }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PairRhoTheta)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
