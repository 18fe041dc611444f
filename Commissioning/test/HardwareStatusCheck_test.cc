// The hardware status filter on planted digits: the pass decision over the configured diblocks,
// DCMs counted once, digits of other diblocks, the missing-DCM histogram, and the subrun report
// for a simulated run and for run 12345 of the test conditions server.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"
#include "TFile.h"
#include "TH1F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"

namespace {
// Global because the framework builds the module from its configured name, so RunCheck has no
// object to ask; RunCheck clears it before a job and copies it afterwards.
std::vector<unsigned> gPassed;  // event numbers the filter passed
}

namespace hwtest {
/// Records the events that reach it (configured with SelectEvents on the filter's path).
class RecordPassed : public art::EDAnalyzer {
public:
  explicit RecordPassed(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override { gPassed.push_back(e.event()); }
};
}  // namespace hwtest
DEFINE_ART_MODULE(hwtest::RecordPassed)

namespace {

using daqchannelmap::DAQChannelMap;

// The detector number 2 is fixed here and is the one the subrun report prints as "detector ID: 2".
// Just the DAQ channel is set, with the last two arguments of the encoding left at 0.
rawdata::RawDigit Digit(unsigned diblock, unsigned dcm)
{
  rawdata::RawDigit d;
  d.SetDaqChannel(DAQChannelMap::encodeDChan(2, diblock, dcm, 0, 0));
  return d;
}

// DCM numbers run from 1 to 12, so the default skipDCM of 0 matches none of them and all twelve
// digits are made.
std::vector<rawdata::RawDigit> WholeDiblock(unsigned diblock, unsigned skipDCM = 0)
{
  std::vector<rawdata::RawDigit> v;
  for (unsigned dcm = 1; dcm <= 12; ++dcm)
    if (dcm != skipDCM) v.push_back(Digit(diblock, dcm));
  return v;
}

struct Result {
  std::vector<unsigned> passed;
  std::vector<double> missing;  // bin contents of hMissingDCMs, numbers 0..167
  double nDCMsEntries = 0;
  std::string out;
};

// Runs one job whose path p holds just the filter hw. The analyzer rec selects on p, so it sees
// exactly the events the filter passed.
Result RunCheck(const std::string& diblocks, const std::vector<std::vector<rawdata::RawDigit>>& events,
                unsigned run = 1000001)
{
  const std::string path = testing::TempDir() + "hwcheck.root";
  // Without this, a job that wrote no file would let the histograms of an earlier test be read as
  // its own.
  std::remove(path.c_str());
  Result r;
  testing::internal::CaptureStdout();
  {
    // The inner block destroys the job before the captured output is taken and the file is opened,
    // so whatever it prints or writes on its way out is included.
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny CMap: {} TFileService: { fileName: ")" + path + R"(" } }
physics: { filters: { hw: { module_type: HardwareStatusCheck DiblocksToUse: )" + diblocks + R"( } } p: [hw]
           analyzers: { rec: { module_type: RecordPassed SelectEvents: [p] } } e: [rec] })");
    // Event numbers start at 1, so number n in the passed list stands for entry n - 1 of the
    // events argument.
    unsigned n = 0;
    for (const auto& digits : events)
      job.addEvent({run, 1, ++n}).put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawDigit>>(digits));
    gPassed.clear();
    job.run();
    r.passed = gPassed;
  }
  r.out = testing::internal::GetCapturedStdout();
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* missing = f ? dynamic_cast<TH1F*>(f->Get("hw/hMissingDCMs")) : nullptr;
  auto* ndcms = f ? dynamic_cast<TH1F*>(f->Get("hw/hNDCMs")) : nullptr;
  // The failure is not fatal: the caller gets a Result with an empty missing vector, on which at()
  // throws instead of reading past the end.
  if (!missing || !ndcms) {
    ADD_FAILURE() << "histograms missing";
    return r;
  }
  // Bin b holds number b - 1, so index and number agree in the vector: DCM 7 of diblock 2 is
  // number 2 * 12 + 7 = 31, read from bin 32. The values are copied because the histogram goes
  // away with the file.
  for (int b = 1; b <= 168; ++b) r.missing.push_back(missing->GetBinContent(b));
  r.nDCMsEntries = ndcms->GetEntries();
  return r;
}

