// Trees written by ROOT in forms our writer does not produce: baskets kept inside the tree
// record, and zstd and lz4 compression. Expected values are those JSROOT reads from the same files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TFile.h"
#include "TTree.h"
#include "root/io/test/RootFixtures.h"

namespace {

std::string Fixture(const char* name) { return roottest::RootFixtureDir() + "/" + name; }

// The tree's only basket per branch sits in the tree record (fBasketSeek 0): every entry must
// still read, with its own value, not as a silent zero.
TEST(RootWrittenTreeTest, BasketsKeptInTheTreeRecordRead) {
  SKIP_WITHOUT_ROOT_FIXTURES();
  TFile f(Fixture("tree-record-baskets.root").c_str());
  auto* t = f.Get<TTree>("nllscan");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetEntries(), 61);
  Double_t mH = -1, nll = 0;
  Int_t status = -1;
  ASSERT_EQ(t->SetBranchAddress("mH", &mH), 0);
  ASSERT_EQ(t->SetBranchAddress("nll", &nll), 0);
  ASSERT_EQ(t->SetBranchAddress("status", &status), 0);
  double sumMH = 0, sumNll = 0;
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    ASSERT_GT(t->GetEntry(i), 0) << "entry " << i;
    if (i == 0) {
      EXPECT_EQ(mH, 124);
      EXPECT_DOUBLE_EQ(nll, -882339.6666010614);
    }
    EXPECT_EQ(status, 0);
    sumMH += mH;
    sumNll += nll;
  }
  EXPECT_EQ(sumMH, 7625);
  EXPECT_NEAR(sumNll, -53823057.70294504, 1e-6);
}

// The same tree compressed with zstd and with lz4 (the latter checksummed): leaf-list scalars
// and counted arrays over several baskets, the last of them in the tree record.
TEST(RootWrittenTreeTest, ZstdAndLz4CompressedTreesRead) {
  SKIP_WITHOUT_ROOT_FIXTURES();
  for (const char* name : {"HZZ-zstd.root", "HZZ-lz4.root"}) {
    SCOPED_TRACE(name);
    TFile f(Fixture(name).c_str());
    auto* t = f.Get<TTree>("events");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetEntries(), 2421);
    Int_t nJet = 0, nMuon = 0;
    Float_t jetPx[64] = {}, muonE[64] = {}, metPx = 0;
    ASSERT_EQ(t->SetBranchAddress("NJet", &nJet), 0);
    ASSERT_EQ(t->SetBranchAddress("Jet_Px", jetPx), 0);
    ASSERT_EQ(t->SetBranchAddress("NMuon", &nMuon), 0);
    ASSERT_EQ(t->SetBranchAddress("Muon_E", muonE), 0);
    ASSERT_EQ(t->SetBranchAddress("MET_px", &metPx), 0);
    long sumNJet = 0, sumNMuon = 0;
    double sumJetPx = 0, sumMuonE = 0, sumMetPx = 0;
    for (Long64_t i = 0; i < t->GetEntries(); ++i) {
      ASSERT_GT(t->GetEntry(i), 0) << "entry " << i;
      ASSERT_LE(nJet, 64);
      ASSERT_LE(nMuon, 64);
      if (i == 0) {
        EXPECT_EQ(nMuon, 2);
        EXPECT_EQ(muonE[0], 54.77949905395508f);
        EXPECT_EQ(muonE[1], 39.401695251464844f);
        EXPECT_EQ(metPx, 5.912771224975586f);
      }
      if (i == 2420) {
        EXPECT_EQ(nMuon, 1);
        EXPECT_EQ(muonE[0], 69.55621337890625f);
        EXPECT_EQ(metPx, 19.713748931884766f);
      }
      sumNJet += nJet;
      sumNMuon += nMuon;
      for (int k = 0; k < nJet; ++k) sumJetPx += jetPx[k];
      for (int k = 0; k < nMuon; ++k) sumMuonE += muonE[k];
      sumMetPx += metPx;
    }
    EXPECT_EQ(sumNJet, 2773);
    EXPECT_EQ(sumNMuon, 3825);
    EXPECT_NEAR(sumJetPx, 3434.9179122354835, 1e-6);
    EXPECT_NEAR(sumMuonE, 382567.08898067474, 1e-6);
    EXPECT_NEAR(sumMetPx, 577.7299035903998, 1e-9);
  }
}

}  // namespace
