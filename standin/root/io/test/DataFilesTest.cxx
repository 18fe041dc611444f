// The ROOT-format data files the loaders read, made the way the generator tools make them and
// loaded the way the loaders load them: a dE/dx library of 9,680 histograms kept after its file
// is closed and deleted, the 8,380,000-entry pulse-shape table, a decision-tree file with only
// its first matrix, noise histograms in a subdirectory and correction graphs. Ownership is
// ROOT's: what a loader detaches outlives the file, what stays attached is freed by Close (run
// under AddressSanitizer, a missing detach or a double free shows up).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TGraph.h"
#include "TH1D.h"
#include "TH3D.h"
#include "TMatrixD.h"
#include "TTree.h"

namespace fs = std::filesystem;

namespace {

std::string TempPath(const std::string& name) {
  return (fs::temp_directory_path() / ("root_data_files_" + std::to_string(::getpid()) + "_" + name)).string();
}

/// The library's histogram names: "ht_r_e_l" (r 0-3, e 0-10, l 0-199) then "httrans_r_e_t" (t 0-19).
std::vector<std::string> LibraryNames() {
  std::vector<std::string> names;
  for (int r = 0; r < 4; ++r)
    for (int e = 0; e <= 10; ++e) {
      for (int l = 0; l < 200; ++l) names.push_back(Form("ht_%d_%d_%d", r, e, l));
      for (int t = 0; t < 20; ++t) names.push_back(Form("httrans_%d_%d_%d", r, e, t));
    }
  return names;
}

TEST(DataFilesTest, LibraryHistogramsDetachedBeforeCloseOutliveTheirFile) {
  const std::string path = TempPath("dedx_lib.root");
  const std::vector<std::string> names = LibraryNames();
  ASSERT_EQ(names.size(), 9680u);
  {
    TFile f(path.c_str(), "RECREATE", "", 1);
    for (size_t i = 0; i < names.size(); ++i) {
      auto* h = new TH1D(names[i].c_str(), "", 20, 0., 10.);  // attached to the file, written by Write
      h->Fill(2.25, double(i % 13 + 1));
      h->Fill(7.75);
      h->SetEntries(double(100 + i));  // the stored entry count is what the loaders read
    }
    f.Write();
  }

  // As the library loader does: each histogram detached, then Close("") and delete.
  std::vector<TH1D*> kept;
  {
    auto* f = new TFile(path.c_str());
    ASSERT_FALSE(f->IsZombie());
    for (const std::string& n : names) {
      auto* h = f->Get<TH1D>(n.c_str());
      ASSERT_NE(h, nullptr) << n;
      h->SetDirectory(nullptr);
      kept.push_back(h);
    }
    f->Close("");
    delete f;
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(kept[i]->GetEntries(), double(100 + i)) << names[i];
    ASSERT_EQ(kept[i]->GetNbinsX(), 20);
    ASSERT_DOUBLE_EQ(kept[i]->Interpolate(2.5), double(i % 13 + 1) / 2) << names[i];  // halfway to an empty bin
    delete kept[i];
  }

  // Left attached, they belong to the file: Close frees them (a leak or double free otherwise).
  TFile f(path.c_str());
  for (size_t i = 0; i < names.size(); i += 97) ASSERT_NE(f.Get<TH1D>(names[i].c_str()), nullptr);
  f.Close();
  fs::remove(path);
}

TEST(DataFilesTest, ShapeLookupTableHoldsExactlyItsEntriesInOrder) {
  constexpr Long64_t kEntries = 8380000;
  const std::string path = TempPath("shape_lookup.root");
  const auto offsetOf = [](Long64_t i) { return UChar_t(i * 7 % 251); };
  const auto goodOf = [](Long64_t i) { return i % 3 != 0; };
  {
    TFile f(path.c_str(), "RECREATE", "", 1);
    auto* t = new TTree("shape_lookup", "");
    UChar_t offset = 0;
    Bool_t good = false;
    t->Branch("offset", &offset);
    t->Branch("good", &good);
    for (Long64_t i = 0; i < kEntries; ++i) {
      offset = offsetOf(i);
      good = goodOf(i);
      t->Fill();
    }
    t->Write();
  }
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("shape_lookup");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetEntries(), kEntries);
  UChar_t offset = 0;
  Bool_t good = false;
  ASSERT_EQ(t->SetBranchAddress("offset", &offset), 0);
  ASSERT_EQ(t->SetBranchAddress("good", &good), 0);
  Long64_t wrong = 0;
  for (Long64_t i = 0; i < kEntries; ++i) {
    t->GetEntry(i);
    wrong += offset != offsetOf(i) || good != goodOf(i);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(t->GetEntry(kEntries), 0);  // past the end: nothing read, buffers kept
  EXPECT_EQ(offset, offsetOf(kEntries - 1));
  f.Close();
  fs::remove(path);
}

TEST(DataFilesTest, DecisionTreeFileWithOnlyItsFirstMatrix) {
  const std::string path = TempPath("dectree.root");
  {
    TFile f(path.c_str(), "RECREATE", "", 1);
    for (const char* name : {"tree", "tree2"}) {
      auto* t = new TTree(name, "");
      Int_t node = 0, left = 0, right = 0, var = 0;
      Double_t cut = 0, purity = 0, weight = 0;
      t->Branch("node", &node);
      t->Branch("left", &left);
      t->Branch("right", &right);
      t->Branch("var", &var);
      t->Branch("cut", &cut);
      t->Branch("purity", &purity);
      t->Branch("weight", &weight);
      for (int i = 0; i < 7; ++i) {
        node = i;
        left = 2 * i + 1;
        right = 2 * i + 2;
        var = i % 3;
        cut = 0.5 * i;
        purity = 1.0 / (i + 1);
        weight = -i;
        t->Fill();
      }
      t->Write();
    }
    TMatrixD m(7, 7);
    for (int i = 0; i < 7; ++i) m(i, i) = i + 1;
    m.Write("mat_0");
  }
  TFile f(path.c_str());
  ASSERT_FALSE(f.IsZombie());
  for (const char* name : {"tree", "tree2"}) {
    auto* t = f.Get<TTree>(name);
    ASSERT_NE(t, nullptr) << name;
    ASSERT_EQ(t->GetEntries(), 7);
    Double_t cut = 0;
    ASSERT_EQ(t->SetBranchAddress("cut", &cut), 0);
    ASSERT_GT(t->GetEntry(6), 0);
    EXPECT_EQ(cut, 3.0);
  }
  std::unique_ptr<TMatrixD> m0(f.Get<TMatrixD>("mat_0"));
  ASSERT_NE(m0, nullptr);
  EXPECT_EQ((*m0)(6, 6), 7);
  // The loader takes a missing matrix as the identity: null, and not a word on stderr.
  testing::internal::CaptureStderr();
  TObject* m1 = f.Get("mat_1");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(m1, nullptr);
  EXPECT_EQ(said, "");
  f.Close();
  fs::remove(path);
}

TEST(DataFilesTest, NoiseHistogramAndCorrectionGraphs) {
  const std::string path = TempPath("noise.root");
  {
    TFile f(path.c_str(), "RECREATE", "", 1);
    f.mkdir("noise")->cd();
    auto* h3 = new TH3D("h3_adc0adc1adc2", "", 4, 0, 4, 4, 0, 4, 4, 0, 4);
    for (int i = 0; i < 4; ++i) h3->Fill(i + 0.5, 1.5, 3.5, i + 1.0);
    f.cd();
    auto* gains = new TH1D("gains", "", 10, 0, 100);
    gains->Fill(55);
    const char* species[] = {"e", "mu", "p", "pi"};
    for (int s = 0; s < 4; ++s) {
      TGraph g(5);
      g.SetName(species[s]);
      for (int p = 0; p < 5; ++p) g.SetPoint(p, 10.0 - p, s * 10 + p);  // stored in descending x
      g.Write();
    }
    f.Write();
  }

  TFile f(path.c_str());
  ASSERT_FALSE(f.IsZombie());
  auto* noise = f.Get<TH3D>("noise/h3_adc0adc1adc2");
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(noise->Integral(), 10);
  auto* copy = static_cast<TH3D*>(noise->Clone("noise_copy"));
  copy->SetDirectory(nullptr);  // the generator's copy detached from the file
  auto* gains = f.Get<TH1D>("gains");
  ASSERT_NE(gains, nullptr);
  // The graphs are read once and walked in stored order while the file stays open.
  const char* species[] = {"e", "mu", "p", "pi"};
  for (int s = 0; s < 4; ++s) {
    std::unique_ptr<TGraph> g(f.Get<TGraph>(species[s]));
    ASSERT_NE(g, nullptr) << species[s];
    ASSERT_EQ(g->GetN(), 5);
    for (int p = 0; p < 5; ++p) {
      EXPECT_EQ(g->GetX()[p], 10.0 - p) << species[s];
      EXPECT_EQ(g->GetY()[p], s * 10 + p) << species[s];
    }
  }
  f.Close();
  EXPECT_EQ(copy->Integral(), 10);
  EXPECT_EQ(copy->GetBinContent(4, 2, 4), 4);
  delete copy;
  fs::remove(path);
}

TEST(DataFilesTest, MissingFileIsAZombieAndMissingNamesAreNull) {
  testing::internal::CaptureStderr();
  TFile missing(TempPath("no_such_library.root").c_str());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(missing.IsZombie());
  EXPECT_NE(said.find("does not exist"), std::string::npos) << said;
  EXPECT_EQ(missing.Get("ht_0_0_0"), nullptr);
}

}  // namespace
