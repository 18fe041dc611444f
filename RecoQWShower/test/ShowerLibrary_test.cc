// Loading the shower builder's reference data from a small synthetic library written at set-up.
#include "RecoQWShower/func/ShowerLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "TFile.h"
#include "cetlib_except/exception.h"

namespace fs = std::filesystem;

namespace {

// Every histogram has 200 bins over [0, 0.1] GeV/cm and one peak whose bin encodes (h, r, e, l).
int PeakBin(int h, int r, int e, int l) { return 1 + (h * 7 + r * 3 + e * 5 + l) % 200; }

void WriteLibraryFile(const std::string& path, int h)
{
  TFile f(path.c_str(), "RECREATE");
  char name[64];
  for (int r = 0; r < qwshower::kNRegions; ++r)
    for (int e = 0; e < qwshower::kNEnergyBins; ++e) {
      for (int l = 0; l < qwshower::kNLongPositions; ++l) {
        std::snprintf(name, sizeof name, "ht_%d_%d_%d", r, e, l);
        TH1D hist(name, name, 200, 0, 0.1);
        hist.SetBinContent(PeakBin(h, r, e, l), 10);
        hist.SetEntries(10);
        hist.Write();
      }
      for (int t = 0; t < qwshower::kNTransBands; ++t) {
        std::snprintf(name, sizeof name, "httrans_%d_%d_%d", r, e, t);
        TH1D hist(name, name, 200, 0, 0.1);
        hist.SetBinContent(PeakBin(h, r, e, t + 1000), 4);
        hist.SetEntries(4);
        hist.Write();
      }
    }
  f.Close();
}

void WriteNetworks(const std::string& dir)
{
  for (int n = 0; n < qwshower::kNNetworks; ++n) {
    const auto net = static_cast<qwshower::ShowerNetwork>(n);
    TMultiLayerPerceptron mlp(qwshower::NetworkLayout(net).c_str());
    ASSERT_TRUE(mlp.DumpWeights((dir + qwshower::NetworkWeightFile(net)).c_str()));
  }
}

class ShowerLibraryTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    sDir = new std::string(testing::TempDir() + "shower_library_" + std::to_string(::getpid()) + "/");
    fs::create_directories(*sDir);
    for (int h = 0; h < 12; ++h)
      if (h != qwshower::kHadron) WriteLibraryFile(*sDir + qwshower::DedxLibraryFile(h), h);
    WriteNetworks(*sDir);
  }
  static void TearDownTestSuite()
  {
    fs::remove_all(*sDir);
    delete sDir;
  }
  // A copy of the library in a fresh directory, to break.
  static std::string CopyOf(const std::string& tag)
  {
    const std::string dir = testing::TempDir() + "shower_library_" + tag + std::to_string(::getpid()) + "/";
    fs::remove_all(dir);
    fs::copy(*sDir, dir);
    return dir;
  }
  static std::string* sDir;
};

std::string* ShowerLibraryTest::sDir = nullptr;

std::string FailureOf(const std::function<void()>& load, const std::string& category)
{
  try {
    load();
  } catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), category);
    return e.what();
  }
  ADD_FAILURE() << "no " << category;
  return "";
}

TEST_F(ShowerLibraryTest, LoadsEveryTableInOrderAndLeavesTheHadronEmpty)
{
  qwshower::ShowerLibrary lib;
  testing::internal::CaptureStdout();
  lib.LoadDedxHistograms(2, *sDir);
  const std::string out = testing::internal::GetCapturedStdout();
  std::string expected;
  for (int h : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11})
    expected += "PID Dedx File " + *sDir + qwshower::DedxLibraryFile(h) + " is loaded.\n";
  EXPECT_EQ(out, expected);
  ASSERT_TRUE(lib.HasDedx());
  struct Case {
    int h, r, e, l;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 3, 10, 199}, Case{11, 2, 5, 17}, Case{7, 1, 9, 100}}) {
    const TH1D* plane = lib.PlaneDedx(c.h, c.r, c.e, c.l);
    const TH1D* trans = lib.TransDedx(c.h, c.r, c.e, c.l % 20);
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(trans, nullptr);
    EXPECT_EQ(plane->GetBinContent(PeakBin(c.h, c.r, c.e, c.l)), 10) << c.h << " " << c.l;
    EXPECT_EQ(plane->GetEntries(), 10);
    EXPECT_EQ(trans->GetBinContent(PeakBin(c.h, c.r, c.e, c.l % 20 + 1000)), 4);
  }
  EXPECT_EQ(lib.PlaneDedx(qwshower::kHadron, 0, 0, 0), nullptr);
  EXPECT_EQ(lib.TransDedx(qwshower::kHadron, 0, 0, 0), nullptr);
}

