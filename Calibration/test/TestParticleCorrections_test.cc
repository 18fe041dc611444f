// The particle correction check: the curve lookup's rule, the per-type slice histograms on fixture
// single particles (a muon fills "mu", a neutron or an antiproton only "cell", a noise slice
// nothing, noise hits inside a slice no cell ratio), missing curves, and the curve tool's file made
// from a deposit study job and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Calibration/PCorrCurves.h"
#include "TFile.h"
#include "TGraph.h"
#include "TH1.h"
#include "art/Testing/TestJob.h"

namespace {

TEST(PCorrCurves, FirstPointAboveTheThreshold)
{
  struct Case {
    const char* what;
    std::vector<double> x, y;
    double thresh, corr;
  } cases[] = {
    {"no point above", {0.5, 1.0}, {50, 80}, 1.0, 1},
    {"stored order decides", {5, 2}, {50, 80}, 1.0, 2},
    {"the first above, not the nearest", {0.5, 3, 1.5}, {90, 50, 25}, 1.0, 2},
    {"an empty curve", {}, {}, 0, 1},
  };
  for (const Case& c : cases) {
    const TGraph g(int(c.x.size()), c.x.data(), c.y.data());
    EXPECT_DOUBLE_EQ(calib::corr(&g, c.thresh), c.corr) << c.what;
  }
}

/// Writes curves with the given names, each of points (x, y).
void WriteCurves(const std::string& path, const std::vector<std::string>& names, std::vector<double> x,
                 std::vector<double> y)
{
  std::unique_ptr<TFile> f(TFile::Open(path.c_str(), "RECREATE"));
  for (const std::string& n : names) {
    TGraph g(int(x.size()), x.data(), y.data());
    g.SetName(n.c_str());
    g.Write(n.c_str());
  }
  f->Close();
}

const char* kServices = R"(#include "Geometry/geometry.fcl"
#include "SimFixtures/simfixtures.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny BackTracker: {}
  Calibrator: { UseTables: false GeVPerPECorr: 0.0005 GeVToCalorimetricScale: 1 }
  TFileService: { fileName: "hist.root" } }
)";

/// One job of fixture events of single particles of `pdg` through the chain and `analyzer`.
void RunChain(int pdg, const std::string& analyzer, int events = 1, int noiseHits = 0, const std::string& extra = "")
{
  art::test::TestJob job(std::string(kServices) + R"(
source: { module_type: EmptyEvent maxEvents: )" + std::to_string(events) + R"( }
physics: {
  producers: { @table::simfix_chain rebuild: { module_type: BackTrackerRebuild } }
  analyzers: { pcorr: { )" + analyzer + R"( } }
  p: [generator, geantgen, photrans, calhit, slicer, rebuild] e: [pcorr] trigger_paths: [p] end_paths: [e]
}
physics.producers.generator: { module_type: StraightGen Mode: "single" PDG: )" +
                         std::to_string(pdg) + R"( Start: [0, 0, 5] Direction: [0.1, 0.2, 1] Length: [60, 60]
                                KineticEnergy: [1, 1] }
physics.producers.calhit.NoiseHits: )" + std::to_string(noiseHits) + "\n" + extra);
  job.run();
}

class TestParticleCorrectionsTest : public testing::Test {
protected:
  void SetUp() override
  {
    fOld = std::filesystem::current_path();
    fDir = std::filesystem::path(testing::TempDir()) / "pcorr_check";
    std::filesystem::create_directories(fDir);
    std::filesystem::current_path(fDir);
    std::remove("pcorr_curves.root");
  }
  void TearDown() override { std::filesystem::current_path(fOld); }
  TH1* Hist(TFile& f, const char* name)
  {
    auto* h = dynamic_cast<TH1*>(f.Get((std::string("pcorr/") + name).c_str()));
    if (!h) ADD_FAILURE() << name;
    return h;
  }
  std::filesystem::path fOld, fDir;
};

TEST_F(TestParticleCorrectionsTest, SlicesByLeadingParticle)
{
  // Every curve point at or below any threshold: the correction is 1.
  WriteCurves("pcorr_curves.root", {"e", "mu", "p", "pi"}, {-1, -0.5}, {50, 60});
  struct Case {
    int pdg;
    const char* filled;  // the type histogram filled, or none
  } cases[] = {{13, "mu"}, {2112, nullptr}, {-2212, nullptr}, {2212, "prot"}, {211, "pi"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdg);
    RunChain(c.pdg, "module_type: TestParticleCorrections", 1, 3);
    std::unique_ptr<TFile> f(TFile::Open("hist.root"));
    ASSERT_TRUE(f);
    TH1* cell = Hist(*f, "cell");
    ASSERT_TRUE(cell);
    EXPECT_GT(cell->GetEntries(), 5);  // the particle's hits; the noise slice's 3 are not looked at
    for (const char* type : {"e", "mu", "prot", "pi"}) {
      TH1* h = Hist(*f, type);
      TH1* pre = Hist(*f, (std::string(type) + "_pre").c_str());
      ASSERT_TRUE(h && pre);
      const bool filled = c.filled && std::string(c.filled) == type;
      EXPECT_EQ(h->GetEntries(), filled ? 1 : 0) << type;
      EXPECT_EQ(pre->GetEntries(), filled ? 1 : 0) << type;
      if (filled) EXPECT_NEAR(h->GetMean(), pre->GetMean() * 1.3061014859960283, 0.011) << type;
    }
  }
}

