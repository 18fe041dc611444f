// Costs of the geometry model: loading and indexing the far detector (time and resident memory),
// the cell at a point, and the per-hit calls of the reconstruction.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/GeometryBase.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace {

fhicl::ParameterSet Config(const std::string& gdml)
{
  const std::string det = "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
                          "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }";
  return fhicl::ParameterSet::make("GDML: \"" + gdml + "\" StoreTempGeo: \"/tmp\" fd: " + det + " nd: " + det +
                                   " rozi: " + det);
}

long ResidentKiB()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

const geo::GeometryBase& Far()
{
  static mf::MessageCapture quiet(mf::ELsevere);
  static geo::GeometryBase g(Config("Geometry/gdml/fardet-2013.gdml"));
  return g;
}

void BM_LoadFarDetector(benchmark::State& state)
{
  mf::MessageCapture quiet(mf::ELsevere);
  const long before = ResidentKiB();
  long grown = 0;
  for (auto _ : state) {
    geo::GeometryBase g(Config("Geometry/gdml/fardet-2013.gdml"));
    benchmark::DoNotOptimize(g.NPlanes());
    grown = std::max(grown, ResidentKiB() - before);
  }
  state.counters["cells"] = 344064;
  state.counters["RSS_growth_MB"] = grown / 1024.0;
}
BENCHMARK(BM_LoadFarDetector)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CellIdAtCellCentre(benchmark::State& state)
{
  const auto& g = Far();
  std::mt19937 rng(1);
  std::vector<std::array<double, 3>> pts(4096);
  for (auto& p : pts) {
    const geo::CellGeo* c = g.Plane(rng() % g.NPlanes())->Cell(rng() % 384);
    c->GetCenter(p.data(), (rng() % 1000) / 1000.0 * 1000 - 500);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pts[i++ % pts.size()];
    benchmark::DoNotOptimize(g.CellId(p[0], p[1], p[2], 0, 0, 1, 0.01));
  }
}
BENCHMARK(BM_CellIdAtCellCentre);

// The points of a transported muon's steps: 0.5 cm apart along a slanted line through the far
// detector, asked in turn (most lie in the cell of the point before).
std::vector<std::array<double, 3>> TrackSteps()
{
  std::vector<std::array<double, 3>> pts;
  const double d[3] = {0.3, -0.2, 0.93};
  const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (double s = 0; s < 2000; s += 0.5) pts.push_back({-300 + s * d[0] / n, 400 + s * d[1] / n, 100 + s * d[2] / n});
  return pts;
}

template <bool kNearby>
void CellIdAlongTrack(benchmark::State& state)
{
  const auto& g = Far();
  const auto pts = TrackSteps();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pts[i++ % pts.size()];
    benchmark::DoNotOptimize(kNearby ? g.NearbyCellId(p[0], p[1], p[2], 0.3, -0.2, 0.93, 0.5)
                                     : g.CellId(p[0], p[1], p[2], 0.3, -0.2, 0.93, 0.5));
  }
}
void BM_CellIdAlongTrack(benchmark::State& state) { CellIdAlongTrack<false>(state); }
void BM_NearbyCellIdAlongTrack(benchmark::State& state) { CellIdAlongTrack<true>(state); }
BENCHMARK(BM_CellIdAlongTrack);
BENCHMARK(BM_NearbyCellIdAlongTrack);

void BM_CountCellsOnLineFast(benchmark::State& state)
{
  // A 20 m track through the far detector, slanted in both views.
  const auto& g = Far();
  std::vector<geo::OfflineChan> x, y;
  for (auto _ : state) {
    x.clear();
    y.clear();
    g.CountCellsOnLineFast(-300, -200, 1000, 300, 250, 3000, x, y);
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["cells"] = static_cast<double>(x.size() + y.size());
}
BENCHMARK(BM_CountCellsOnLineFast);

void BM_CountCellsOnLine(benchmark::State& state)
{
  const auto& g = Far();
  std::vector<geo::OfflineChan> x, y;
  for (auto _ : state) {
    x.clear();
    y.clear();
    g.CountCellsOnLine(-300, -200, 1000, 300, 250, 3000, x, y);
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["cells"] = static_cast<double>(x.size() + y.size());
}
BENCHMARK(BM_CountCellsOnLine)->Unit(benchmark::kMicrosecond);

// The per-hit calls of the reconstruction, one benchmark each over random cells of the far
// detector.
struct Hit {
  unsigned int plane, cell;
};
std::vector<Hit> RandomHits()
{
  std::mt19937 rng(2);
  std::vector<Hit> hits(4096);
  for (auto& h : hits) h = {static_cast<unsigned int>(rng() % 896), static_cast<unsigned int>(rng() % 384)};
  return hits;
}

template <class F>
void PerHit(benchmark::State& state, F call)
{
  const auto& g = Far();
  static const std::vector<Hit> hits = RandomHits();
  std::size_t i = 0;
  for (auto _ : state) {
    const Hit& h = hits[i++ % hits.size()];
    call(g, h);
  }
}

void BM_CellInfo(benchmark::State& state)
{
  PerHit(state, [](const geo::GeometryBase& g, const Hit& h) {
    geo::View_t v;
    double pos[3], dpos[3];
    g.CellInfo(h.plane, h.cell, &v, pos, dpos);
    benchmark::DoNotOptimize(pos[0]);
  });
}
BENCHMARK(BM_CellInfo);

void BM_NextPlaneOtherView(benchmark::State& state)
{
  PerHit(state, [](const geo::GeometryBase& g, const Hit& h) { benchmark::DoNotOptimize(g.NextPlaneOtherView(h.plane, +1)); });
}
BENCHMARK(BM_NextPlaneOtherView);

void BM_GetPigtail(benchmark::State& state)
{
  PerHit(state, [](const geo::GeometryBase& g, const Hit& h) {
    benchmark::DoNotOptimize(g.GetPigtail(g.Plane(h.plane)->Cell(h.cell)->Id()));
  });
}
BENCHMARK(BM_GetPigtail);

void BM_CellClosestApproach(benchmark::State& state)
{
  PerHit(state, [](const geo::GeometryBase& g, const Hit& h) {
    benchmark::DoNotOptimize(g.ClosestApproach(h.plane, h.cell, TVector3(0, 0, 0), TVector3(0.1, 0.2, 0.97)));
  });
}
BENCHMARK(BM_CellClosestApproach);

void BM_AverageCellPathLength(benchmark::State& state)
{
  PerHit(state, [](const geo::GeometryBase&, const Hit& h) {
    const double a = 0.001 * h.cell;
    benchmark::DoNotOptimize(geo::AverageCellPathLength(h.plane % 2 ? geo::kX : geo::kY, std::sin(a) * 0.6,
                                                        std::cos(a) * 0.6, 0.8));
  });
}
BENCHMARK(BM_AverageCellPathLength);

void BM_IsInsideFiducialVolume(benchmark::State& state)
{
  PerHit(state, [](const geo::GeometryBase& g, const Hit& h) {
    benchmark::DoNotOptimize(g.isInsideFiducialVolume(h.cell * 2.0 - 384, 10.0, h.plane * 6.6));
  });
}
BENCHMARK(BM_IsInsideFiducialVolume);

void BM_CellTpos(benchmark::State& state)
{
  const auto& g = Far();
  unsigned int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g.CellTpos(i % 896, i % 384, 10.0));
    ++i;
  }
}
BENCHMARK(BM_CellTpos);

}  // namespace
