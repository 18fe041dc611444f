// Costs of the detector response simulation.
//   Front end per trace (far window of 8800 ticks): dual-correlated sampling, matched filter.
//   A lit channel's trace (noise on 1100 digitisation ticks, baseline, clamp) against its 2 x 1100
//   Gaussian draws alone.
//   Far spills of three 2 GeV interactions' worth of deposits through photon transport and the
//   readout: seconds per spill (jobs of 1 and of 6 spills; the difference over 5 removes the
//   set-up), ns per deposit step and per photo-electron.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RawData/RawDigit.h"
#include "ReadoutSim/FPGAAlgorithms.h"
#include "ReadoutSim/NoiseMaker.h"
#include "ReadoutSim/func/ASICPulse.h"
#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/PhotonSignal.h"

#include "CLHEP/Random/JamesRandom.h"
#include "CLHEP/Random/RandGaussQ.h"
#include "CLHEP/Random/RandFlat.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "cetlib/filepath_maker.h"
#include "fhiclcpp/ParameterSet.h"

namespace rsimbench {
// Deposits like those of three 2 GeV interactions: per interaction a muon crossing 200 planes
// (10 MeV per cell) and 100 hadronic deposits of 5 MeV around the vertex, 6 cm paths.
class SpillDeposits : public art::EDProducer {
public:
  explicit SpillDeposits(const fhicl::ParameterSet& p) : fInteractions(p.get<int>("Interactions"))
  {
    produces<std::vector<sim::FLSHitList>>();
  }
  void produce(art::Event& evt) override
  {
    art::ServiceHandle<geo::Geometry> geom;
    CLHEP::HepJamesRandom engine(evt.event());
    CLHEP::RandFlat flat(engine);
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(fInteractions);
    for (int n = 0; n < fInteractions; ++n) {
      const unsigned p0 = static_cast<unsigned>(flat.fire() * (geom->NPlanes() - 250));
      const unsigned c0 = 50 + static_cast<unsigned>(flat.fire() * 250);
      const double t0 = 218000 + 10000 * flat.fire();
      auto add = [&](unsigned p, unsigned c, double gev, double t) {
        const geo::CellGeo* cell = geom->Plane(p)->Cell(c);
        const double z = (flat.fire() - 0.5) * 1.6 * cell->HalfL();
        sim::FLSHit h;
        h.SetPlane(p);
        h.SetCell(c);
        h.SetTrackId(n * 1000 + 1);
        h.AddPos(-3, 0, static_cast<float>(z), t, 1.f);
        h.AddPos(3, 0, static_cast<float>(z), t + 0.2, 1.f);
        h.AddEdep(static_cast<float>(gev));
        h.AddEdepBirks(static_cast<float>(gev));
        (*lists)[n].fHits.push_back(h);
      };
      for (unsigned k = 0; k < 200; ++k) add(p0 + k, c0 + k / 8, 0.010, t0 + 0.2 * k);
      for (unsigned k = 0; k < 100; ++k) add(p0 + k % 10, c0 + k % 7, 0.005, t0 + k % 5);
    }
    evt.put(std::move(lists));
  }

private:
  int fInteractions;
};
// Records the time it runs at, per slot: placed between modules, so differences are their costs.
class Stamp : public art::EDProducer {
public:
  explicit Stamp(const fhicl::ParameterSet& p) : fSlot(p.get<int>("Slot")) {}
  void produce(art::Event&) override { times[fSlot].push_back(std::chrono::steady_clock::now()); }
  static inline std::vector<std::chrono::steady_clock::time_point> times[3];

private:
  int fSlot;
};
}  // namespace rsimbench
DEFINE_ART_MODULE(rsimbench::SpillDeposits)
DEFINE_ART_MODULE(rsimbench::Stamp)