TEST_F(ShowerLibraryTest, NetworksAreBuiltWithTheirLayouts)
{
  qwshower::ShowerLibrary lib;
  lib.LoadTreeWeights(1, *sDir);
  const int inputs[qwshower::kNNetworks] = {17, 16, 12, 18, 17};
  for (int n = 0; n < qwshower::kNNetworks; ++n) {
    const auto* net = lib.Network(static_cast<qwshower::ShowerNetwork>(n));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->GetLayerSizes().front(), inputs[n]) << n;
  }
}

TEST_F(ShowerLibraryTest, MissingOrBrokenReferenceData)
{
  const std::string noLib = CopyOf("nolib");
  fs::remove(noLib + "pidedxhist_fd.root");
  const std::string noHist = CopyOf("nohist");
  {
    // A proton file without one transverse histogram.
    TFile f((noHist + "protondedxhist_fd.root").c_str(), "RECREATE");
    f.Close();
  }
  const std::string shortNet = CopyOf("shortnet");
  fs::resize_file(shortNet + "weights_shower_fd_elec.txt", 40);
  const std::string noNet = CopyOf("nonet");
  fs::remove(noNet + "weights_shape_fd_elec_E.txt");

  struct Case {
    std::string dir;
    bool dedx;
    std::string named;
  };
  const Case cases[] = {
    {noLib, true, noLib + "pidedxhist_fd.root"},
    {noHist, true, "ht_0_0_0"},
    {shortNet, false, shortNet + "weights_shower_fd_elec.txt"},
    {noNet, false, noNet + "weights_shape_fd_elec_E.txt"},
    // Without the trailing separator the names are glued to the directory's.
    {sDir->substr(0, sDir->size() - 1), true, sDir->substr(0, sDir->size() - 1) + "e10kdedxhist_fd_nue_cc.root"},
  };
  for (const auto& c : cases) {
    qwshower::ShowerLibrary lib;
    testing::internal::CaptureStdout();
    const std::string what = FailureOf(
      [&] { c.dedx ? lib.LoadDedxHistograms(2, c.dir) : lib.LoadTreeWeights(2, c.dir); }, "FileNotOpen");
    testing::internal::GetCapturedStdout();
    EXPECT_NE(what.find(c.named), std::string::npos) << what;
  }
  for (const auto& dir : {noLib, noHist, shortNet, noNet}) fs::remove_all(dir);
}

TEST_F(ShowerLibraryTest, DetectorAndPathExpansion)
{
  for (int detid : {0, 4, 5}) {
    qwshower::ShowerLibrary lib;
    const std::string what = FailureOf([&] { lib.LoadTreeWeights(detid, *sDir); }, "BAD DETID");
    EXPECT_NE(what.find("ShowerLibrary.cxx:"), std::string::npos) << what;
    EXPECT_NE(what.find(" Bad detector id = " + std::to_string(detid)), std::string::npos) << what;
    FailureOf([&] { lib.LoadDedxHistograms(detid, *sDir); }, "BAD DETID");
  }
  setenv("ONYX_SHOWER_LIB_TEST", sDir->c_str(), 1);
  qwshower::ShowerLibrary lib;
  lib.LoadTreeWeights(3, "${ONYX_SHOWER_LIB_TEST}");
  EXPECT_NE(lib.Network(qwshower::kMlpShapeENoCos), nullptr);
  unsetenv("ONYX_SHOWER_LIB_TEST");
  FailureOf([&] { lib.LoadTreeWeights(3, "$ONYX_SHOWER_LIB_TEST/"); }, "Configuration");
}

}  // namespace
