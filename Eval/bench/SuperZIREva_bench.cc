// The trigger slice truth check on a far-detector-sized event (1e5 trigger hits in 100 time
// slices, 1e5 deposits), against a job that only reads the same products.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Eval/test/TruthFill.h"
#include "MCCheater/BackTracker.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TLorentzVector.h"
#include "TriggerHits/DAQHit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

namespace {
using onyxddt::DAQHit;
using onyxddt::HitList;
using Grouped = onyxddt::GroupedHitList<onyxddt::TDC>;
// Hits and deposits are both spaced 80 ticks apart (1250 ns / 15.625 ns), more than the 69-tick
// window, so a hit can match in time only the deposit of its own number.
constexpr int kHits = 100000, kDeposits = 100000, kSlices = 100;

HitList MakeHits()
{
  // The fixed seed gives both benchmarks the same hits. The ranges cover 896 planes of 384 cells,
  // so few hits share a cell.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> plane(0, 895), cell(0, 383);
  HitList hits;
  // Times count from 0. The job puts in no raw trigger, so the module's start is 0 too and hit
  // times compare directly with deposit times.
  for (int i = 0; i < kHits; ++i)
    hits.emplace_back(2, 0, onyxddt::Plane(plane(rng)), onyxddt::Cell(cell(rng)), onyxddt::View(1), onyxddt::ADC(100),
                      onyxddt::TDC(uint64_t(i) * 80));
  return hits;
}
}  // namespace

namespace zirbench {
class DepositsFill : public evatest::TruthFillBase {
public:
  explicit DepositsFill(const fhicl::ParameterSet&) {}
  void produce(art::Event& e) override
  {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> plane(0, 895), cell(0, 383);
    auto particles = std::make_unique<std::vector<sim::Particle>>();
    // Starts with one empty list, which the front() calls below rely on.
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(1);
    for (int p = 1; p <= 100; ++p) {
      sim::Particle mu(p, 13, "primary");
      // FillTruth() reads the momentum at point 0, so each particle needs at least one trajectory
      // point.
      mu.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1, 2));
      particles->push_back(mu);
    }
    for (int k = 0; k < kDeposits; ++k) {
      sim::FLSHit h;
      // Deals the deposits out in turn to tracks 1 to 100, 1000 each.
      h.SetTrackId(1 + k % 100);
      // No deposit carries code 42, so the module's early exit on a monopole is never taken.
      h.SetPDG(13);
      h.SetPlane(plane(rng));
      h.SetCell(cell(rng));
      h.AddPos(0, 0, 0, k * 1250.0, 1.0f);
      // Both positions fall in the same tick: 5 ns is 0.32 of a tick.
      h.AddPos(0, 0, 1, k * 1250.0 + 5, 0.99f);
      lists->front().fHits.push_back(h);
    }
    PutTruth(e, std::move(particles), std::move(lists));
    // Has to come after PutTruth(), because the rebuild works from the event's products.
    art::ServiceHandle<cheat::BackTracker>()->Rebuild(e);
  }
};

/// Reads the products SuperZIREva reads and touches every hit and deposit.
class ReadOnly : public art::EDAnalyzer {
public:
  explicit ReadOnly(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    std::size_t n = 0;
    // Asks for the deposits of each particle just as FillTruth() does, so this cost is in the
    // baseline too.
    for (const auto& [id, particle] : bt->ParticleNavigator()) n += bt->ParticleToFLSHit(particle->TrackId()).size();
    const auto ts = e.getValidHandle<Grouped>(art::InputTag("trig", "time"));
    for (uint32_t g = 0; g < ts->n_groups(); ++g) n += ts->get(g).size();
    const auto rn = e.getValidHandle<Grouped>(art::InputTag("trig", "rn"));
    for (uint32_t g = 0; g < rn->n_groups(); ++g) n += rn->get(g).size();
    n += e.getValidHandle<std::vector<HitList>>(art::InputTag("trig", "space"))->size();
    // Keeps the compiler from discarding the otherwise unused sum.
    benchmark::DoNotOptimize(n);
  }
};
}  // namespace zirbench

DEFINE_ART_MODULE(zirbench::DepositsFill)
DEFINE_ART_MODULE(zirbench::ReadOnly)

namespace {
// Both analyzers get the same configuration and products, so the difference between the two
// timings is the analyzer's own work. Job setup and product copies lie inside the timed loop and
// count in both.
void RunJob(benchmark::State& state, const char* analyzer)
{
  const HitList hits = MakeHits();
  std::vector<std::size_t> bounds;
  // 101 bounds, 0, 1000, ... 100000, delimit 100 slices of 1000 hits.
  for (int s = 0; s <= kSlices; ++s) bounds.push_back(std::size_t(s) * kHits / kSlices);
  for (auto _ : state) {
    art::test::TestJob job(std::string(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny
            BackTracker: { GeantModuleLabel: geantgen PhotonModuleLabel: geantgen } TFileService: {} }
physics: { producers: { geantgen: { module_type: DepositsFill } } p: [geantgen]
           analyzers: { a: { module_type: )") + analyzer + R"( TimeSlice_ModuleLabel: "trig" TimeSlice_InstanceLabel: "time"
  RNSlice_ModuleLabel: "trig" RNSlice_InstanceLabel: "rn" SpaceSlice_ModuleLabel: "trig" SpaceSlice_InstanceLabel: "space"
  OnlineTracker_ModuleLabel: "t" OnlineTracker_InstanceLabel: "" FLSHitListLabel: "geantgen" } } e: [a] })");
    auto& ev = job.addEvent({1, 0, 1});
    // The noise slices repeat the time slices and the one space slice holds all hits, so every
    // index lookup finds a record.
    ev.put("trig", "time", "Trig", std::make_unique<Grouped>(hits, bounds));
    ev.put("trig", "rn", "Trig", std::make_unique<Grouped>(hits, bounds));
    ev.put("trig", "space", "Trig", std::make_unique<std::vector<HitList>>(1, hits));
    job.run();
  }
}
void BM_SuperZIREva(benchmark::State& state) { RunJob(state, "SuperZIREva"); }
void BM_ReadProductsOnly(benchmark::State& state) { RunJob(state, "ReadOnly"); }
// A fixed count of 3 iterations replaces the library's own choice, as each one runs a whole job.
BENCHMARK(BM_ReadProductsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SuperZIREva)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
