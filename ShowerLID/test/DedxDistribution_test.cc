// The dE/dx reference distributions of one hypothesis: the library path's environment expansion,
// histograms readable after the file is closed, the longitudinal and transverse arrays kept apart,
// and the errors for a missing file or histogram.
#include "ShowerLID/DedxDistribution.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

#include "cetlib_except/exception.h"

namespace {

// A library file with every histogram; each holds the one value (kind·10000 + r·1000 + e·100 + i),
// kind 1 longitudinal, 2 transverse. `skipLast` leaves out the last transverse histogram.
void WriteLibrary(const std::string& path, bool skipLast = false)
{
  TFile f(path.c_str(), "RECREATE");
  char name[64];
  auto write = [&](const char* fmt, int kind, int r, int e, int i) {
    std::snprintf(name, sizeof name, fmt, r, e, i);
    TH1D h(name, name, 2, 0, 1);
    h.SetBinContent(1, kind * 10000 + r * 1000 + e * 100 + i);
    h.Write();
  };
  for (int r = 0; r < slid::kNumXYRegion; ++r)
    for (int e = 0; e < slid::kNumEnergyBin; ++e) {
      for (int p = 0; p < slid::kNumLongitudinalPlane; ++p) write("ht_%d_%d_%d", 1, r, e, p);
      for (int t = 0; t < slid::kNumTransversePlane; ++t)
        if (!(skipLast && r == 3 && e == 10 && t == 19)) write("httrans_%d_%d_%d", 2, r, e, t);
    }
  f.Close();
}

class DedxDistributionTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fDir = ::testing::TempDir() + "dedx_distribution_" + std::to_string(::getpid());
    std::filesystem::create_directories(fDir + "/lib");
  }
  void TearDown() override { std::filesystem::remove_all(fDir); }
  std::string fDir;
};

TEST_F(DedxDistributionTest, LoadsThroughTheExpandedPath)
{
  WriteLibrary(fDir + "/lib/e_fd.root");
  ::setenv("SLID_TEST_DIR", fDir.c_str(), 1);
  fhicl::ParameterSet p;
  p.put("LibraryPath", std::string("$SLID_TEST_DIR/lib/"));
  p.put("ElectronFile", std::string("e_fd.root"));
  slid::DedxDistribution d;
  d.Initialize(p, "ElectronFile");
  // The file is closed; the histograms stay, each at its own triple of its own array.
  EXPECT_EQ(d.GetLongitudinalPlaneHitDedxHist(1, 2, 3)->GetBinContent(1), 11203);
  EXPECT_EQ(d.GetTransversePlaneCellDedxHist(1, 2, 3)->GetBinContent(1), 21203);
  EXPECT_EQ(d.GetLongitudinalPlaneHitDedxHist(3, 10, 199)->GetBinContent(1), 14199);
  EXPECT_EQ(d.GetTransversePlaneCellDedxHist(3, 10, 19)->GetBinContent(1), 24019);
  // Without a trailing slash the name is joined with no separator.
  p.put_or_replace("LibraryPath", std::string("$SLID_TEST_DIR/lib"));
  slid::DedxDistribution joined;
  try {
    joined.Initialize(p, "ElectronFile");
    FAIL() << "no error";
  } catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "FileNotOpen");
    EXPECT_NE(std::string(e.what()).find(fDir + "/libe_fd.root"), std::string::npos) << e.what();
  }
}

TEST_F(DedxDistributionTest, MissingHistogramNamesFileAndHistogram)
{
  const std::string path = fDir + "/short.root";
  WriteLibrary(path, true);
  slid::DedxDistribution d;
  try {
    d.LoadHistFromFile(path);
    FAIL() << "no error";
  } catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "FileNotOpen");
    EXPECT_NE(std::string(e.what()).find("httrans_3_10_19"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