TEST_F(TestParticleCorrectionsTest, NoiseHitsInsideAPhysicsSlice)
{
  // One slice of all hits: the 3 noise hits have no true deposit; they stay out of "cell" (no
  // reco / 0), which gets the muon's hits as when the noise has a slice of its own.
  WriteCurves("pcorr_curves.root", {"e", "mu", "p", "pi"}, {-1, -0.5}, {50, 60});
  RunChain(13, "module_type: TestParticleCorrections", 1, 3);
  double muonHits = 0;
  {
    std::unique_ptr<TFile> f(TFile::Open("hist.root"));
    ASSERT_TRUE(f);
    muonHits = Hist(*f, "cell")->GetEntries();
  }
  RunChain(13, "module_type: TestParticleCorrections", 1, 3, "physics.producers.slicer.OneSlice: true\n");
  std::unique_ptr<TFile> f(TFile::Open("hist.root"));
  ASSERT_TRUE(f);
  TH1* cell = Hist(*f, "cell");
  ASSERT_TRUE(cell);
  EXPECT_GT(muonHits, 5);
  EXPECT_EQ(cell->GetEntries(), muonHits);
  EXPECT_EQ(cell->GetBinContent(0) + cell->GetBinContent(cell->GetNbinsX() + 1), 0) << "an inf or NaN ratio";
  EXPECT_EQ(Hist(*f, "mu")->GetEntries(), 1);
}

TEST_F(TestParticleCorrectionsTest, MissingFileOrCurve)
{
  struct Case {
    std::vector<std::string> curves;  // empty: no file
    const char* named;
  } cases[] = {{{}, "\"pcorr_curves.root\""}, {{"e", "mu", "pi"}, "no curve \"p\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::remove("pcorr_curves.root");
    if (!c.curves.empty()) WriteCurves("pcorr_curves.root", c.curves, {1, 2}, {50, 60});
    try {
      RunChain(13, "module_type: TestParticleCorrections");
      ADD_FAILURE() << "no exception";
    }
    catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("FileNotOpen"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
}

TEST_F(TestParticleCorrectionsTest, CurvesFromADepositStudy)
{
  // A deposit study of fixture muons (one deposit list per event), its curves, then the check.
  RunChain(13, "module_type: ParticleCorrections", 3);
  std::filesystem::rename("hist.root", "deposits.root");
  const std::string cmd = std::string(PCORR_CURVES_MAKER) + " deposits.root --dir pcorr --out pcorr_curves.root";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  {
    std::unique_ptr<TFile> f(TFile::Open("pcorr_curves.root"));
    ASSERT_TRUE(f);
    for (const char* name : {"e", "mu", "p", "pi"}) {
      std::unique_ptr<TGraph> owned(dynamic_cast<TGraph*>(f->Get(name)));  // a graph read is the reader's
      TGraph* g = owned.get();
      ASSERT_TRUE(g) << name;
      ASSERT_EQ(g->GetN(), 41);
      for (int i = 1; i < g->GetN(); ++i) {
        EXPECT_GT(g->GetX()[i], g->GetX()[i - 1]);
        EXPECT_LE(g->GetY()[i], g->GetY()[i - 1] + 1e-9) << name;  // less energy above a higher threshold
      }
      EXPECT_DOUBLE_EQ(g->GetY()[0], 100) << name;
    }
    std::unique_ptr<TGraph> mu(dynamic_cast<TGraph*>(f->Get("mu")));
    ASSERT_TRUE(mu);
    EXPECT_LT(mu->GetY()[40], 100);  // fixture muon cells hold a few MeV: some lie below 20 MeV
  }
  RunChain(13, "module_type: TestParticleCorrections");
  std::unique_ptr<TFile> f(TFile::Open("hist.root"));
  ASSERT_TRUE(f);
  EXPECT_EQ(Hist(*f, "mu")->GetEntries(), 1);
  // A bad curve-tool input names the file.
  EXPECT_NE(std::system((std::string(PCORR_CURVES_MAKER) + " no-such-file.root 2>/dev/null").c_str()), 0);
}

}  // namespace
