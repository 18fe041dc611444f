// The summary producer's file of three recorded-data spills of planted slices (jobs/zevmaker_data.fcl):
// the beam totals from the subruns, the spill entries copied (or zero without a spill record),
// one record per non-noise non-empty slice with its collection index, the slice summary's edge
// cases, no truth, and the recorded-data file type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TH1D.h"
#include "TObjString.h"
#include "TTree.h"

namespace {

class DataFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(fFile.IsZombie()); }
  TFile fFile{std::getenv("SUMMARY_FILE")};
};

TEST_F(DataFile, TotalsFromTheSubruns) {
  const struct {
    const char* name;
    double total;
  } totals[] = {
      // Each subrun's 2.5 is rounded to float, scaled by 10^12 and rounded again.
      {"TotalPOT", 2 * double(float(double(float(2.5)) * 1e12))},
      {"TotalEvents", 3},
      {"TotalLivetime", 2.5},
  };
  for (const auto& t : totals) {
    auto* h = fFile.Get<TH1D>(t.name);
    ASSERT_NE(h, nullptr) << t.name;
    EXPECT_EQ(h->GetBinContent(1), t.total) << t.name;
  }
}

TEST_F(DataFile, SpillEntriesCopiedOrZero) {
  auto* spills = fFile.Get<TTree>("spillTree");
  ASSERT_NE(spills, nullptr);
  ASSERT_EQ(spills->GetEntries(), 3);
  UInt_t evt = 0, subrun = 0;
  Bool_t good = false;
  Double_t pot = -1, horn = -1;
  Long64_t delta = 0;
  spills->SetBranchAddress("evt", &evt);
  spills->SetBranchAddress("subrun", &subrun);
  spills->SetBranchAddress("isgoodspill", &good);
  spills->SetBranchAddress("spillpot", &pot);
  spills->SetBranchAddress("hornI", &horn);
  spills->SetBranchAddress("deltaspilltimensec", &delta);
  const struct {
    unsigned evt, subrun;
    bool good;
    double pot, horn;
    long long delta;
  } expected[] = {{1, 1, true, 3.5e12, -198.5, -68719476741LL}, {2, 1, false, 0, 0, 0}, {3, 2, true, 3.5e12, -198.5, -68719476741LL}};
  for (Long64_t i = 0; i < 3; ++i) {
    spills->GetEntry(i);
    const auto& e = expected[i];
    EXPECT_EQ(evt, e.evt);
    EXPECT_EQ(subrun, e.subrun);
    EXPECT_EQ(good, e.good) << "event " << evt;
    EXPECT_EQ(pot, e.pot) << "event " << evt;
    EXPECT_EQ(horn, e.horn) << "event " << evt;
    EXPECT_EQ(delta, e.delta) << "event " << evt;
  }
}

TEST_F(DataFile, RecordsOfTheNonEmptySlices) {
  auto* tree = fFile.Get<TTree>("recTree");
  ASSERT_NE(tree, nullptr);
  zev::StandardRecord* rec = nullptr;
  ASSERT_EQ(tree->SetBranchAddress("rec", &rec), 0);
  ASSERT_EQ(tree->GetEntries(), 6);  // slices 0 and 2 of each spill
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    ASSERT_GT(tree->GetEntry(i), 0);
    const zev::SRHeader& h = rec->hdr;
    EXPECT_EQ(h.evt, unsigned(i / 2 + 1));
    EXPECT_EQ(h.subevt, i % 2 == 0 ? 0 : 2) << "the empty slice 1 keeps its place";
    EXPECT_FALSE(h.ismc);
    EXPECT_EQ(h.hour, 16 + 1);  // 1400000001 s is 16:53 UTC; hours run 1 to 24
    EXPECT_EQ(rec->slc.nnonnoise, 2u) << "the empty slice is not counted";
    EXPECT_EQ(rec->spill.isgoodspill, h.evt != 2);
    EXPECT_EQ(rec->spill.spillpot, h.evt != 2 ? 3.5e12f : 0.f);
    if (h.subevt == 0) {
      EXPECT_EQ(rec->slc.nhit, 7u);
      EXPECT_EQ(rec->slc.ncontplanes, 4u);  // planes 2-4 and 8-11
      EXPECT_EQ(rec->slc.firstplane, 2u);
      EXPECT_EQ(rec->slc.lastplane, 11u);
      EXPECT_GT(rec->slc.ncellsfromedge, 0u);
    } else {
      EXPECT_EQ(rec->slc.nhit, 2u);
      EXPECT_EQ(rec->slc.ncontplanes, 0u);  // planes 5 and 7
      EXPECT_EQ(rec->slc.ncellsfromedge, 0u);  // first and last cell
      EXPECT_EQ(rec->slc.firstcell, 0u);
      EXPECT_EQ(rec->slc.lastcell, 63u);
    }
    // Recorded data: the truth branch keeps its reset values.
    EXPECT_TRUE(rec->mc.nu.empty());
    EXPECT_TRUE(rec->mc.cosmic.empty());
    EXPECT_EQ(rec->mc.faveidxenergy, -5);
    EXPECT_EQ(rec->mc.global.nnu, 0u);
  }
}

TEST_F(DataFile, RecordedDataFileType) {
  TDirectory* dir = fFile.GetDirectory("metadata");
  ASSERT_NE(dir, nullptr);
  auto value = [&](const char* key) {
    const std::unique_ptr<TObjString> s(dir->Get<TObjString>(key));  // the reader owns what it reads
    return s ? std::string(s->GetString().Data()) : std::string("<absent>");
  };
  EXPECT_EQ(value("file_type"), "importedDetector");
  EXPECT_EQ(value("data_tier"), "summary");
  EXPECT_EQ(value("onyx.special"), "restrictedbox");
}

}  // namespace
