// Costs of the checkout analyzers: the containment-radius walk and the two-body scan alone, and
// in-process jobs on planned events: the cluster truth check on a far-detector-sized event
// (10^5 hits, 100 slices) against one quiet back-tracking pass over its hits, the cosmic-ray
// study on 100 muons, the deposit histograms (their memory and the time to write the file).
// Each job benchmark builds its events once per run; "Baseline" is the job without the analyzer.
// Run with the build tree's environment (source build/setup.sh).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "MCCheckOut/func/ShowerShape.h"
#include "MCCheckOut/func/TwoBody.h"
#include "MCCheckOut/test/QEKinematics.h"
#include "MCCheckOut/test/TruthEventFill.h"
#include "art/Framework/Core/EDAnalyzer.h"

namespace benchchk {

/// One quiet HitToParticle call per hit of the event: the reference cost of the truth checks.
class HitPass : public art::EDAnalyzer {
public:
  explicit HitPass(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override
  {
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("generator");
    art::ServiceHandle<cheat::BackTracker> bt;
    std::size_t found = 0;
    for (std::size_t i = 0; i < hits->size(); ++i) found += bt->HitToParticle(art::Ptr<rb::CellHit>(hits, i), true) != nullptr;
    benchmark::DoNotOptimize(found);
  }
};

}  // namespace benchchk

DEFINE_ART_MODULE(benchchk::HitPass)

namespace {

using chktest::PlannedEvent;

void BM_ContainmentRadius1000Particles(benchmark::State& state)
{
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(0, 30), edep(0.001f, 0.01f);
  std::vector<std::vector<mcchk::AxisDeposit>> particles(1000);
  for (auto& p : particles)
    for (int k = 0; k < 500; ++k) p.push_back({dist(rng), edep(rng)});
  for (auto _ : state) {
    float sum = 0;
    for (auto p : particles) sum += mcchk::ContainmentRadius(p, 0.9);
    benchmark::DoNotOptimize(sum);
  }
  state.SetLabel("1000 particles x 500 deposits per iteration");
}
BENCHMARK(BM_ContainmentRadius1000Particles)->Unit(benchmark::kMillisecond);

void BM_TwoBodyScan(benchmark::State& state)
{
  const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  const chktest::QEEvent q = chktest::MakeQE(1.0, 0.4, z, x);
  const auto leg = [](const double* p4, double m) {
    mcchk::TwoBodyLeg l;
    const double p = std::sqrt(p4[0] * p4[0] + p4[1] * p4[1] + p4[2] * p4[2]);
    l = {1000 * m, 1000 * p4[3], 1000 * p, {p4[0] / p, p4[1] / p, p4[2] / p}};
    return l;
  };
  const auto l = leg(q.lepton, chktest::kMuonMass), p = leg(q.proton, chktest::kProtonMass);
  for (auto _ : state) {
    mcchk::TwoBodyResult r;
    benchmark::DoNotOptimize(mcchk::ReconstructTwoBody(l, p, r));
  }
  state.SetLabel("one reconstructed interaction (2000 scan steps)");
}
BENCHMARK(BM_TwoBodyScan)->Unit(benchmark::kMicrosecond);

/// 10^5 hits in 896 planes x 384 cells, 10^4 particles, one in-time signal per hit except
/// `noise` hits; 100 slices of 1000 consecutive hits.
PlannedEvent FarEvent(int noise)
{
  PlannedEvent ev;
  for (int p = 1; p <= 10000; ++p) ev.particles.push_back({p, 13, {0, 0, 0, 0}, {0, 0, 1, 1}});
  for (int i = 0; i < 100000; ++i) {
    const int plane = i % 896, cell = (i / 896) % 384;
    ev.hits.push_back({plane, cell, plane % 2 ? geo::kY : geo::kX, 1000, {100}});
    if (i >= noise) ev.signals.push_back({plane, cell, 1 + (i / 10) % 10000, 995, 20});
  }
  for (int s = 0; s < 100; ++s) {
    ev.clusters.emplace_back();
    for (int i = 0; i < 1000; ++i) ev.clusters.back().push_back(1000 * s + i);
  }
  return ev;
}

/// Runs the job per iteration; the analyzer's own time per event (the framework's module timing)
/// is the counter "analyzer_ms_per_event".
void RunJob(benchmark::State& state, const std::vector<PlannedEvent>& events, const std::string& analyzer,
            const std::string& geometry = "standard_geometry_fd")
{
  double perCall = 0;
  int runs = 0;
  for (auto _ : state) {
    std::string summary;
    chktest::RunTruthJob(events, analyzer, "checkout_bench.root", geometry, "", &summary);
    std::istringstream in(summary);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("TimeReport", 0) != 0 || line.find("/ana") == std::string::npos) continue;
      std::istringstream fields(line.substr(10));
      double calls = 0, per = 0;
      fields >> calls >> per;
      perCall += per;
      ++runs;
    }
  }
  if (runs) state.counters["analyzer_ms_per_event"] = 1000 * perCall / runs;
}

