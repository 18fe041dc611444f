// Costs of the summary producer's framework-free steps: the visible-energy lookup of an
// interaction's stored particles by track id (one hash per event and per slice against the plain
// scan of the truth service's list), the five favourite rankings of a slice/truth table, and the
// longest plane run from per-plane flags against a sorted list of the distinct planes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "ZEVMaker/func/SummaryRules.h"
#include "ZEVMaker/func/TruthMatching.h"

namespace {

struct TrackEnergy {
  int trackID;
  float energy;
};

// An event list of 20000 contributing tracks and a slice list of 2000; 200 stored particles of
// one interaction, half of them with deposits.
struct TrackLists {
  std::vector<TrackEnergy> event, slice;
  std::vector<int> particles;
  TrackLists() {
    std::mt19937 rng(7);
    for (int id = 1; id <= 20000; ++id) event.push_back({id, 0.001f * float(id % 97)});
    std::shuffle(event.begin(), event.end(), rng);
    slice.assign(event.begin(), event.begin() + 2000);
    for (int i = 0; i < 200; ++i) particles.push_back(i % 2 ? event[i * 10].trackID : 30000 + i);
  }
};
const TrackLists& Lists() {
  static const TrackLists lists;
  return lists;
}

float Scan(const std::vector<TrackEnergy>& list, int id) {
  for (const TrackEnergy& t : list)
    if (t.trackID == id) return t.energy;
  return 0;
}

void BM_VisibleEnergyScan(benchmark::State& state) {
  const TrackLists& l = Lists();
  for (auto _ : state) {
    double sum = 0;
    for (int id : l.particles) sum += Scan(l.event, id) + Scan(l.slice, id);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_VisibleEnergyScan);

// The producer's way: the event hash is built once per event and the slice hash once per slice
// (BM_TrackHashBuild); each interaction then only looks its particles up.
void BM_VisibleEnergyHash(benchmark::State& state) {
  const TrackLists& l = Lists();
  std::unordered_map<int, float> event, slice;
  for (const TrackEnergy& t : l.event) event.emplace(t.trackID, t.energy);
  for (const TrackEnergy& t : l.slice) slice.emplace(t.trackID, t.energy);
  double check = 0, reference = 0;
  for (int id : l.particles) reference += Scan(l.event, id) + Scan(l.slice, id);
  for (auto _ : state) {
    double sum = 0;
    for (int id : l.particles) {
      const auto e = event.find(id), s = slice.find(id);
      sum += (e == event.end() ? 0.f : e->second) + (s == slice.end() ? 0.f : s->second);
    }
    benchmark::DoNotOptimize(check = sum);
  }
  if (check != reference) state.SkipWithError("hash and scan disagree");
}
BENCHMARK(BM_VisibleEnergyHash);

void BM_TrackHashBuild(benchmark::State& state) {
  const TrackLists& l = Lists();
  for (auto _ : state) {
    std::unordered_map<int, float> event, slice;
    event.reserve(l.event.size());
    for (const TrackEnergy& t : l.event) event.emplace(t.trackID, t.energy);
    for (const TrackEnergy& t : l.slice) slice.emplace(t.trackID, t.energy);
    benchmark::DoNotOptimize(event.size() + slice.size());
  }
}
BENCHMARK(BM_TrackHashBuild);

struct Ref {
  bool isNull() const { return false; }
};
struct Cell {
  Ref neutrinoInt;
  double efficiency = 0, purity = 0, energySlice = 0;
};

// 100 slices and 50 truth records, each record spread over a few slices.
void BM_FiveRankings(benchmark::State& state) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<Cell>> table(100, std::vector<Cell>(50));
  for (int j = 0; j < 50; ++j)
    for (int k = 0; k < 3; ++k) {
      Cell& c = table[(j * 2 + k * 7) % 100][j];
      c.efficiency = u(rng);
      c.purity = u(rng);
      c.energySlice = u(rng);
    }
  for (auto _ : state) {
    for (zev::FaveScore s : {zev::FaveScore::kEfficiency, zev::FaveScore::kEnergy, zev::FaveScore::kPurity,
                             zev::FaveScore::kEfficiencyTimesPurity, zev::FaveScore::kEfficiencyThenPurity})
      benchmark::DoNotOptimize(zev::FavouriteIds(50, table, s));
  }
}
BENCHMARK(BM_FiveRankings);

// 10^5 hits over 896 planes: flags as the producer keeps them, against appending each new plane
// to a searched list and sorting it.
std::vector<unsigned> HitPlanes() {
  std::mt19937 rng(5);
  std::uniform_int_distribution<unsigned> plane(0, 895);
  std::vector<unsigned> planes(100000);
  for (unsigned& p : planes) p = plane(rng);
  return planes;
}

void BM_PlaneRunFlags(benchmark::State& state) {
  const std::vector<unsigned> hits = HitPlanes();
  for (auto _ : state) {
    std::vector<bool> flags(896, false);
    for (unsigned p : hits) flags[p] = true;
    benchmark::DoNotOptimize(zev::LongestPlaneRun(flags));
  }
}
BENCHMARK(BM_PlaneRunFlags);

void BM_PlaneRunSearchedList(benchmark::State& state) {
  const std::vector<unsigned> hits = HitPlanes();
  for (auto _ : state) {
    std::vector<unsigned> planes;
    for (unsigned p : hits)
      if (std::find(planes.begin(), planes.end(), p) == planes.end()) planes.push_back(p);
    std::sort(planes.begin(), planes.end());
    int run = 1, best = -1;
    for (size_t i = 1; i < planes.size(); ++i) {
      if (planes[i] == planes[i - 1] + 1) {
        if (++run > best) best = run;
      } else {
        run = 1;
      }
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_PlaneRunSearchedList);

}  // namespace