namespace {

fhicl::ParameterSet FarTable()
{
  cet::filepath_lookup maker("FHICL_FILE_PATH");
  return fhicl::ParameterSet::make("ReadoutSim/tools/response_settings.fcl", maker).get<fhicl::ParameterSet>("readout.fd");
}

// A far trace of baseline, noise and one 100 PE pulse.
std::vector<double> FarTrace(const rsim::NoiseMaker& p, rsim::NoiseMaker& noise, CLHEP::RandGaussQ& gauss)
{
  std::vector<double> trace(p.fNumClockticksInSpill, 0.);
  rsim::ASICPulse(p.fClocktick, p.fNumClockticksInSpill, p.fNumClockticksPerDigitization, p.fASICRiseTime,
                  p.fASICFallTime, false)
    .Add(trace.data(), 200000, 100 * 4095 / p.fADCMaxPE, 0);
  rsim::DigitiseTrace(trace.data(), p, 0, 1, noise, gauss);
  return trace;
}

void BM_DualCorrelatedSamplingPerTrace(benchmark::State& state)
{
  const fhicl::ParameterSet t = FarTable();
  rsim::NoiseMaker noise(t);
  rsim::FPGA_DualCorrelatedSampling dcs(t);
  CLHEP::HepJamesRandom engine(1);
  CLHEP::RandGaussQ gauss(engine, 0, 1);
  const std::vector<double> trace = FarTrace(noise, noise, gauss);
  for (auto _ : state) benchmark::DoNotOptimize(dcs.ASICToDigits(trace.data(), 0));
}
BENCHMARK(BM_DualCorrelatedSamplingPerTrace);

void BM_MatchedFilterPerTrace(benchmark::State& state)
{
  const fhicl::ParameterSet t = FarTable();
  rsim::NoiseMaker noise(t);
  rsim::FPGA_MatchedFiltering mf(t);
  CLHEP::HepJamesRandom engine(1);
  CLHEP::RandGaussQ gauss(engine, 0, 1);
  const std::vector<double> trace = FarTrace(noise, noise, gauss);
  for (auto _ : state) benchmark::DoNotOptimize(mf.ASICToDigits(trace.data(), 0));
}
BENCHMARK(BM_MatchedFilterPerTrace)->Unit(benchmark::kMillisecond);

// One lit channel's trace work against the Gaussian draws it needs.
void BM_LitChannelTrace(benchmark::State& state)
{
  const fhicl::ParameterSet t = FarTable();
  rsim::NoiseMaker noise(t);
  CLHEP::HepJamesRandom engine(1);
  CLHEP::RandGaussQ gauss(engine, 0, 1);
  noise.Init(gauss);
  const rsim::ASICPulse pulse(noise.fClocktick, noise.fNumClockticksInSpill, noise.fNumClockticksPerDigitization,
                              noise.fASICRiseTime, noise.fASICFallTime, false);
  std::vector<double> trace(noise.fNumClockticksInSpill);
  for (auto _ : state) {
    std::fill(trace.begin(), trace.end(), 0.);
    pulse.Add(trace.data(), 200000, 200, 3);
    rsim::DigitiseTrace(trace.data(), noise, 3, 1, noise, gauss);
    benchmark::DoNotOptimize(trace.data());
  }
}
BENCHMARK(BM_LitChannelTrace);

void BM_GaussianDrawsOfOneChannel(benchmark::State& state)
{
  CLHEP::HepJamesRandom engine(1);
  CLHEP::RandGaussQ gauss(engine, 0, 1);
  for (auto _ : state) {
    double s = 0;
    for (int i = 0; i < 2 * 1100; ++i) s += gauss.fire();
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_GaussianDrawsOfOneChannel);

// Far spills through photon transport and the readout, timed per event by stamps between the
// modules (the first event, which also initialises the noise model, is left out). The argument
// is the number of interactions: 0 times the readout of a quiet detector (phases and noise hits).
void BM_FarSpill(benchmark::State& state)
{
  const unsigned n = 11;
  const std::string interactions = std::to_string(state.range(0));
  for (auto _ : state) {
    for (auto& t : rsimbench::Stamp::times) t.clear();
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
#include "PhotonTransport/photontransport.fcl"
#include "ReadoutSim/readoutsim.fcl"
process_name: Bench
services: { Geometry: @local::standard_geometry_fd CMap: {} RandomNumberGenerator: {} TFileService: {} }
physics: { producers: { geantgen: { module_type: SpillDeposits Interactions: )" + interactions + R"( }
                        photrans: @local::standard_photrans
                        daq: @local::standard_rsim s0: { module_type: Stamp Slot: 0 }
                        s1: { module_type: Stamp Slot: 1 } s2: { module_type: Stamp Slot: 2 } }
           p: [ geantgen, s0, photrans, s1, daq, s2 ] }
physics.producers.photrans.Seed: 1
physics.producers.daq.Seed: 2
)");
    for (unsigned e = 1; e <= n; ++e) job.addEvent({1, 1, e});
    double steps = 0, pe = 0, digits = 0;
    job.onEvent([&](const art::Event& evt) {
      if (evt.event() == 1) return;
      for (const auto& l : *evt.getValidHandle<std::vector<sim::FLSHitList>>(art::InputTag("geantgen")))
        for (const auto& h : l.fHits) steps += std::ceil(std::hypot(h.GetExitX() - h.GetEntryX(), h.GetExitZ() - h.GetEntryZ()));
      for (const auto& s : *evt.getValidHandle<std::vector<sim::PhotonSignal>>(art::InputTag("photrans"))) pe += s.NPhoton();
      digits += evt.getValidHandle<std::vector<rawdata::RawDigit>>(art::InputTag("daq"))->size();
    });
    job.run();
    double transport = 0, readout = 0;
    for (unsigned e = 1; e < n; ++e) {
      transport += std::chrono::duration<double>(rsimbench::Stamp::times[1][e] - rsimbench::Stamp::times[0][e]).count();
      readout += std::chrono::duration<double>(rsimbench::Stamp::times[2][e] - rsimbench::Stamp::times[1][e]).count();
    }
    const double spills = n - 1;
    state.SetIterationTime((transport + readout) / spills);
    state.counters["transport_s_per_spill"] = transport / spills;
    state.counters["readout_s_per_spill"] = readout / spills;
    state.counters["ns_per_step"] = steps > 0 ? transport * 1e9 / steps : 0;
    state.counters["ns_per_pe"] = pe > 0 ? transport * 1e9 / pe : 0;
    state.counters["pe_per_spill"] = pe / spills;
    state.counters["digits_per_spill"] = digits / spills;
  }
}
BENCHMARK(BM_FarSpill)->Arg(3)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