void BM_FarEvent_Baseline(benchmark::State& state)
{
  RunJob(state, {FarEvent(10)}, "module_type: NullAna Prescale: 1000");
}
void BM_FarEvent_HitToParticlePass(benchmark::State& state) { RunJob(state, {FarEvent(10)}, "module_type: HitPass"); }
void BM_FarEvent_ClusterEva(benchmark::State& state)
{
  RunJob(state, {FarEvent(10)}, "module_type: ClusterEva CellHitInput: generator ClusterInput: slices");
  // Each new particle of a cluster asks again about the 10 event hits without light.
  state.SetLabel("100 slices x 100 particles: 10^5 repeated lookups (warnings) for 10 unattributed hits");
}
void BM_FarEvent_ClusterEvaAllAttributed(benchmark::State& state)
{
  RunJob(state, {FarEvent(0)}, "module_type: ClusterEva CellHitInput: generator ClusterInput: slices");
  state.SetLabel("every hit with light: no repeated lookups");
}
BENCHMARK(BM_FarEvent_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FarEvent_HitToParticlePass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FarEvent_ClusterEva)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FarEvent_ClusterEvaAllAttributed)->Unit(benchmark::kMillisecond)->Iterations(3);

/// 100 downward muons, each with 200 deposits in its own cells of the far detector.
PlannedEvent CosmicEvent()
{
  PlannedEvent ev;
  ev.hits = {{0, 0, geo::kX, 0}};
  ev.lists = {{}};
  for (int m = 1; m <= 100; ++m) {
    ev.particles.push_back({m, 13, {double(m), 700, 3000, 0}, {0.1, -1, 0.1, 1.02}});
    for (int k = 0; k < 200; ++k)
      ev.lists[0].push_back({m, 13, 4 * k + (m % 4), (m * 3 + k) % 384, {0, 0, -1, float(k)}, {0, 0, 1, float(k) + 1}, 0.01f});
  }
  return ev;
}
void BM_Cosmic100Muons_Baseline(benchmark::State& state)
{
  RunJob(state, std::vector<PlannedEvent>(10, CosmicEvent()), "module_type: NullAna Prescale: 1000");
}
void BM_Cosmic100Muons_CosmicAna(benchmark::State& state)
{
  RunJob(state, std::vector<PlannedEvent>(10, CosmicEvent()),
         "module_type: CosmicAna FLSHitListLabel: generator RawDataLabel: generator");
  state.SetLabel("10 events of 100 muons");
}
BENCHMARK(BM_Cosmic100Muons_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cosmic100Muons_CosmicAna)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The deposit histograms: 10 events of 10^4 deposits; the peak resident size is reported.
void BM_DetSimAna(benchmark::State& state)
{
  PlannedEvent ev = CosmicEvent();
  ev.lists[0].resize(10000, ev.lists[0].front());
  for (auto _ : state)
    chktest::RunTruthJob(std::vector<PlannedEvent>(10, ev),
                         "module_type: DetSimAna FLSHitListLabel: generator MCTruthModuleLabel: generator",
                         "checkout_bench.root");
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = ru.ru_maxrss / 1024.0;
  state.SetLabel("10 events x 10^4 deposits, booking, filling and writing the file");
}
void BM_DetSimAna_Baseline(benchmark::State& state)
{
  PlannedEvent ev = CosmicEvent();
  ev.lists[0].resize(10000, ev.lists[0].front());
  for (auto _ : state)
    chktest::RunTruthJob(std::vector<PlannedEvent>(10, ev), "module_type: NullAna Prescale: 1000", "checkout_bench.root");
}
BENCHMARK(BM_DetSimAna_Baseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DetSimAna)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
