// Per-event costs of the framework-free pieces around the transport: slimming 10^4 particles
// (id index against the literal scans) and merging 10^4 secondary particles into a primary sample.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "OnyxSimMixer/func/MergeTransport.h"
#include "TLorentzVector.h"
#include "g4onyx/func/SlimParticles.h"

namespace {

// A random tree of n particles (mother id < daughter id, about one primary in 50).
std::vector<sim::Particle> Tree(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<sim::Particle> ps;
  ps.reserve(n);
  for (int id = 1; id <= n; ++id) {
    const int mother = (id == 1 || rng() % 50 == 0) ? 0 : 1 + static_cast<int>(rng() % (id - 1));
    ps.emplace_back(id, 11, "x", mother);
    ps.back().AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1, 1));
    if (mother) ps[mother - 1].AddDaughter(id);
  }
  return ps;
}

void BM_SlimByIndex(benchmark::State& state) {
  const auto ps = Tree(static_cast<int>(state.range(0)), 3);
  std::set<int> dep;
  for (int i = 1; i <= state.range(0); i += 7) dep.insert(i);
  for (auto _ : state) benchmark::DoNotOptimize(g4ox::SlimParticles(ps, dep));
}
BENCHMARK(BM_SlimByIndex)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SlimByScan(benchmark::State& state) {
  const auto ps = Tree(static_cast<int>(state.range(0)), 3);
  std::set<int> dep;
  for (int i = 1; i <= state.range(0); i += 7) dep.insert(i);
  for (auto _ : state) benchmark::DoNotOptimize(g4ox::SlimParticlesByScan(ps, dep));
}
BENCHMARK(BM_SlimByScan)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MergeTransport(benchmark::State& state) {
  const int perInteraction = 100, interactions = static_cast<int>(state.range(0)) / perInteraction;
  std::vector<simb::MCTruth> merged(1 + interactions);
  std::vector<sim::Particle> pp = Tree(57, 1), sp;
  std::vector<sim::FLSHitList> pf(1), sf(interactions);
  for (int k = 0; k < interactions; ++k) {
    auto t = Tree(perInteraction, 10 + k);
    for (auto& p : t) {
      sim::FLSHit h;
      h.SetTrackId(p.TrackId());
      sf[k].fHits.push_back(h);
    }
    sp.insert(sp.end(), t.begin(), t.end());
  }
  mix::TransportInput in;
  in.merged = &merged;
  in.primaryTruths = 1;
  in.primaryLists = &pf;
  in.primaryParticles = &pp;
  in.primaryIsCosmic = true;
  in.secondaryTruths = interactions;
  in.secondaryLists = &sf;
  in.secondaryParticles = &sp;
  std::ostringstream log;
  for (auto _ : state) {
    log.str("");
    benchmark::DoNotOptimize(mix::MergeTransport(in, log));
  }
}
BENCHMARK(BM_MergeTransport)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
