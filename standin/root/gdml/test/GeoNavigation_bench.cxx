// Far-detector geometry: import cost and memory, point location, boundary search and stepping.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TGeoManager.h"
#include "TGeoNode.h"

namespace {

const std::string kFarFile = std::string(ONYX_GDML_DIR) + "/fardet-2013.gdml";

// Resident memory of the process in MB.
double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096. / (1 << 20);
}

TGeoManager* FarDetector() {
  static TGeoManager* geom = [] {
    TGeoManager::SetVerboseLevel(0);
    return TGeoManager::Import(kFarFile.c_str());
  }();
  return geom;
}

// Points inside the far detector's planes (x, y within +-760 cm, z within the planes).
std::vector<std::array<double, 3>> Points(size_t n) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> xy(-760, 760), z(2, 5960);
  std::vector<std::array<double, 3>> p(n);
  for (auto& q : p) q = {xy(rng), xy(rng), z(rng)};
  return p;
}

void BM_ImportCloseAndLocate(benchmark::State& state) {
  TGeoManager::SetVerboseLevel(0);
  const double before = ResidentMB();
  double grown = 0;
  for (auto _ : state) {
    TGeoManager* geom = TGeoManager::Import(kFarFile.c_str());
    if (!geom) {
      state.SkipWithError("import failed");
      return;
    }
    benchmark::DoNotOptimize(geom->FindNode(0, 0, 3000));
    grown = ResidentMB() - before;
    delete geom;  // a retired geometry would otherwise stay until the end of the process
  }
  state.counters["resident_MB"] = grown;
}
BENCHMARK(BM_ImportCloseAndLocate)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindNode(benchmark::State& state) {
  TGeoManager* geom = FarDetector();
  const auto points = Points(4096);
  size_t i = 0;
  for (auto _ : state) {
    const auto& p = points[i++ & 4095];
    benchmark::DoNotOptimize(geom->FindNode(p[0], p[1], p[2]));
  }
}
BENCHMARK(BM_FindNode);

// The boundary search alone: the track moves to the next point every 64 searches.
void BM_FindNextBoundary(benchmark::State& state) {
  TGeoManager* geom = FarDetector();
  const auto points = Points(4096);
  const double dir[3] = {0.1, 0.2, 0.9746794};
  size_t i = 0;
  for (auto _ : state) {
    if ((i & 63) == 0) geom->InitTrack(points[(i >> 6) & 4095].data(), dir);
    ++i;
    benchmark::DoNotOptimize(geom->FindNextBoundary());
  }
}
BENCHMARK(BM_FindNextBoundary);

// One boundary search and one step across it, along tracks through the detector.
void BM_FindNextBoundaryAndStep(benchmark::State& state) {
  TGeoManager* geom = FarDetector();
  const auto points = Points(4096);
  std::mt19937_64 rng(7);
  std::normal_distribution<double> g;
  size_t i = 0;
  auto restart = [&] {
    const auto& p = points[i++ & 4095];
    double d[3] = {g(rng), g(rng), g(rng)};
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    geom->InitTrack(p[0], p[1], p[2], d[0] / n, d[1] / n, d[2] / n);
  };
  restart();
  for (auto _ : state) {
    geom->FindNextBoundary();
    benchmark::DoNotOptimize(geom->Step());
    if (geom->IsOutside()) restart();
  }
}
BENCHMARK(BM_FindNextBoundaryAndStep);

void BM_GetPath(benchmark::State& state) {
  TGeoManager* geom = FarDetector();
  geom->FindNode(0.3, 0.1, 3000);
  for (auto _ : state) {
    geom->FindNode(0.3, 0.1, 3000);
    benchmark::DoNotOptimize(geom->GetPath());
  }
}
BENCHMARK(BM_GetPath);

}  // namespace
