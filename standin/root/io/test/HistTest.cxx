// Histograms, graphs and matrices through files: contents, statistics, Σw², labels and
// ownership survive a round trip, and ROOT's own histograms read with JSROOT's values.
#include <gtest/gtest.h>

#include <filesystem>

#include "RootIO/Codec.h"
#include "RootIO/Error.h"
#include "TBufferFile.h"
#include "TFile.h"
#include "TGraphErrors.h"
#include "TH1.h"
#include "TH2.h"
#include "TH3.h"
#include "TMatrixD.h"
#include "TProfile.h"
#include "TROOT.h"

namespace fs = std::filesystem;

#include "root/io/test/RootFixtures.h"

namespace {

std::string FixtureDir() { return roottest::RootFixtureDir(); }

std::string TempPath(const char* name) {
  return (fs::temp_directory_path() / (std::string("root_hist_io_test_") + std::to_string(::getpid()) + name)).string();
}

TEST(HistIOTest, HistogramsGraphsAndMatricesRoundTrip) {
  const std::string path = TempPath("h.root");
  {
    TFile f(path.c_str(), "RECREATE");
    auto* h1 = new TH1F("h1", "one;x;entries", 10, 0, 10);
    h1->Fill(-1);
    h1->Fill(3.5, 2.0);
    h1->Fill(11);
    h1->GetXaxis()->SetBinLabel(4, "four");
    auto* h2 = new TH2D("h2", "two", 4, 0, 4, 3, 0, 3);
    h2->Fill(1.5, 2.5, 0.5);
    auto* h3 = new TH3F("noise_h3", "three", 2, 0, 2, 2, 0, 2, 2, 0, 2);
    h3->Fill(0.5, 1.5, 1.5);
    auto* prof = new TProfile("prof", "profile", 5, 0, 5);
    prof->Fill(1.5, 4.0);
    prof->Fill(1.5, 6.0);
    f.mkdir("noise")->cd();
    h3->SetDirectory(gDirectory);
    f.cd();
    TGraphErrors g(3);
    g.SetName("e");
    for (int i = 0; i < 3; ++i) {
      g.SetPoint(i, i, 10.0 * i);
      g.SetPointError(i, 0.1, 0.2 * i);
    }
    g.Write();
    TMatrixD m(7, 7);
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j) m(i, j) = i * 7 + j;
    m.Write("mat_0");
    f.Write();
  }
  TFile f(path.c_str());
  auto* h1 = f.Get<TH1F>("h1");
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(h1->GetEntries(), 3);
  EXPECT_EQ(h1->GetBinContent(0), 1);
  EXPECT_EQ(h1->GetBinContent(4), 2);
  EXPECT_EQ(h1->GetBinContent(11), 1);
  EXPECT_DOUBLE_EQ(h1->GetBinError(4), 2.0);
  EXPECT_STREQ(h1->GetXaxis()->GetBinLabel(4), "four");
  EXPECT_STREQ(h1->GetXaxis()->GetTitle(), "x");
  EXPECT_EQ(h1->GetDirectory(), &f);
  EXPECT_DOUBLE_EQ(h1->GetMean(), 3.5);
  auto* h2 = f.Get<TH2D>("h2");
  ASSERT_NE(h2, nullptr);
  EXPECT_EQ(h2->GetBinContent(2, 3), 0.5);
  auto* h3 = f.Get<TH3>("noise/noise_h3");
  ASSERT_NE(h3, nullptr);
  EXPECT_EQ(h3->GetBinContent(1, 2, 2), 1);
  auto* prof = f.Get<TProfile>("prof");
  ASSERT_NE(prof, nullptr);
  EXPECT_DOUBLE_EQ(prof->GetBinContent(2), 5.0);
  auto* g = f.Get<TGraphErrors>("e");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->GetN(), 3);
  EXPECT_EQ(g->GetY()[2], 20.0);
  EXPECT_DOUBLE_EQ(g->GetEY()[2], 0.4);
  delete g;  // graphs belong to the caller
  auto* m = f.Get<TMatrixD>("mat_0");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ((*m)(6, 5), 47);
  delete m;
  EXPECT_EQ(f.Get("mat_1"), nullptr);
  // A detached copy survives Close; attached ones are deleted with the file.
  h1->SetDirectory(nullptr);
  // With AddDirectory(kFALSE) histograms read are the caller's from the start.
  TH1::AddDirectory(kFALSE);
  auto* free = f.Get<TH2D>("h2;1");
  TH1::AddDirectory(kTRUE);
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->GetDirectory(), nullptr);
  f.Close();
  EXPECT_EQ(h1->GetBinContent(4), 2);
  EXPECT_EQ(free->GetBinContent(2, 3), 0.5);
  delete h1;
  delete free;
}

