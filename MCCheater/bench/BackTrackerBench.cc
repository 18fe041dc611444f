// Costs of the back-tracking service on a far-detector-like event: 10^5 deposits of 10 steps
// each, 3 x 10^5 photon signals (three per deposit, all in time with its hit), 10^5 hits and
// 10^4 particles of three interactions. One job builds the event; the benchmarks run inside its
// event callback. Run with the build tree's environment (source build/setup.sh).
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "MCCheater/HitMembership.h"
#include "MCCheater/test/TruthEvent.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

DEFINE_ART_MODULE(cheattest::TruthFill)
DEFINE_ART_MODULE(cheattest::TruthReco)

namespace {

constexpr int kDeposits = 100000;
constexpr int kParticles = 10000;
constexpr int kSliceHits = 5000;

struct Current {
  const art::Event* event = nullptr;
  cheat::BackTracker* bt = nullptr;
  std::vector<art::Ptr<rb::CellHit>> hits;
  art::PtrVector<rb::CellHit> all;
  std::vector<art::Ptr<rb::Cluster>> slices;
} gNow;

cheattest::TruthEvent MakeEvent()
{
  cheattest::TruthEvent ev;
  for (int t = 0; t < 3; ++t) ev.AddTruth(t < 2);
  for (int p = 1; p <= kParticles; ++p) ev.AddParticle(cheattest::MakeParticle(p, 13, 0), (p - 1) * 3 / kParticles);
  ev.lists.resize(3);
  for (int i = 0; i < kDeposits; ++i) {
    const int plane = i % 896, cell = (i / 896) % 384, track = 1 + i % kParticles;
    sim::FLSHit f = cheattest::Deposit(plane, cell, track, 0.001f * (1 + i % 7), 1000);
    for (int s = 1; s < 10; ++s) {
      f.AddPos(0.5f, 0, -1.f + 0.2f * s, 1000 + 0.01 * s, 1);
      f.AddEdep(0.0001f * s);
      f.AddEdepBirks(0.0001f * s);
    }
    ev.lists[(track - 1) * 3 / kParticles].fHits.push_back(f);
    for (int k = 0; k < 3; ++k) ev.signals.push_back(cheattest::Signal(plane, cell, track, 5 + k, 1000 + 20 * k));
    ev.hits.push_back(cheattest::Hit(plane, cell, 1010));
  }
  // 20 slices of 5,000 hits each.
  for (int s = 0; s < kDeposits / kSliceHits; ++s) {
    ev.clusters.emplace_back();
    for (int h = 0; h < kSliceHits; ++h) ev.clusters.back().push_back(s * kSliceHits + h);
  }
  return ev;
}

art::PtrVector<rb::CellHit> Slice(int n = kSliceHits)
{
  art::PtrVector<rb::CellHit> v;
  for (int i = 0; i < n; ++i) v.push_back(gNow.hits[i]);
  return v;
}

// ---- rebuild against one copy of its three inputs
void BM_CopyInputs(benchmark::State& state)
{
  const auto lists = gNow.event->getValidHandle<std::vector<sim::FLSHitList>>("fill");
  const auto signals = gNow.event->getValidHandle<std::vector<sim::PhotonSignal>>("fill");
  const auto parts = gNow.event->getValidHandle<std::vector<sim::Particle>>("fill");
  for (auto _ : state) {
    std::vector<sim::FLSHitList> a(*lists);
    std::vector<sim::PhotonSignal> b(*signals);
    std::vector<sim::Particle> c(*parts);
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_CopyInputs)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Rebuild(benchmark::State& state)
{
  for (auto _ : state) gNow.bt->Rebuild(*gNow.event);
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- per-hit shares
void BM_HitToTrackIDE(benchmark::State& state)
{
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gNow.bt->HitToTrackIDE(gNow.hits[i]));
    if (++i == gNow.hits.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitToTrackIDE);

void BM_HitToTrackIDE_SliceOfCalls(benchmark::State& state)
{
  const auto slice = Slice();
  for (auto _ : state)
    for (const auto& h : slice) benchmark::DoNotOptimize(gNow.bt->HitToTrackIDE(h));
}
BENCHMARK(BM_HitToTrackIDE_SliceOfCalls)->Unit(benchmark::kMillisecond);

void BM_HitsToTrackIDE_Slice(benchmark::State& state)
{
  const auto slice = Slice();
  for (auto _ : state) benchmark::DoNotOptimize(gNow.bt->HitsToTrackIDE(slice));
}
BENCHMARK(BM_HitsToTrackIDE_Slice)->Unit(benchmark::kMillisecond);

// ---- efficiency with and without membership test (all hits are references either way)
void BM_Efficiency(benchmark::State& state, bool check)
{
  fhicl::ParameterSet ps;
  ps.put("DoHitsCheck", check);
  cheat::BackTracker bt(ps);
  bt.Rebuild(*gNow.event);
  const auto slice = Slice();
  std::vector<rb::WeightedHit> whits;
  for (const auto& h : slice) whits.emplace_back(h, 0.5);
  const std::set<int> ids{1, 2, 3, 4, 5};
  for (auto _ : state) benchmark::DoNotOptimize(bt.HitCollectionEfficiency(ids, whits, gNow.all, geo::kXorY));
}
BENCHMARK_CAPTURE(BM_Efficiency, check_on, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Efficiency, check_off, false)->Unit(benchmark::kMillisecond);

// The membership part alone (the reference bit set and 5,000 lookups): what a call without any
// membership test would save.
void BM_MembershipOnly(benchmark::State& state)
{
  const auto slice = Slice();
  for (auto _ : state) {
    const cheat::HitMembership reference(gNow.all);
    std::size_t found = 0;
    for (const auto& h : slice) found += reference.Contains(h);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_MembershipOnly)->Unit(benchmark::kMillisecond);

// ---- interaction matching
void BM_HitToTrackIDE_AllSliceHits(benchmark::State& state)
{
  for (auto _ : state)
    for (const auto& s : gNow.slices)
      for (unsigned int i = 0; i < s->NCell(); ++i) benchmark::DoNotOptimize(gNow.bt->HitToTrackIDE(s->Cell(i)));
}
BENCHMARK(BM_HitToTrackIDE_AllSliceHits)->Unit(benchmark::kMillisecond);

void BM_SlicesToMCTruthsTable(benchmark::State& state)
{
  art::PtrVector<rb::Cluster> slices;
  for (const auto& s : gNow.slices) slices.push_back(s);
  for (auto _ : state) benchmark::DoNotOptimize(gNow.bt->SlicesToMCTruthsTable(slices));
}
BENCHMARK(BM_SlicesToMCTruthsTable)->Unit(benchmark::kMillisecond);

void BM_SliceToNeutrinoInteractions(benchmark::State& state)
{
  for (auto _ : state) benchmark::DoNotOptimize(gNow.bt->SliceToNeutrinoInteractions(gNow.slices[0], gNow.all));
  state.counters["interactions"] = static_cast<double>(gNow.bt->allNeutrinoInteractions().size());
}
BENCHMARK(BM_SliceToNeutrinoInteractions)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  const std::vector<cheattest::TruthEvent> events{MakeEvent()};
  cheattest::TruthFill::Events() = &events;
  art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
    process_name: Bench
    services: { Geometry: @local::standard_geometry_fd  BackTracker: { GeantModuleLabel: fill PhotonModuleLabel: fill } }
    physics: { producers: { fill: { module_type: TruthFill } reco: { module_type: TruthReco } } p: [fill, reco] })");
  job.addEvent({1, 1, 1});
  job.onEvent([&](const art::Event& e) {
    art::ServiceHandle<cheat::BackTracker> bt;
    bt->Rebuild(e);
    gNow.event = &e;
    gNow.bt = &*bt;
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("fill");
    for (std::size_t i = 0; i < hits->size(); ++i) gNow.hits.emplace_back(hits, i);
    for (const auto& h : gNow.hits) gNow.all.push_back(h);
    const auto slices = e.getValidHandle<std::vector<rb::Cluster>>("reco");
    for (std::size_t i = 0; i < slices->size(); ++i) gNow.slices.emplace_back(slices, i);
    benchmark::RunSpecifiedBenchmarks();
  });
  job.run();
  benchmark::Shutdown();
  return 0;
}
