// Reads the fixture job's summary file: keys and cycles, totals, one spill entry per event, one
// record per non-noise slice with its header and slice fields, the env strings with secrets
// removed and the sorted metadata with the restricted-box mark.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TH1D.h"
#include "TKey.h"
#include "TObjString.h"
#include "TTree.h"

namespace {

/// Truth options of the job that wrote the file: "" (generator records, no full truth),
/// "fulltruth" (both), "nogenerator" (full truth only) or "cosmic" (cosmic-ray primaries, full
/// truth and generator records).
std::string TruthOptions() {
  const char* t = std::getenv("TRUTH_OPTIONS");
  return t ? t : "";
}

const char* SummaryFilePath() {
  const char* f = std::getenv("SUMMARY_FILE");
  return f ? f : "fixture_summary.root";
}

std::map<std::string, std::string> Strings(TFile& f, const char* dirName) {
  std::map<std::string, std::string> out;
  TDirectory* dir = f.GetDirectory(dirName);
  if (!dir) return out;
  for (TObject* o : *dir->GetListOfKeys()) {
    auto* s = dir->Get<TObjString>(o->GetName());
    out[o->GetName()] = s ? s->GetString().Data() : "<not a string>";
    delete s;
  }
  return out;
}

class SummaryFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(fFile.IsZombie()) << SummaryFilePath(); }
  TFile fFile{SummaryFilePath()};
};

TEST_F(SummaryFile, KeysTotalsAndOneSpillEntryPerEvent) {
  std::multiset<std::pair<std::string, int>> keys;
  for (TObject* o : *fFile.GetListOfKeys()) keys.emplace(o->GetName(), static_cast<TKey*>(o)->GetCycle());
  const std::multiset<std::pair<std::string, int>> expected = {
      {"TotalPOT", 1},  {"TotalPOT", 2},  {"TotalEvents", 1}, {"TotalEvents", 2}, {"TotalLivetime", 1},
      {"TotalLivetime", 2}, {"recTree", 1}, {"spillTree", 1}, {"env", 1},       {"metadata", 1}};
  EXPECT_EQ(keys, expected);
  auto* events = fFile.Get<TH1D>("TotalEvents");
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->GetBinContent(1), 3);
  EXPECT_EQ(events->GetEntries(), 1);

  auto* spills = fFile.Get<TTree>("spillTree");
  ASSERT_NE(spills, nullptr);
  ASSERT_EQ(spills->GetEntries(), 3);
  UInt_t evt = 0;
  Bool_t good = false;
  Double_t pot = -1;
  spills->SetBranchAddress("evt", &evt);
  spills->SetBranchAddress("isgoodspill", &good);
  spills->SetBranchAddress("spillpot", &pot);
  for (Long64_t i = 0; i < 3; ++i) {
    spills->GetEntry(i);
    EXPECT_EQ(evt, UInt_t(i + 1));
    EXPECT_TRUE(good);  // simulated: good and zeros
    EXPECT_EQ(pot, 0);
  }
}

