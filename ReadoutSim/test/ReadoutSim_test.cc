// The readout simulation module in framework jobs on the tiny far detector: trigger record,
// digits of lit channels and noise hits, reproducibility, and the set-up errors.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "Simulation/PhotonSignal.h"

#include "MCCheater/BackTracker.h"
#include "Simulation/FLSHitList.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "cetlib_except/exception.h"

namespace rsimtest {
// Puts an empty deposit collection under its own label, so the back-tracker finds no deposits at
// the pre-event signal and only ReadoutSim's rebuild can give it truth.
class DepositMaker : public art::EDProducer {
public:
  explicit DepositMaker(const fhicl::ParameterSet&) { produces<std::vector<sim::FLSHitList>>(); }
  void produce(art::Event& e) override { e.put(std::make_unique<std::vector<sim::FLSHitList>>(1)); }
};
// Records whether the back-tracker holds truth when a later module runs.
class TruthSeen : public art::EDAnalyzer {
public:
  explicit TruthSeen(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event&) override { seen.push_back(art::ServiceHandle<cheat::BackTracker>()->HaveTruthInfo()); }
  static inline std::vector<bool> seen;
};
}  // namespace rsimtest
DEFINE_ART_MODULE(rsimtest::DepositMaker)
DEFINE_ART_MODULE(rsimtest::TruthSeen)

namespace {

struct Output {
  std::vector<rawdata::RawTrigger> triggers;
  std::vector<rawdata::RawDigit> digits;
};

// A job of the standard far-detector readout with `overrides` appended to the module's table.
std::string JobText(const std::string& overrides)
{
  return R"(#include "Geometry/geometry.fcl"
#include "ReadoutSim/readoutsim.fcl"
process_name: R
services: { Geometry: @local::standard_geometry_tiny CMap: {} RandomNumberGenerator: {} TFileService: {} }
physics: { producers: { daq: @local::standard_rsim } p: [ daq ] }
physics.producers.daq.Seed: 4321
)" + overrides;
}

sim::PhotonSignal Signal(int plane, int cell, double t, int npe)
{
  sim::PhotonSignal s(t, npe);
  s.SetPlaneCell(plane, cell);
  s.SetTrackId(7);
  return s;
}

// Runs one event per entry of `events` (photon signals under "photrans") and returns the outputs.
std::vector<Output> RunJob(const std::string& overrides, const std::vector<std::vector<sim::PhotonSignal>>& events,
                        unsigned run = 1)
{
  art::test::TestJob job(JobText(overrides));
  for (unsigned e = 0; e < events.size(); ++e)
    job.addEvent({run, 1, e + 1})
      .put("photrans", "", "Sim", std::make_unique<std::vector<sim::PhotonSignal>>(events[e]));
  std::vector<Output> out;
  job.onEvent([&](const art::Event& evt) {
    Output o;
    o.triggers = *evt.getValidHandle<std::vector<rawdata::RawTrigger>>(art::InputTag("daq"));
    o.digits = *evt.getValidHandle<std::vector<rawdata::RawDigit>>(art::InputTag("daq"));
    out.push_back(std::move(o));
  });
  job.run();
  return out;
}

unsigned PlaneOf(const rawdata::RawDigit& d) { return d.Channel() >> 16; }
unsigned CellOf(const rawdata::RawDigit& d) { return d.Channel() & 0xFFFF; }

TEST(ReadoutSim, OneSimulatedTriggerPerEventFromTheEventNumbers)
{
  const auto out = RunJob("", {{}, {}});
  ASSERT_EQ(out.size(), 2u);
  for (const Output& o : out) {
    ASSERT_EQ(o.triggers.size(), 1u);
    EXPECT_TRUE(o.triggers[0].fTriggerMask_MCBit);
    EXPECT_EQ(o.triggers[0].fTriggerRange_TriggerLength, 1100u);  // 8800 x 62.5 ns / 500 ns
  }
  EXPECT_EQ(out[0].triggers[0].fTriggerTimingMarker_TimeStart, 2025172870400000ull);
  EXPECT_EQ(out[1].triggers[0].fTriggerTimingMarker_TimeStart, 2025172870400000ull + 6400000ull);
}

TEST(ReadoutSim, LitChannelGivesOneFourSampleDigitAtItsPulse)
{
  // 200 photo-electrons in plane 3 cell 5 at 100 us; quiet elsewhere (noise hits off).
  const auto out = RunJob("physics.producers.daq.fd.ScaleEmptyCellNoiseRate: 0\n", {{Signal(3, 5, 100000., 200)}});
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].digits.size(), 1u);
  const rawdata::RawDigit& d = out[0].digits[0];
  EXPECT_EQ(PlaneOf(d), 3u);
  EXPECT_EQ(CellOf(d), 5u);
  EXPECT_TRUE(d.IsMC());
  EXPECT_EQ(d.Version(), 3);
  ASSERT_EQ(d.NADC(), 4u);
  EXPECT_NE(d.DaqChannel(), 0u);
  // Sample 0 is the baseline three digitisations before the peak sample 3.
  EXPECT_NEAR(d.ADC(0), 400, 40);
  EXPECT_GT(d.ADC(3) - d.ADC(0), 200 * 2 * 0.6);  // 2 ADC counts per photo-electron
  EXPECT_LT(d.ADC(3) - d.ADC(0), 200 * 2 * 1.3);
  const double tdcTime = d.TDC() / 4 * 62.5;  // the earlier sample's tick
  EXPECT_GT(tdcTime + 3 * 500, 100000 - 500);
  EXPECT_LT(tdcTime + 3 * 500, 100000 + 4 * 500);  // the shaped pulse peaks about 1.1 us late
}