TEST(HardwareStatusCheck, PassesWhenEveryConfiguredDCMSentDigits)
{
  std::vector<rawdata::RawDigit> twice = WholeDiblock(2);
  twice.push_back(Digit(2, 5));  // many digits of one DCM count once
  std::vector<rawdata::RawDigit> withOthers = WholeDiblock(2);
  withOthers.push_back(Digit(3, 1));  // another diblock: ignored
  struct Case {
    std::vector<rawdata::RawDigit> digits;
    bool pass;
  };
  // The three passing cases come first, so they become events 1 to 3 and the failing ones events 4
  // to 6.
  const std::vector<Case> cases = {{WholeDiblock(2), true}, {twice, true}, {withOthers, true},
                                   {WholeDiblock(2, 7), false}, {{}, false}, {WholeDiblock(3), false}};
  std::vector<std::vector<rawdata::RawDigit>> events;
  for (const Case& c : cases) events.push_back(c.digits);
  const Result r = RunCheck("[2]", events);
  EXPECT_EQ(r.passed, (std::vector<unsigned>{1, 2, 3}));
  // Missing numbers: DCM 7 of diblock 2 once (event 4), all twelve of diblock 2 twice (events 5, 6).
  for (unsigned dcm = 1; dcm <= 12; ++dcm) EXPECT_EQ(r.missing.at(2 * 12 + dcm), dcm == 7 ? 3 : 2) << dcm;
  // One entry per event, failed ones included.
  EXPECT_EQ(r.nDCMsEntries, 6);
  EXPECT_NE(r.out.find("    Total DCMs expected:      12\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    Diblocks to use:           2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Looks like a MC run number"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    detector ID: 2, run: 1000001\n"), std::string::npos) << r.out;
}

TEST(HardwareStatusCheck, NoDiblocksPassesEverything)
{
  // With nothing configured no DCM can be missing, so even the event without digits passes and the
  // histogram stays empty.
  const Result r = RunCheck("[]", {{}, {Digit(1, 1)}});
  EXPECT_EQ(r.passed, (std::vector<unsigned>{1, 2}));
  for (double m : r.missing) EXPECT_EQ(m, 0);
}

}  // namespace

namespace {

TEST(HardwareStatusCheck, DataRunReportFromTheConditionsServer)
{
  const Result r = RunCheck("[1]", {{}}, 12345);
  EXPECT_EQ(r.out.find("Looks like a MC run number"), std::string::npos) << r.out;
  const std::size_t report = r.out.find("--- HardwareStatusCheck beginSubRun");
  ASSERT_NE(report, std::string::npos) << r.out;
  // One string for four consecutive lines, so their order is checked too; the search starts at the
  // report's heading.
  const std::string expected =
      "    detector ID: 2, run: 12345\n    loaded run history\n    N Di-blocks:   2\n    N DCMs:        3\n";
  EXPECT_NE(r.out.find(expected, report), std::string::npos) << r.out;
  // The totals follow from the pieces: 2 diblocks of 12 DCMs make 24, and the active 3 are DCM[0]
  // and DCM[1] of the first and DCM[4] of the second.
  for (const char* line : {"    Diblock[0] has: 12 DCMs\n        DCM[0] has: 64 FEBs\n        DCM[1] has: 64 FEBs\n",
                           "    Diblock[1] has: 12 DCMs\n        DCM[4] has: 64 FEBs\n",
                           "    My N DCMs:        24\n    My N active DCMs: 3\n"})
    EXPECT_NE(r.out.find(line, report), std::string::npos) << line << r.out;
}

}  // namespace
