// Costs of the geometry model: loading and indexing the far detector (time and resident memory),
// the cell at a point, and the per-hit calls of the reconstruction.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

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

// The per-hit calls of the reconstruction: cell position and size, neighbouring planes, pigtail,
// closest approach of a cell to a track and the mean path through a cell.
void BM_PerHitCalls(benchmark::State& state)
{
  const auto& g = Far();
  std::mt19937 rng(2);
  unsigned int p = 0, c = 0;
  for (auto _ : state) {
    p = rng() % g.NPlanes();
    c = rng() % 384;
    geo::View_t v;
    double pos[3], dpos[3];
    g.CellInfo(p, c, &v, pos, dpos);
    benchmark::DoNotOptimize(g.NextPlaneOtherView(p, +1));
    benchmark::DoNotOptimize(g.GetPigtail(g.Plane(p)->Cell(c)->Id()));
    benchmark::DoNotOptimize(g.ClosestApproach(p, c, TVector3(0, 0, 0), TVector3(0.1, 0.2, 0.97)));
    benchmark::DoNotOptimize(geo::AverageCellPathLength(v, 0.6, 0.0, 0.8));
  }
}
BENCHMARK(BM_PerHitCalls);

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