// Axis bin counts from a damaged record: counts whose product overflows 64 bits are never
// multiplied out of range (the sanitizer build reports it); the histogram keeps the cell count
// it recorded, which bounds every bin access. Negative counts are refused.
TEST(HistIOTest, DamagedAxisBinCountsAreRefused) {
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec("TH3D");
  ASSERT_NE(codec, nullptr);
  TH3D h("h3", "", 3, -1234.5, 6789.25, 5, -2345.5, 7891.25, 7, -3456.5, 8912.25);
  h.SetDirectory(nullptr);
  TBufferFile out(0);
  codec->fWrite(out, &h);
  const std::string bytes(out.Buffer(), out.Buffer() + out.Length());
  // Each axis's fNbins is followed by its range: find it by the distinct ranges.
  auto nbinsAt = [&](double lo, double hi) {
    TBufferFile pattern(0);
    pattern.Write<Double_t>(lo);
    pattern.Write<Double_t>(hi);
    const size_t at = bytes.find(std::string(pattern.Buffer(), pattern.Buffer() + pattern.Length()));
    EXPECT_NE(at, std::string::npos);
    return at - 4;
  };
  const size_t axes[3] = {nbinsAt(-1234.5, 6789.25), nbinsAt(-2345.5, 7891.25), nbinsAt(-3456.5, 8912.25)};
  struct Case {
    const char* fName;
    Int_t fNbins[3];
    const char* fError;  // nullptr: read
  };
  const Case cases[] = {
      {"product beyond 64 bits", {2147483000, 2147483000, 2147483000}, nullptr},
      {"negative counts", {-5, -5, 3}, "bad binning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    std::string damaged = bytes;
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 4; ++i) damaged[axes[k] + size_t(i)] = char((uint32_t(c.fNbins[k]) >> (24 - 8 * i)) & 0xff);
    }
    void* obj = codec->fNew();
    TBufferFile in(damaged.data(), damaged.size(), 0, "h3");
    try {
      codec->fRead(in, obj);
      EXPECT_EQ(c.fError, nullptr) << "damaged axes accepted";
      EXPECT_EQ(static_cast<TH3D*>(obj)->GetNcells(), 5 * 7 * 9);
    } catch (const ROOT::IO::FormatError& e) {
      ASSERT_NE(c.fError, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.fError), std::string::npos) << e.what();
    }
    codec->fDelete(obj);
  }
}

// Values as JSROOT reads them from histograms.root (written by ROOT).
TEST(HistIOTest, ReadsRootsHistograms) {
  SKIP_WITHOUT_ROOT_FIXTURES();
  TFile f((FixtureDir() + "/histograms.root").c_str());
  struct Case {
    const char* fName;
    double fEntries, fSumwx;
    std::vector<double> fBins;
  };
  const Case cases[] = {
      {"one", 10000, 81.87497264376279, {0, 68, 285, 755, 1580, 2296, 2286, 1570, 795, 289, 76, 0}},
      {"two", 10000, -169.7307992254191, {0, 0, 0, 1, 239, 4815, 4734, 210, 1, 0, 0, 0}},
      {"three", 5, -2.050338682085672, {0, 0, 0, 1, 2, 1, 0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto* h = f.Get<TH1F>(c.fName);
    ASSERT_NE(h, nullptr) << c.fName;
    EXPECT_EQ(h->GetEntries(), c.fEntries) << c.fName;
    Double_t stats[4];
    h->GetStats(stats);
    EXPECT_DOUBLE_EQ(stats[2], c.fSumwx) << c.fName;
    for (size_t i = 0; i < c.fBins.size(); ++i) EXPECT_EQ(h->GetBinContent(Int_t(i)), c.fBins[i]) << c.fName << " " << i;
  }
}

}  // namespace
