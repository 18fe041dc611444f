// Costs of the break-point fit's parts on the far detector: surface placement, the
// one-coordinate fits (scaling with n and N), the path tables and their queries, and the test
// harness's fixed path.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cmath>
#include <random>
#include <sstream>

#include "BreakPointFitter/BPFitter.h"
#include "BreakPointFitter/func/Lutz.h"
#include "BreakPointFitter/func/Path.h"
#include "BreakPointFitter/func/ScatteringSurfaces.h"
#include "BreakPointFitter/func/TrackBasisProbe.h"
#include "GeometryObjects/GeometryBase.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Testing/TestJob.h"

namespace {

const geo::GeometryBase& Far()
{
  static const char* det =
      "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
      "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }";
  static const geo::GeometryBase g(fhicl::ParameterSet::make(
      std::string("GDML: \"Geometry/gdml/fardet-2013.gdml\" StoreTempGeo: \"/tmp\" fd: ") + det + " nd: " + det +
      " rozi: " + det));
  return g;
}

// A 300-hit muon, about 20 m along the far detector at a slant.
const TVector3 kP0(-100, -50, 200), kP1(150, 80, 2200);

std::vector<double> Positions(unsigned int n)
{
  std::vector<double> s(n);
  const double l = (kP1 - kP0).Mag();
  for (unsigned int i = 0; i < n; ++i) s[i] = l * i / (n - 1);
  return s;
}

// Loads the geometry and builds the range tables before any timing.
void WarmUp(benchmark::State& state)
{
  for (auto _ : state) {
    bpfit::ScatteringSurfaces surf(13, 30, 0.5, 0.1);
    surf.MakeSurfaces(Far(), kP0, kP1, Positions(300));
  }
}
BENCHMARK(WarmUp)->Iterations(1);

void Surfaces(benchmark::State& state)
{
  const std::vector<double> s = Positions(300);
  unsigned int n = 0;
  for (auto _ : state) {
    bpfit::ScatteringSurfaces surf(13, 30, 0.5, 0.1);
    surf.MakeSurfaces(Far(), kP0, kP1, s);
    n = surf.N();
    benchmark::DoNotOptimize(n);
  }
  state.counters["N"] = n;
}
BENCHMARK(Surfaces)->Unit(benchmark::kMillisecond);

/// Two fits (fit, deweight, refit) of one coordinate: n measurements, N planes.
void Fits(benchmark::State& state)
{
  const unsigned int n = state.range(0), N = state.range(1);
  std::mt19937 rng(5);
  std::normal_distribution<double> g(0, 1);
  const std::vector<double> s = Positions(n);
  for (auto _ : state) {
    bpfit::Lutz fit(n, N);
    for (unsigned int i = 0; i < n; ++i) fit.SetMeasurement(i, s[i], 0.01 * s[i] + g(rng), 1.2);
    for (unsigned int j = 0; j < N; ++j) fit.SetScatteringPlane(j, s.back() * (j + 0.5) / N, 0.01);
    std::vector<double> alpha(N);
    fit.Fit(nullptr, nullptr, alpha.data(), nullptr);
    fit.Fit(nullptr, nullptr, alpha.data(), nullptr);
    benchmark::DoNotOptimize(fit.Chi2XI());
  }
}
BENCHMARK(Fits)->Args({300, 50})->Args({300, 100})->Args({600, 100})->Args({300, 200})->Args({1200, 100})
    ->Unit(benchmark::kMicrosecond);

/// The path of N + 2 fitted points: tables built on the first query.
void PathBuild(benchmark::State& state)
{
  const unsigned int points = state.range(0);
  for (auto _ : state) {
    bpfit::Path path(Far(), points);
    for (unsigned int k = 0; k < points; ++k) {
      path.SetPoint(k, kP0 + (kP1 - kP0) * (double(k) / (points - 1)) + TVector3(std::sin(k), 0, 0));
    }
    double p = 0;
    path.MuonParams(0, nullptr, &p, nullptr, nullptr);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(PathBuild)->Arg(52)->Arg(102)->Unit(benchmark::kMillisecond);

void PathQueries(benchmark::State& state)
{
  const bpfit::Path path(Far(), kP0, kP1, 0);
  const double l = path.Length();
  double x0 = path.X0(0);
  int i = 0;
  for (auto _ : state) {
    double t, p, b, g;
    const double s = l * (i++ % 1001) / 1000;
    x0 = path.X0(s);
    path.MuonParams(s, &t, &p, &b, &g);
    benchmark::DoNotOptimize(x0 + p);
  }
}
BENCHMARK(PathQueries);

void HarnessEvent(benchmark::State& state)
{
  for (auto _ : state) {
    std::ostringstream out;
    bpfit::BPFitter::TestScatteringSurfaces(Far(), out);
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(HarnessEvent)->Unit(benchmark::kMillisecond);

// The whole track-basis probe run (three checks and the drawing macro), as the program does it.
void AxisFrameProbe(benchmark::State& state)
{
  const char* argv[] = {"axis_frame_probe", "42"};
  const std::string macro = "/tmp/kink_fit_bench_track.C";
  for (auto _ : state) {
    std::ostringstream out, err;
    benchmark::DoNotOptimize(bpfit::probe::Run(2, argv, out, err, bpfit::probe::Checks(), macro));
  }
}
BENCHMARK(AxisFrameProbe)->Unit(benchmark::kMillisecond);

// Records the time it runs at, per slot: placed around the fit, so differences are its cost.
class Stamp : public art::EDProducer {
public:
  explicit Stamp(const fhicl::ParameterSet& p) : fSlot(p.get<int>("Slot")) {}
  void produce(art::Event&) override { times[fSlot].push_back(std::chrono::steady_clock::now()); }
  static inline std::vector<std::chrono::steady_clock::time_point> times[2];

private:
  int fSlot;
};

// Prongs fitted per second on far-detector neutrino-fixture spills (three interactions each):
// the fixture chain, Hough lines and elastic-arms prongs, then the fit between two stamps.
void SpillProngRate(benchmark::State& state)
{
  const unsigned int events = 5;
  double tracks = 0, fitSeconds = 0;
  for (auto _ : state) {
    for (auto& t : Stamp::times) t.clear();
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
#include "SimFixtures/simfixtures.fcl"
#include "HoughTransform/hough.fcl"
#include "ElasticArms/elasticarms.fcl"
#include "BreakPointFitter/breakpoint.fcl"
process_name: Bench
services: { Geometry: @local::standard_geometry_fd BadChanList: {} TFileService: {} }
physics: { producers: { @table::simfix_chain multihough: @local::standard_multihough
                        elasticarmshs: @local::standard_elasticarmshs breakpoint: @local::standard_breakpoint
                        s0: { module_type: Stamp Slot: 0 } s1: { module_type: Stamp Slot: 1 } }
           p: [ @sequence::simfix_path, multihough, elasticarmshs, s0, breakpoint, s1 ] }
physics.producers.generator.InteractionsPerEvent: 3
)");
    for (unsigned int e = 1; e <= events; ++e) job.addEvent({1, 1, e});
    job.onEvent([&](const art::Event& evt) {
      art::Handle<std::vector<rb::Track>> h;
      if (evt.getByLabel("breakpoint", h)) tracks += h->size();
    });
    job.run();
    double fit = 0;
    for (std::size_t e = 0; e < Stamp::times[1].size(); ++e)
      fit += std::chrono::duration<double>(Stamp::times[1][e] - Stamp::times[0][e]).count();
    fitSeconds += fit;
    state.SetIterationTime(fit / events);
  }
  state.counters["prongs_per_spill"] = tracks / (events * state.iterations());
  state.counters["prongs_per_s"] = tracks / fitSeconds;
}
BENCHMARK(SpillProngRate)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

DEFINE_ART_MODULE(Stamp)

BENCHMARK_MAIN();