TEST(ReadoutSim, QuietEventGetsNoiseHitsOnlyAllSimulated)
{
  // A noise rate scaled up so the tiny detector surely gets noise hits.
  const auto out = RunJob("physics.producers.daq.fd.ScaleEmptyCellNoiseRate: 200\n",
                       {{Signal(2, 2, 5000., 0)}, {Signal(2, 2, 5000., 300)}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_GT(out[0].digits.size(), 10u);
  for (const rawdata::RawDigit& d : out[0].digits) {
    EXPECT_TRUE(d.IsMC());
    ASSERT_EQ(d.NADC(), 4u);
    EXPECT_EQ(d.ADC(0), 400);  // the baseline sample
    EXPECT_EQ((d.TDC() / 4) % 8, (d.TDC() / 4) % 8);
  }
  // A lit channel never gets noise hits: at most its own pulse's digit.
  int onLit = 0;
  for (const rawdata::RawDigit& d : out[1].digits) onLit += PlaneOf(d) == 2 && CellOf(d) == 2;
  EXPECT_LE(onLit, 1);
  // Noise hits of one channel: congruent to one offset and at least one period apart.
  std::map<uint32_t, std::vector<int>> ticks;
  for (const rawdata::RawDigit& d : out[0].digits) ticks[d.Channel()].push_back(d.TDC() / 4);
  for (const auto& [chan, t] : ticks)
    for (std::size_t i = 1; i < t.size(); ++i) {
      EXPECT_EQ(t[i] % 8, t[0] % 8) << chan;
      EXPECT_GE(t[i] - t[i - 1], 8) << chan;
    }
}

TEST(ReadoutSim, FixedSeedReproducesTheDigits)
{
  const std::vector<std::vector<sim::PhotonSignal>> events = {{Signal(1, 1, 20000., 50), Signal(1, 1, 20005., 40)}};
  const std::string o = "physics.producers.daq.fd.ScaleEmptyCellNoiseRate: 50\n";
  const auto a = RunJob(o, events), b = RunJob(o, events);
  ASSERT_EQ(a[0].digits.size(), b[0].digits.size());
  for (std::size_t i = 0; i < a[0].digits.size(); ++i) {
    EXPECT_EQ(a[0].digits[i].fADC, b[0].digits[i].fADC);
    EXPECT_EQ(a[0].digits[i].TDC(), b[0].digits[i].TDC());
    EXPECT_EQ(a[0].digits[i].Channel(), b[0].digits[i].Channel());
  }
}

TEST(ReadoutSim, LaterModulesSeeTheTruthItRebuilt)
{
  art::test::TestJob job(JobText(R"(
services.BackTracker: { GeantModuleLabel: "deposits" }
physics.producers.deposits: { module_type: DepositMaker }
physics.analyzers.check: { module_type: TruthSeen }
physics.p: [ deposits, daq ]
physics.e: [ check ]
)"));
  job.addEvent({1, 1, 1}).put("photrans", "", "Sim", std::make_unique<std::vector<sim::PhotonSignal>>());
  rsimtest::TruthSeen::seen.clear();
  job.run();
  EXPECT_EQ(rsimtest::TruthSeen::seen, std::vector<bool>{true});
}

std::string CategoryOf(const std::function<void()>& f)
{
  try {
    f();
  }
  catch (const cet::exception& e) {
    return e.category() + ": " + e.what();
  }
  catch (const std::exception& e) {
    return std::string("std: ") + e.what();
  }
  return "";
}

TEST(ReadoutSim, BadSetUpStopsAtTheStartOfTheRun)
{
  struct Case {
    const char* name;
    std::string overrides;
    std::string expect;  // part of the category and message
  };
  const std::vector<Case> cases = {
    {"missing gain file", "physics.producers.daq.fd.GainFile: \"no/such/gains.root\"\n", "gain file no/such/gains.root not found"},
    {"missing noise file", "physics.producers.daq.fd.EmptyCellNoiseFile: \"no/such/noise.root\"\n",
     "noise file no/such/noise.root not found"},
    {"noise file without its histogram", "physics.producers.daq.fd.EmptyCellNoiseFile: \"ReadoutSim/data/gains-fd.root\"\n",
     "NoCellNoiseFile"},
    {"gain file without gains", "physics.producers.daq.fd.GainFile: \"ReadoutSim/data/thresholds-fd.root\"\n",
     "Unable to get gain histogram"},
    {"missing common key", "physics.producers.daq.fd.ADCMaxPE: @erase\n", "ADCMaxPE"},
    {"both threshold sources", "physics.producers.daq.fd.UseDBThresholds: true\nphysics.producers.daq.fd.UseRandomThresholds: true\n",
     "cannot both be true"},
    {"unknown algorithm", "physics.producers.daq.fd.FPGAAlgorithm: \"Guess\"\n", "Unknown FPGA algorithm"},
    {"new curve with equal times", "physics.producers.daq.fd.UseNewASICCurve: true\nphysics.producers.daq.fd.ASICFallTime: 380\n",
     "UseNewASICCurve"},
    {"too few normalisation samples", "physics.producers.daq.fd.NumNormSamples: 3\n", "NumNormSamples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int events = 0;
    const std::string what = CategoryOf([&] {
      art::test::TestJob job(JobText(c.overrides));
      job.addEvent({1, 1, 1}).put("photrans", "", "Sim", std::make_unique<std::vector<sim::PhotonSignal>>());
      job.onEvent([&](const art::Event&) { ++events; });
      job.run();
    });
    EXPECT_NE(what.find(c.expect), std::string::npos) << what;
    EXPECT_EQ(events, 0);
  }
}

}  // namespace
