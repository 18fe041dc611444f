// The raw-digit unpacking check: digit counts per event (also printed), samples per digit and
// every sample value, with out-of-range values in the under- and overflow bins.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RawData/RawDigit.h"
#include "TFile.h"
#include "TH1F.h"
#include "art/Testing/TestJob.h"

namespace {

using Digits = std::vector<rawdata::RawDigit>;

TEST(ValidateDAQ2RawDigit, CountsSamplesAndValues)
{
  const std::string path = testing::TempDir() + "validate_daq2raw.root";
  std::remove(path.c_str());
  {  // the histogram file is closed with the job
  art::test::TestJob job("process_name: V services: { TFileService: { fileName: \"" + path +
                         "\" } } physics: { analyzers: { check: { module_type: ValidateDAQ2RawDigit "
                         "MyInputModuleLabel: \"conv\" } } e: [check] }");
  job.addEvent({1, 0, 1}).put("conv", "", "A", std::make_unique<Digits>());
  job.addEvent({1, 0, 2}).put("conv", "", "A", std::make_unique<Digits>(Digits{
      rawdata::RawDigit(1, 0, {-1}, 0), rawdata::RawDigit(2, 0, {10, 20, 2000}, 0)}));
  testing::internal::CaptureStdout();
  job.run();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0\n2\n");
  }

  std::unique_ptr<TFile> file(TFile::Open(path.c_str()));
  ASSERT_TRUE(file && !file->IsZombie());
  auto* nDigits = dynamic_cast<TH1F*>(file->Get("check/fNDigits"));
  auto* nADC = dynamic_cast<TH1F*>(file->Get("check/fNADC"));
  auto* adc = dynamic_cast<TH1F*>(file->Get("check/fADC"));
  ASSERT_TRUE(nDigits && nADC && adc);
  EXPECT_EQ(nDigits->GetEntries(), 2);
  EXPECT_EQ(nDigits->GetBinContent(1), 2);  // 0 and 2 digits share the first 10-wide bin
  EXPECT_EQ(nADC->GetBinContent(nADC->FindBin(1)), 1);
  EXPECT_EQ(nADC->GetBinContent(nADC->FindBin(3)), 1);
  EXPECT_EQ(adc->GetEntries(), 4);
  EXPECT_EQ(adc->GetBinContent(0), 1);     // -1
  EXPECT_EQ(adc->GetBinContent(1001), 1);  // 2000
  EXPECT_EQ(adc->GetBinContent(adc->FindBin(10)), 1);
  EXPECT_STREQ(adc->GetTitle(), "ADC");
  EXPECT_STREQ(nDigits->GetXaxis()->GetTitle(), " Number of raw digits");
}

}  // namespace
