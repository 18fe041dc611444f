// The spill producer on recorded beam triggers with a spill file, and in a simulated job.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "OnyxTimeUtils/OnyxTimeUtils.h"
#include "RawData/RawTrigger.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/SpillData.h"
#include "TolvDBSpillInfo/SpillMath.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Testing/TestJob.h"

namespace spilltest {
std::vector<sumdata::POTSum> gPOT;
class POTReader : public art::EDAnalyzer {
public:
  explicit POTReader(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event&) override {}
  void endSubRun(const art::SubRun& sr) override
  {
    art::Handle<sumdata::POTSum> h;
    if (sr.getByLabel(art::InputTag("spill"), h)) gPOT.push_back(*h);
  }
};
}  // namespace spilltest
DEFINE_ART_MODULE(spilltest::POTReader)

namespace {

constexpr long kS = 1420070400;      // 2015-01-01
constexpr long kLate = 2208988800;   // 2040-01-01: beyond 32-bit seconds

std::string Devices(double t, bool hornFails = false)
{
  std::ostringstream o;
  o.precision(15);
  o << t << " E:TRTGTD 0.019\n" << t << " E:TR101D 3.5\n";
  for (const char* d : {"E:NSLINA", "E:NSLINB", "E:NSLINC", "E:NSLIND"})
    o << t << " " << d << (hornFails && d[7] == 'A' ? " !error horn readout failed" : " 0") << "\n";
  o << t << " E:VITGT[] 1 1 1\n" << t << " E:HITGT[] 0 1 3\n";
  o << t << " E:HP121[] 0 1 2\n" << t << " E:HPTGT[] 0 1 2\n";
  o << t << " E:VP121[] 0 4 4\n" << t << " E:VPTGT[] 0 4 4\n";
  o << t << " E:MTGTDS[]";
  for (int i = 0; i < 199; ++i) {
    double q = 0;
    if (i >= 103 && i <= 150) {  // horizontal wires: a Gaussian of 1.5 mm
      const double x = ((i - 102) - 24.5) * 0.5;
      q = -0.05 * std::exp(-x * x / (2 * 1.5 * 1.5));
    }
    if (i >= 151 && i <= 155) q = -0.1;  // vertical wires: too few to fit
    o << " " << q;
  }
  o << "\n";
  return o.str();
}

std::string SpillFile()
{
  const std::string path = testing::TempDir() + "spills-producer.txt";
  std::ofstream out(path);
  out << "onyx-beam-spills 1\n"
      << Devices(kS) << Devices(kS + 0.5) << Devices(kS + 1.0) << Devices(kS + 5.0, true) << Devices(kLate + 0.5);
  return path;
}

std::unique_ptr<std::vector<rawdata::RawTrigger>> Trigger(long second, double frac, int type)
{
  rawdata::RawTrigger t;
  t.fTriggerTimingMarker_TimeStart =
      static_cast<uint64_t>(second - onyxdaq::timeutils::kOnyxEpochUnixSeconds) * 64000000ull +
      static_cast<uint64_t>(std::llround(frac * 64e6));
  t.fTriggerMask_TriggerType = static_cast<uint8_t>(type);
  return std::make_unique<std::vector<rawdata::RawTrigger>>(1, t);
}

std::string Job(const std::string& file)
{
  return R"(process_name: T services: { TolvBeam: {} }
    physics: { producers: { spill: { module_type: TolvDBSpillInfo
        MinPOTCut: 1 MinHornICut: -1 MaxHornICut: 1 MinPosXCut: 1 MaxPosXCut: 2 MinPosYCut: 3 MaxPosYCut: 5
        MinWidthXCut: 1 MaxWidthXCut: 2 MinWidthYCut: -10000 MaxWidthYCut: 0 MaxDeltaTCut: 2.6e8
        RawDataLabel: daq TimeWindow: 10 URL: "file:)" + file + R"(" Bundle: Beam
        PotLabel: generator UseBPMS: true UseBeamP: true } }
      analyzers: { pot: { module_type: POTReader } }
      p: [spill] e: [pot] trigger_paths: [p] end_paths: [e] })";
}