TEST_F(SummaryFile, OneRecordPerNonNoiseSliceWithHeaderAndSliceFields) {
  auto* tree = fFile.Get<TTree>("recTree");
  ASSERT_NE(tree, nullptr);
  ASSERT_GT(tree->GetEntries(), 0);
  zev::StandardRecord* rec = nullptr;
  ASSERT_EQ(tree->SetBranchAddress("rec", &rec), 0);
  std::map<unsigned, unsigned> perEvent;
  unsigned withNeutrino = 0, withCosmic = 0;
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    ASSERT_GT(tree->GetEntry(i), 0);
    ASSERT_NE(rec, nullptr);
    const auto& h = rec->hdr;
    EXPECT_EQ(h.run, 1u);
    EXPECT_TRUE(h.ismc);
    EXPECT_FALSE(h.blind);
    ++perEvent[h.evt];
    const auto& s = rec->slc;
    EXPECT_GT(s.nhit, 0u);
    EXPECT_LE(s.ncalhit, s.nhit);
    EXPECT_LE(s.nmiphit, s.ncalhit);
    EXPECT_LE(s.firstplane, s.lastplane);
    EXPECT_LE(s.firstcell, s.lastcell);
    EXPECT_LE(s.ncontplanes, s.lastplane - s.firstplane + 1);
    EXPECT_LE(s.starttime, s.meantime);
    EXPECT_LE(s.meantime, s.endtime);
    EXPECT_EQ(h.subevtstarttime, s.starttime);
    EXPECT_LE(s.boxmin.Z(), s.meanpos.Z());
    EXPECT_LE(s.meanpos.Z(), s.boxmax.Z());
    // Truth: the favourite interaction of each slice, its primaries and the counters.
    const auto& mc = rec->mc;
    EXPECT_EQ(mc.nnu, short(mc.nu.size()));
    EXPECT_EQ(mc.ncosmic, short(mc.cosmic.size()));
    EXPECT_LE(mc.nu.size() + mc.cosmic.size(), 1u);
    const bool full = !TruthOptions().empty(), generator = TruthOptions() != "nogenerator";
    EXPECT_EQ(mc.nallnus, full ? short(mc.allnus.size()) : 0);
    EXPECT_EQ(mc.nallcosmics, full ? short(mc.allcosmics.size()) : 0);
    EXPECT_EQ(mc.nallgen, full ? short(mc.allgen.size()) : 0);
    EXPECT_EQ(mc.ngen, short(mc.gen.size()));
    for (const auto& c : mc.cosmic) {
      ++withCosmic;
      EXPECT_EQ(std::abs(c.pdg), 13);
      EXPECT_GE(c.zenith, -1.f);
      EXPECT_LE(c.zenith, 1.f);
      EXPECT_GT(c.nhitslc, 0u);
      // Entered the box: the entry point is on or inside it, the exit after it along the track.
      if (c.enter.X() != -5e9) EXPECT_NE(c.enter, c.exit);
      EXPECT_EQ(mc.allcosmics.size(), 1u);
      EXPECT_TRUE(mc.nu.empty());
      EXPECT_EQ(mc.faveidxenergy, -5);  // a cosmic favourite sets no neutrino index
    }
    if (!full) EXPECT_TRUE(mc.allnus.empty() && mc.allcosmics.empty() && mc.allgen.empty());
    EXPECT_EQ(mc.allgen.size(), full && generator ? mc.allnus.size() : 0u);
    if (!mc.nu.empty()) {
      ++withNeutrino;
      EXPECT_EQ(mc.faveidxenergy, 0);
      EXPECT_GT(mc.nu[0].eff, 0.f);
      EXPECT_GT(mc.nu[0].pur, 0.f);
      EXPECT_GT(mc.nu[0].nhitslc, 0u);
      ASSERT_FALSE(mc.nu[0].prim.empty());
      // Charged-current muon neutrinos: the stored muon at the generator's energy comes first.
      EXPECT_TRUE(mc.nu[0].iscc);
      EXPECT_EQ(mc.nu[0].prim[0].pdg, 13);
      EXPECT_EQ(mc.nu[0].pdg, 14);
      EXPECT_EQ(mc.nu[0].W2, float(0.938 * 0.938));
      EXPECT_EQ(mc.nu[0].pdgorig, 0);  // no flux association in this job: start value
      EXPECT_EQ(mc.gen.size(), generator ? 1u : 0u);
      EXPECT_EQ(mc.global.nnu, 2u);  // two interactions per spill
      if (full) {
        // The favourite comes first in allnus, and every favourite index points into it.
        ASSERT_FALSE(mc.allnus.empty());
        EXPECT_EQ(mc.allnus[0].E, mc.nu[0].E);
        EXPECT_EQ(mc.allnus[0].visEinslc, mc.nu[0].visEinslc);
        for (short idx : {mc.faveidxeff, mc.faveidxpur, mc.faveidxeffpur, mc.faveidxeffthenpur})
          if (idx != -5) EXPECT_LT(idx, short(mc.allnus.size()));
      }
    }
    // No variable score or veto in this job: their missing-input values.
    EXPECT_EQ(rec->sel.rvp.pid, -5.f);
    EXPECT_TRUE(rec->sel.veto.keep);
    EXPECT_EQ(rec->sel.veto.ncell, -5);
    EXPECT_EQ(rec->sel.nuepre.lengthdiscrete2d, 0.f);
    EXPECT_EQ(rec->sel.nuepre.vtx.Z(), -99999);
  }
  const bool cosmics = TruthOptions() == "cosmic";
  EXPECT_EQ(withNeutrino > 0, !cosmics);
  EXPECT_EQ(withCosmic > 0, cosmics);
  std::printf("records with a neutrino: %u, with a cosmic: %u\n", withNeutrino, withCosmic);
  // The noise slice is last and gets no record: records of an event carry subevt 0..n-1 and
  // nnonnoise equals their count.
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    EXPECT_LT(rec->hdr.subevt, perEvent[rec->hdr.evt]);
    EXPECT_EQ(rec->slc.nnonnoise, perEvent[rec->hdr.evt]);
  }
}

TEST_F(SummaryFile, EnvironmentAndMetadata) {
  const auto env = Strings(fFile, "env");
  for (const char* key : {"user", "hostname", "pwd", "publiccontext", "privatecontext", "date", "cmd", "output", "env"})
    EXPECT_EQ(env.count(key), 1u) << key;
  EXPECT_EQ(env.size(), 9u);
  EXPECT_NE(env.at("output").find("_summary.root"), std::string::npos);
  EXPECT_NE(env.at("cmd").find("zevmaker_"), std::string::npos) << env.at("cmd");
  EXPECT_NE(env.at("env").find("ZEV_TEST_PASSWORD=<redacted>\n"), std::string::npos);
  EXPECT_EQ(env.at("env").find("do-not-store"), std::string::npos);

  const std::map<std::string, std::string> expected = {
      {"Alpha", "upper"},           {"Zeta", "last"},          {"data_tier", "summary"},
      {"file_type", "importedSimulated"}, {"online.stream", "0"}, {"onyx.special", "restrictedbox"}};
  EXPECT_EQ(Strings(fFile, "metadata"), expected);
}

}  // namespace
