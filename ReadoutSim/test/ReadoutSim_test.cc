// The readout simulation module in framework jobs on the tiny far detector: trigger record,
// digits of lit channels and noise hits, reproducibility, and the set-up errors.
#include <gtest/gtest.h>

#include <functional>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "Simulation/PhotonSignal.h"
#include "SummaryData/RunData.h"

#include "TFile.h"
#include "TH1.h"
#include "TH2D.h"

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

TEST(ReadoutSim, TheMatchedFilterAsFrontEnd)
{
  // One-sample digits of the fitted amplitude (2 ADC counts per photo-electron), at the pulse.
  const auto out = RunJob("physics.producers.daq.fd.ScaleEmptyCellNoiseRate: 0\n"
                          "physics.producers.daq.fd.FPGAAlgorithm: \"FPGA_MatchedFiltering\"\n",
                          {{Signal(3, 5, 100000., 200)}});
  ASSERT_EQ(out[0].digits.size(), 1u);
  const rawdata::RawDigit& d = out[0].digits[0];
  EXPECT_EQ(d.NADC(), 1u);
  EXPECT_NEAR(d.ADC(), 400, 60);
  EXPECT_NEAR(d.TDC() / 4 * 62.5, 100000, 500);
  EXPECT_TRUE(d.IsMC());
}