TEST(TolvDBSpillInfo, RecordedBeamTriggers)
{
  art::test::TestJob job(Job(SpillFile()));
  job.addEvent({20000, 1, 1}).setRealData(true).put("daq", "", "DAQ", Trigger(kS, 0.25, 0));  // tie: first spill
  job.addEvent({20000, 1, 2}).setRealData(true).put("daq", "", "DAQ", Trigger(kS, 0.25, 1));  // not a beam trigger
  job.addEvent({20000, 1, 3}).setRealData(true).put("daq", "", "DAQ", Trigger(kS, 1.3, 0));   // out of time
  job.addEvent({20000, 1, 4}).setRealData(true).put("daq", "", "DAQ", Trigger(kS, 5.0, 0));   // horn read fails
  job.addEvent({20000, 2, 5}).setRealData(true).put("daq", "", "DAQ", Trigger(kLate, 0.5, 0));
  std::vector<std::pair<unsigned, sumdata::SpillData>> spills;
  job.onEvent([&](const art::Event& evt) {
    art::Handle<sumdata::SpillData> h;
    if (evt.getByLabel(art::InputTag("spill"), h)) spills.emplace_back(evt.event(), *h);
  });
  spilltest::gPOT.clear();
  testing::internal::CaptureStdout();
  job.run();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(spills.size(), 3u);
  const sumdata::SpillData& s1 = spills[0].second;
  EXPECT_EQ(spills[0].first, 1u);
  EXPECT_EQ(s1.deltaspilltimensec, 250000000);
  EXPECT_EQ(s1.spilltimesec, static_cast<uint64_t>(kS));
  EXPECT_EQ(s1.spilltimensec, 0u);
  EXPECT_EQ(s1.spillpot, 3.5);
  EXPECT_DOUBLE_EQ(s1.hornI, -0.01 / 0.9951 + 0.14 / 0.9957 + 0.05 / 0.9965 + 0.07 / 0.9945);
  EXPECT_NEAR(s1.posx, 1.75, 1e-9);
  EXPECT_NEAR(s1.posy, 4, 1e-9);
  EXPECT_NEAR(s1.widthx, 1.5, 0.01);
  EXPECT_EQ(s1.widthy, -9000);
  EXPECT_TRUE(s1.goodbeam);
  // Out of time: the record keeps its defaults.
  EXPECT_EQ(spills[1].first, 3u);
  EXPECT_NEAR(spills[1].second.deltaspilltimensec, 300000000, 1000);
  EXPECT_EQ(spills[1].second.spillpot, 0);
  EXPECT_FALSE(spills[1].second.goodbeam);
  EXPECT_NE(out.find("spill did not meet time requirement"), std::string::npos);
  EXPECT_NE(out.find("Exception:"), std::string::npos);
  EXPECT_NE(out.find("horn readout failed"), std::string::npos);
  // Seconds beyond 2^31 are kept whole.
  EXPECT_EQ(spills[2].second.spilltimesec, static_cast<uint64_t>(kLate));
  EXPECT_EQ(spills[2].second.spilltimensec, 500000000u);
  // Subrun totals count exactly the in-time spills with records: not the one whose horn read failed.
  ASSERT_EQ(spilltest::gPOT.size(), 2u);
  EXPECT_EQ(spilltest::gPOT[0].totpot, 3.5);
  EXPECT_EQ(spilltest::gPOT[0].totspills, 1);
  EXPECT_EQ(spilltest::gPOT[0].totgoodpot, 3.5);
  EXPECT_EQ(spilltest::gPOT[0].goodspills, 1);
  EXPECT_EQ(spilltest::gPOT[1].totspills, 1);
}

TEST(TolvDBSpillInfo, SimulatedJobCopiesTheGeneratorExposure)
{
  art::test::TestJob job(Job(SpillFile()));
  job.addEvent({1, 1, 1});
  job.addEvent({1, 2, 2});
  for (unsigned sr : {1u, 2u}) {
    auto pot = std::make_unique<sumdata::POTSum>();
    pot->totpot = 10.0 * sr;
    pot->totgoodpot = 9.0 * sr;
    pot->totspills = 3 * sr;
    pot->goodspills = 2 * sr;
    job.subRunProducts({1, sr}).put("generator", "", "Gen", std::move(pot));
  }
  int records = 0;
  job.onEvent([&](const art::Event& evt) {
    art::Handle<sumdata::SpillData> h;
    records += evt.getByLabel(art::InputTag("spill"), h);
  });
  spilltest::gPOT.clear();
  job.run();
  EXPECT_EQ(records, 0);
  ASSERT_EQ(spilltest::gPOT.size(), 2u);
  EXPECT_EQ(spilltest::gPOT[1].totpot, 20);
  EXPECT_EQ(spilltest::gPOT[1].totgoodpot, 18);
  EXPECT_EQ(spilltest::gPOT[1].totspills, 6);
  EXPECT_EQ(spilltest::gPOT[1].goodspills, 4);
}

TEST(SpillMath, Rules)
{
  EXPECT_EQ(tolvdb::ClosestSpillTime(100.25, {100.0, 100.5, 101.0}), 100.0);
  EXPECT_EQ(tolvdb::ClosestSpillTime(100.25, {}), 0);
  EXPECT_EQ(tolvdb::SpillPOT(0.019, 3.5), 3.5);
  EXPECT_EQ(tolvdb::SpillPOT(0.019, -0.2), 0);
  EXPECT_EQ(tolvdb::SpillPOT(0.02, 3.5), 0.02);
  double x, y;
  tolvdb::BeamPosition({0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 1}, x, y);  // zero intensity
  EXPECT_EQ(x, -9);
  EXPECT_EQ(y, -9);
  double wx, wy;
  tolvdb::BeamWidths(std::vector<double>(150, -1), wx, wy);  // too short an array
  EXPECT_EQ(wx, -9);
  EXPECT_EQ(wy, -9);
  EXPECT_EQ(tolvdb::WholeSeconds(4294967296.75), 4294967296);
}

}  // namespace
