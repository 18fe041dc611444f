// The scan result plotter run as a program on hand-made scan files: arguments and their exit
// statuses, the output name from the path, maps and binnings per detector, the mask bit order,
// summed thresholds, missing default records, unparsable records and records outside the layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DAQChannelMap/HardwareDisplay.h"
#include "TFile.h"
#include "TH2F.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
};

/// Runs the program in `dir` with `args`; status and standard output.
Outcome Charter(const fs::path& dir, const std::string& args)
{
  const std::string log = (dir / "charter.out").string();
  const std::string cmd = "cd '" + dir.string() + "' && '" SCAN_CHARTER "' " + args + " > '" + log + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(log);
  return {WEXITSTATUS(rc), std::string(std::istreambuf_iterator<char>(in), {})};
}

class ScanCharter : public testing::Test {
protected:
  void SetUp() override
  {
    work = fs::path(testing::TempDir()) / ("charter_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "scans" / "run42");
  }
  void TearDown() override { fs::remove_all(work); }
  void Write(const std::string& file, const std::string& text)
  {
    std::ofstream(work / "scans" / "run42" / file) << text;
  }
  std::unique_ptr<TFile> Output() { return std::unique_ptr<TFile>(TFile::Open((work / "run42_hists.root").c_str())); }
  fs::path work;
};

TEST_F(ScanCharter, ArgumentsAndStatuses)
{
  struct Case {
    std::string args;
    int status;
    std::string text;
  };
  const Case cases[] = {
      {"", 1, "could not parse command line: " SCAN_CHARTER "\nusage: scan_outcome_charter _full_path_to_files det_type\n"},
      {"a b c", 1, "could not parse command line: " SCAN_CHARTER " a b c\n"},
      {"/no/such/dir FarDet", 2, "scan_outcome_charter: could not find input path /no/such/dir\n"},
      {"scans/run42 MOSSDAQ", 3, "Unknown detector 'MOSSDAQ'\n"},
      {"scans/run42 fardet", 3, "Unknown detector 'fardet'\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = Charter(work, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST_F(ScanCharter, FarDetectorMapsAndFillRules)
{
  // FEB masks: DCM 1-1 FEB 0 only, DCM 3-7 FEB 63 only, DCM 2-2 nothing; a DCM outside the layout.
  Write("febmask_run42.csv",
        "1,dcm-2-01-01,0x0000000000000001,0,0,0,0,0\n"
        "2,dcm-2-03-07,0x8000000000000000,0,0,0,0,0\n"
        "3,dcm-2-02-02,0x0000000000000000,0,0,0,0,0\n"
        "4,dcm-2-15-01,0x0000000000000001,0,0,0,0,0\n");
  Write("pixelmask_run42.csv", "0,default,-1,0,0,0,0,0,0\n1,dcm-2-01-02,5,0x00000003,0,0,0,0,0\n");
  // No default record: the first is plotted; the same pixel twice adds up.
  Write("thresholds_run42.csv", "1,dcm-2-01-01,3,4,40,0,0,0,0,0\n2,dcm-2-01-01,3,4,2,0,0,0,0,0\n");
  const Outcome r = Charter(work, "scans/run42/ FarDet");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("doThresholds: First line is not default."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("no DCM 15-1 in the layout, record skipped: 4,dcm-2-15-01"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("doPixelMasks: First line"), std::string::npos) << r.out;

  daqchannelmap::HardwareDisplay hw;
  ASSERT_TRUE(hw.SetupDet(2));
  auto f = Output();
  ASSERT_TRUE(f && !f->IsZombie());
  auto* det = dynamic_cast<TH2F*>(f->Get("DSOFEBEnableDET_dd"));
  ASSERT_NE(det, nullptr);
  EXPECT_STREQ(det->GetTitle(), "FEB Enable Mask run42");
  EXPECT_EQ(det->GetNbinsX(), int(hw.fXmax / hw.fNpixCols));
  EXPECT_EQ(det->GetNbinsY(), int(hw.fYmax / hw.fNpixRows));
  EXPECT_EQ(det->GetEntries(), 2);
  unsigned x, y;
  hw.DAQToXY(3, 7, 63, 0, x, y);
  EXPECT_EQ(det->GetBinContent(det->FindBin(x, y)), 1);
  auto* dcm37 = dynamic_cast<TH2F*>(f->Get("DSOFEBEnableDCM_03_07"));
  ASSERT_NE(dcm37, nullptr);
  EXPECT_STREQ(dcm37->GetTitle(), "FEB Enable Mask DCM 03_07");
  EXPECT_EQ(dcm37->GetNbinsX(), int(hw.fNfebCols));
  hw.FEBXY(63, x, y);
  EXPECT_EQ(dcm37->GetBinContent(dcm37->FindBin(x, y)), 1);
  auto* dcm11 = dynamic_cast<TH2F*>(f->Get("DSOFEBEnableDCM_01_01"));
  ASSERT_NE(dcm11, nullptr);
  hw.FEBXY(0, x, y);
  EXPECT_EQ(dcm11->GetBinContent(dcm11->FindBin(x, y)), 1);
  EXPECT_EQ(dynamic_cast<TH2F*>(f->Get("DSOFEBEnableDCM_02_02"))->GetEntries(), 0);
  // Every DCM of the layout has its map, none beyond it.
  EXPECT_NE(f->Get(("DSOFEBEnableDCM_" + std::to_string(hw.fNdiblocks) + "_12").c_str()), nullptr);
  EXPECT_EQ(f->Get("DSOFEBEnableDCM_15_01"), nullptr);

  auto* pix = dynamic_cast<TH2F*>(f->Get("DSOPixelEnableDCM_01_02"));
  ASSERT_NE(pix, nullptr);
  EXPECT_EQ(pix->GetNbinsX(), int(hw.fNfebCols * hw.fNpixCols));
  EXPECT_EQ(pix->GetEntries(), 2);  // pixels 0 and 1 of FEB 5
  auto* thr = dynamic_cast<TH2F*>(f->Get("DSOThresholdsDCM_01_01"));
  ASSERT_NE(thr, nullptr);
  EXPECT_STREQ(thr->GetTitle(), "Thresholds (ADC Counts) DCM 01_01");
  unsigned fx, fy, px, py;
  hw.FEBXY(3, fx, fy);
  hw.PixXY(4, px, py);
  EXPECT_EQ(thr->GetBinContent(thr->FindBin(fx + px, fy + py)), 42);
  EXPECT_STREQ(dynamic_cast<TH2F*>(f->Get("DSOThresholdsDET_dd"))->GetTitle(), "Pixel Thresholds run42");
}

TEST_F(ScanCharter, FailedStepsWriteNothingOfTheirOwn)
{
  Write("febmask_run42.csv", "");
  Write("pixelmask_run42.csv", "0,default,-1,0,0,0,0,0,0\n1,dcm-2-01-02,5,0x0000 0003,0,0,0,0,0\n");
  // thresholds file missing
  const Outcome r = Charter(work, "scans/run42 FarDet");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("doPixelMasks: Error parsing line:\n1,dcm-2-01-02,5,0x0000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("doThresholds:  could not open file scans/run42/thresholds_run42.csv"), std::string::npos)
      << r.out;
  auto f = Output();
  ASSERT_TRUE(f && !f->IsZombie());
  auto* det = dynamic_cast<TH2F*>(f->Get("DSOFEBEnableDET_dd"));  // an empty file: empty maps
  ASSERT_NE(det, nullptr);
  EXPECT_EQ(det->GetEntries(), 0);
  EXPECT_EQ(f->Get("DSOPixelEnableDET_dd"), nullptr);
  EXPECT_EQ(f->Get("DSOThresholdsDET_dd"), nullptr);
}

TEST_F(ScanCharter, EveryDetectorHasItsLayout)
{
  for (const char* d : {"NearDet", "ROZI"}) {
    Write("febmask_run42.csv", "1,dcm-1-01-01,0x0000000000000001,0,0,0,0,0\n");
    const Outcome r = Charter(work, std::string("scans/run42 ") + d);
    ASSERT_EQ(r.status, 0) << r.out;
    daqchannelmap::HardwareDisplay hw;
    ASSERT_TRUE(hw.SetupDet(std::string(d) == "ROZI" ? 3 : 1));
    auto f = Output();
    ASSERT_TRUE(f && !f->IsZombie()) << d;
    auto* det = dynamic_cast<TH2F*>(f->Get("DSOFEBEnableDET_dd"));
    ASSERT_NE(det, nullptr) << d;
    EXPECT_EQ(det->GetNbinsX(), int(hw.fXmax / hw.fNpixCols)) << d;
    EXPECT_EQ(det->GetEntries(), 1) << d;
  }
}

}  // namespace