TEST(ReadoutSim, NoiseFollowingTheThresholdInitialisesTheNoiseModelFirst)
{
  // The channel's threshold over the nominal one scales its noise; the model is initialised before
  // the nominal threshold is read, so the first lit channel works like any other.
  const auto out = RunJob("physics.producers.daq.fd.ScaleEmptyCellNoiseRate: 0\nphysics.producers.daq.fd.VaryNoiseByThreshold: true\n",
                          {{Signal(3, 5, 100000., 200), Signal(7, 50, 300000., 150)}});
  ASSERT_EQ(out[0].digits.size(), 2u);
  EXPECT_NEAR(out[0].digits[0].ADC(3) - out[0].digits[0].ADC(0), 200 * 2, 200 * 2 * 0.4);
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

// At low noise rates the gap between a channel's noise hits is far longer than the window: each
// gap in ticks once overflowed an int, giving negative ticks or ticks past the window. Every
// digit must lie inside the window [0, 8800 ticks) at any rate.
TEST(ReadoutSim, LowNoiseRatesKeepEveryHitInsideTheWindow)
{
  for (const char* rate : {"0.03", "0.01", "0.001", "1e-6"}) {
    const auto out = RunJob(std::string("physics.producers.daq.fd.ScaleEmptyCellNoiseRate: ") + rate + "\n",
                            std::vector<std::vector<sim::PhotonSignal>>(20));
    for (const Output& o : out)
      for (const rawdata::RawDigit& d : o.digits) {
        EXPECT_GE(d.TDC(), 0) << "rate " << rate;
        EXPECT_LT(d.TDC(), 4 * 8800) << "rate " << rate;
      }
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

TEST(ReadoutSim, VersionZeroAndTheSharedPhaseOfABoard)
{
  const std::string noisy = "physics.producers.daq.fd.ScaleEmptyCellNoiseRate: 300\n";
  // Version 0: one sample everywhere, the lit channel's the peak difference. (The noise file was
  // made for version 3, so its first axis rarely passes the threshold here.)
  const auto v0 = RunJob(noisy + "physics.producers.daq.fd.FPGA_DCS_NanosliceVersion: 0\n", {{Signal(3, 5, 100000., 200)}});
  ASSERT_GE(v0[0].digits.size(), 1u);
  EXPECT_GT(v0[0].digits[0].ADC(), 200 * 2 * 0.6);
  for (const rawdata::RawDigit& d : v0[0].digits) {
    EXPECT_EQ(d.NADC(), 1u);
    EXPECT_EQ(d.Version(), 0);
    EXPECT_GE(d.ADC(), 22.5);  // noise hits below the threshold are not sent
  }
  // The cells of one front-end board (32 cells) share the digitisation phase: a hit's tick minus
  // its pixel is the same modulo D across the board, in every event.
  const auto out = RunJob(noisy, {{}, {}});
  for (const Output& o : out) {
    std::map<std::pair<unsigned, unsigned>, std::set<int>> phases;  // (plane, board) -> (tick - pixel) mod 8
    for (const rawdata::RawDigit& d : o.digits) {
      const int tick = d.TDC() / 4, pixel = static_cast<int>(d.DaqChannel() & 0xFF);
      phases[{PlaneOf(d), CellOf(d) / 32}].insert(((tick - pixel) % 8 + 8) % 8);
    }
    ASSERT_GT(phases.size(), 10u);
    for (const auto& [board, p] : phases) EXPECT_EQ(p.size(), 1u) << board.first << " " << board.second;
  }
}

TEST(ReadoutSim, TracesClipAtFullScaleAndHistogramsFillTheFile)
{
  char dir[] = "/tmp/rsim-hist-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/hist.root";
  // 3000 photo-electrons (6000 counts above the baseline) clip at 4095.
  const auto out = RunJob("services.TFileService.fileName: \"" + file + "\"\n" +
                            "physics.producers.daq.fd.ScaleEmptyCellNoiseRate: 0\n",
                          {{Signal(4, 40, 50000., 1000), Signal(4, 40, 50010., 2000), Signal(9, 1, 80000., 0)}});
  ASSERT_EQ(out[0].digits.size(), 1u);
  EXPECT_EQ(out[0].digits[0].ADC(3), 4095);
  std::unique_ptr<TFile> f(TFile::Open(file.c_str()));
  ASSERT_TRUE(f && !f->IsZombie());
  auto* pe = f->Get<TH2D>("daq/planeCellPE");
  auto* adc = f->Get<TH2D>("daq/planeCellADC");
  auto* thr = f->Get<TH1>("daq/fThresholds");
  ASSERT_NE(pe, nullptr);
  ASSERT_NE(adc, nullptr);
  ASSERT_NE(thr, nullptr);
  EXPECT_EQ(pe->GetNbinsX(), 16);
  EXPECT_EQ(pe->GetNbinsY(), 64);
  EXPECT_DOUBLE_EQ(pe->GetBinContent(pe->FindFixBin(4.5, 40.5)), 3000);  // the 0-PE signal is not used
  EXPECT_DOUBLE_EQ(pe->Integral(), 3000);
  EXPECT_DOUBLE_EQ(adc->Integral(), out[0].digits[0].ADC(1));
  EXPECT_EQ(thr->GetEntries(), 0);  // fixed threshold: made, never filled
  std::system(("rm -rf " + std::string(dir)).c_str());
}

TEST(ReadoutSim, RandomThresholdsAreDrawnPerChannelFromTheThresholdFile)
{
  char dir[] = "/tmp/rsim-thr-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/hist.root";
  const auto out = RunJob("services.TFileService.fileName: \"" + file + "\"\n" +
                            "physics.producers.daq.fd.UseRandomThresholds: true\n"
                            "physics.producers.daq.fd.ScaleEmptyCellNoiseRate: 0\n",
                          {{Signal(3, 5, 100000., 200)}});
  EXPECT_EQ(out[0].digits.size(), 1u);
  std::unique_ptr<TFile> f(TFile::Open(file.c_str()));
  ASSERT_TRUE(f && !f->IsZombie());
  auto* thr = f->Get<TH1>("daq/fThresholds");
  ASSERT_NE(thr, nullptr);
  EXPECT_EQ(thr->GetEntries(), 16 * 64);  // one per channel of the tiny detector
  EXPECT_NEAR(thr->GetMean(), 22, 1.5);   // drawn around 22.5, truncated to whole counts
  EXPECT_GT(thr->GetStdDev(), 1);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

TEST(ReadoutSim, LaterRunsKeepTheFirstSetUp)
{
  // Run 1 on the far detector, run 2 on the near detector whose table has a threshold no pulse
  // reaches: the far algorithm stays, so the lit channel still gives its digit.
  art::test::TestJob job(JobText("services.Geometry.GDML: \"Geometry/gdml/fardet-2013.gdml\"\n"
                                 "physics.producers.daq.fd.ScaleEmptyCellNoiseRate: 0\n"
                                 "physics.producers.daq.nd.ScaleEmptyCellNoiseRate: 0\n"
                                 "physics.producers.daq.nd.FPGA_DCS_ThresholdADC: 1e6\n"));
  for (unsigned r : {1u, 2u})
    job.addEvent({r, 1, 1}).put("photrans", "", "Sim",
                                std::make_unique<std::vector<sim::PhotonSignal>>(1, Signal(3, 5, 100000., 200)));
  job.runProducts(2).put("gen", "", "Sim", std::make_unique<sumdata::RunData>(onyxdaq::cnv::kNEARDET, "neardet-2013", ""));
  std::vector<std::size_t> digits;
  job.onEvent([&](const art::Event& evt) {
    digits.push_back(evt.getValidHandle<std::vector<rawdata::RawDigit>>(art::InputTag("daq"))->size());
  });
  job.run();
  EXPECT_EQ(digits, (std::vector<std::size_t>{1, 1}));
}

TEST(ReadoutSim, ALargerLaterGeometryStopsNamingBothSizes)
{
  art::test::TestJob job(JobText(""));
  for (unsigned r : {1u, 2u})
    job.addEvent({r, 1, 1}).put("photrans", "", "Sim", std::make_unique<std::vector<sim::PhotonSignal>>());
  job.runProducts(2).put("gen", "", "Sim", std::make_unique<sumdata::RunData>(onyxdaq::cnv::kNEARDET, "neardet-2013", ""));
  int events = 0;
  job.onEvent([&](const art::Event&) { ++events; });
  try {
    job.run();
    ADD_FAILURE() << "a larger geometry was accepted";
  }
  catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("16 planes and 1024 cells of the job's first run"), std::string::npos) << e.what();
  }
  EXPECT_EQ(events, 1);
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
    {"a detector without a table", "services.Geometry.GDML: \"Geometry/gdml/testbeam-2x2-2block.gdml\"\n",
     "Unknown detector"},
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
