// The main job's summary file (one spill): one spill entry, records of simulated slices, and the
// reconstructed-object blocks whose producers run on the road filled in at least one record, the
// two-view tracks with their identification and energies in step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TTree.h"

namespace {

/// The labels of the main job's trigger path, read from the job's configuration by fhicl-dump
/// (so a stage that joins the road expects its block filled).
std::set<std::string> RoadLabels() {
  std::set<std::string> labels;
  const char* dump = std::getenv("FHICL_DUMP");
  const char* job = std::getenv("MAIN_JOB_FCL");
  if (!dump || !job) return labels;
  FILE* pipe = popen((std::string(dump) + " " + job).c_str(), "r");
  if (!pipe) return labels;
  std::string text;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
  pclose(pipe);
  const size_t road = text.find("road: [");
  if (road == std::string::npos) return labels;
  std::istringstream list(text.substr(road + 7, text.find(']', road) - road - 7));
  for (std::string item; std::getline(list, item, ',');) {
    const size_t a = item.find('"'), b = item.rfind('"');
    if (a != std::string::npos && b > a) labels.insert(item.substr(a + 1, b - a - 1));
  }
  return labels;
}

/// A record block, the road label of its producer, whether a record has it filled and, for a
/// producer that scores only some slices, whether the record's slice is one of them.
struct Block {
  const char* path;
  const char* label;
  std::function<bool(const zev::StandardRecord&)> filled;
  std::function<bool(const zev::StandardRecord&)> scored = [](const zev::StandardRecord&) { return true; };
};

/// The quasi-elastic identifier scores slices of one two-view track (3-D) or two (one of them 3-D).
bool QeScored(const zev::StandardRecord& r) {
  size_t n3d = 0;
  for (const auto& t : r.trk.kalman) n3d += t.view == zev::kXorY ? 1 : 0;
  return (r.trk.kalman.size() == 1 && n3d == 1) || (r.trk.kalman.size() == 2 && n3d >= 1);
}

/// Every block whose producer is on the road is filled in at least one record; every other
/// block keeps its missing-input values in all records. The list is printed either way.
TEST(MainSummaryFile, EachBlockFilledWhenItsProducerRuns) {
  const std::set<std::string> road = RoadLabels();
  ASSERT_TRUE(road.count("zevmaker")) << "could not read the road from the job's configuration";
  const Block blocks[] = {
      {"sel.elecid", "slid", [](const zev::StandardRecord& r) { return r.sel.elecid.ann != -5.f; }},
      {"shw.shwlid", "slid", [](const zev::StandardRecord& r) { return !r.shw.shwlid.empty(); }},
      {"sand.nue.qwid", "nuesel", [](const zev::StandardRecord& r) { return r.sand.nue.qwid.ann != -5.f; }},
      {"sel.lem", "lem", [](const zev::StandardRecord& r) { return r.sel.lem.pid != -5.f; }},
      {"sel.rvp", "rvp", [](const zev::StandardRecord& r) { return r.sel.rvp.pid != -5.f; }},
      {"sel.cosrej", "cosrej", [](const zev::StandardRecord& r) { return r.sel.cosrej.anglekal != -5.f; }},
      {"sel.nuecosrej", "nuecosrej", [](const zev::StandardRecord& r) { return r.sel.nuecosrej.hitplane != -5.f; }},
      {"sel.qepid", "qefinder", [](const zev::StandardRecord& r) { return r.sel.qepid.pid != -5.f; }, QeScored},
      {"sel.veto", "cosmicveto", [](const zev::StandardRecord& r) { return r.sel.veto.ncell != -5; }},
      {"parent.mrccpar", "mrccparent", [](const zev::StandardRecord& r) { return r.parent.mrccpar.slcidx != -5; }},
      {"energy.numusimp", "numue", [](const zev::StandardRecord& r) { return r.energy.numusimp.E != -5.f; }},
      {"sand.nue (sandbox)", "nuesandbox", [](const zev::StandardRecord& r) { return r.sand.nue.nplanesfilled != 0; }},
      {"sand.numu", "numusandbox", [](const zev::StandardRecord& r) { return r.sand.numu.vtxdst != -5.f; }},
      {"trk.kalman", "kalmantrack", [](const zev::StandardRecord& r) { return !r.trk.kalman.empty(); }},
      {"sel.remid", "kalmantrack", [](const zev::StandardRecord& r) { return r.sel.remid.pid != -5.f; }},
      {"energy.mutrkE", "kalmantrack", [](const zev::StandardRecord& r) { return !r.energy.mutrkE.empty(); }},
      {"mc.rwgt", "genierw", [](const zev::StandardRecord& r) { return !r.mc.rwgt.empty(); }},
      {"me.trkkalman", "kalmanme", [](const zev::StandardRecord&) { return true; }},  // may be empty: no check
      {"me.slc", "slicemef", [](const zev::StandardRecord&) { return true; }},  // may be empty: no check
  };
  TFile file(std::getenv("SUMMARY_FILE"));
  ASSERT_FALSE(file.IsZombie());
  auto* tree = file.Get<TTree>("recTree");
  ASSERT_NE(tree, nullptr);
  zev::StandardRecord* rec = nullptr;
  ASSERT_EQ(tree->SetBranchAddress("rec", &rec), 0);
  std::vector<size_t> filled(std::size(blocks), 0), scored(std::size(blocks), 0);
  size_t neutrinos = 0;
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    ASSERT_GT(tree->GetEntry(i), 0);
    for (size_t b = 0; b < std::size(blocks); ++b) {
      filled[b] += blocks[b].filled(*rec) ? 1 : 0;
      scored[b] += blocks[b].scored(*rec) ? 1 : 0;
    }
    if (!rec->mc.nu.empty()) {
      ++neutrinos;
      // GeneratorInfo: the generator record's outgoing lepton is the charged lepton of a
      // charged-current interaction (same sign as the neutrino's code, |code| - 1).
      const auto& nu = rec->mc.nu[0];
      ASSERT_EQ(rec->mc.gen.size(), 1u);
      const auto& gen = rec->mc.gen[0];
      ASSERT_LT(size_t(gen.fFSLeptonIndx), gen.fParticleList.size());
      const int lepton = gen.fParticleList[gen.fFSLeptonIndx].fPdgCode;
      if (nu.iscc) EXPECT_EQ(lepton, nu.pdg > 0 ? nu.pdg - 1 : nu.pdg + 1);
      EXPECT_GE(nu.woscdumb, 0.f);  // the flux association is there: a weight, not the start NaN
      EXPECT_LE(nu.woscdumb, 1.f);
      EXPECT_NE(nu.pdgorig, 0);  // the flavour at production, from the flux record
    }
    EXPECT_EQ(rec->mc.nnu, short(rec->mc.nu.size()));
  }
  std::cout << "Summary blocks of " << tree->GetEntries() << " records (filled / producer on the road):\n";
  for (size_t b = 0; b < std::size(blocks); ++b) {
    const bool onRoad = road.count(blocks[b].label) > 0;
    std::cout << "  " << blocks[b].path << ": " << filled[b] << " (" << blocks[b].label << (onRoad ? " on" : " not on")
              << " the road; " << scored[b] << " records it scores)\n";
    if (std::string(blocks[b].path).rfind("me.", 0) == 0) continue;
    if (onRoad && scored[b] > 0)
      EXPECT_GT(filled[b], 0u) << blocks[b].path << " is never filled although " << blocks[b].label << " runs";
    else
      EXPECT_EQ(filled[b], 0u) << blocks[b].path << " is filled although " << blocks[b].label << " does not run";
  }
  std::cout << "  mc.nu: " << neutrinos << "\n";
  EXPECT_GT(neutrinos, 0u) << "no record names its neutrino interaction";
}

TEST(MainSummaryFile, SpillRecordsAndRoadBlocks) {
  const char* path = std::getenv("SUMMARY_FILE");
  ASSERT_NE(path, nullptr);
  TFile file(path);
  ASSERT_FALSE(file.IsZombie()) << path;
  auto* spills = file.Get<TTree>("spillTree");
  ASSERT_NE(spills, nullptr);
  EXPECT_EQ(spills->GetEntries(), 1);
  auto* tree = file.Get<TTree>("recTree");
  ASSERT_NE(tree, nullptr);
  ASSERT_GT(tree->GetEntries(), 0);
  zev::StandardRecord* rec = nullptr;
  ASSERT_EQ(tree->SetBranchAddress("rec", &rec), 0);
  size_t rvps = 0, vetoes = 0, numuE = 0, weighted = 0;
  size_t discrete = 0, discrete2d = 0, cosmic = 0, kalman = 0, vertices = 0, prongs = 0, showers = 0,
         sliceME = 0;
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    ASSERT_GT(tree->GetEntry(i), 0);
    EXPECT_TRUE(rec->hdr.ismc);
    EXPECT_EQ(rec->hdr.det, zev::kFARDET);
    EXPECT_EQ(rec->trk.ndiscrete, rec->trk.discrete.size());
    EXPECT_EQ(rec->vtx.nelastic, rec->vtx.elastic.size());
    EXPECT_EQ(rec->sand.nue.nqw, rec->sand.nue.qw.size());
    for (size_t t = 1; t < rec->trk.discrete.size(); ++t)
      EXPECT_GE(rec->trk.discrete[t - 1].len, rec->trk.discrete[t].len) << "longest first";
    // The two-view tracks: longest first, one muon identification and one range energy each in
    // the same order, the best identification an index into them.
    EXPECT_EQ(rec->trk.nkalman, rec->trk.kalman.size());
    for (size_t t = 1; t < rec->trk.kalman.size(); ++t)
      EXPECT_GE(rec->trk.kalman[t - 1].len, rec->trk.kalman[t].len) << "longest first";
    EXPECT_EQ(rec->sel.remid.muid.size(), rec->trk.kalman.size());
    EXPECT_EQ(rec->energy.mutrkE.size(), rec->trk.kalman.size());
    for (size_t t = 0; t < rec->sel.remid.muid.size() && t < rec->trk.kalman.size(); ++t)
      EXPECT_FLOAT_EQ(rec->sel.remid.muid[t].len, rec->trk.kalman[t].len) << "identification of track " << t;
    if (rec->sel.remid.pid != -5.f) {
      ASSERT_LT(size_t(rec->sel.remid.bestidx), rec->trk.kalman.size());
      EXPECT_FLOAT_EQ(rec->sel.remid.pid, rec->sel.remid.muid[rec->sel.remid.bestidx].pid);
    }
    for (const auto& m : rec->me.trkkalman) EXPECT_LT(size_t(m.trkidx), rec->trk.kalman.size());
    // Knob weights of the favourite interaction: one entry per knob, finite and non-negative.
    if (!rec->mc.rwgt.empty()) {
      ++weighted;
      for (const auto& w : rec->mc.rwgt)
        for (float v : {w.minus2sigma, w.minus1sigma, w.plus1sigma, w.plus2sigma}) {
          EXPECT_TRUE(std::isfinite(v));
          EXPECT_GE(v, 0.f);
        }
    }
    for (size_t t = 1; t < rec->sand.nue.qw.size(); ++t)
      EXPECT_GE(rec->sand.nue.qw[t - 1].shwE, rec->sand.nue.qw[t].shwE) << "most energetic first";
    discrete += rec->trk.discrete.size();
    discrete2d += rec->trk.discrete2d.size();
    cosmic += rec->trk.cosmic.size();
    kalman += rec->trk.kalman.size();
    vertices += rec->vtx.elastic.size();
    for (const auto& v : rec->vtx.elastic) prongs += v.png3D.size() + v.png2D.size();
    showers += rec->sand.nue.qw.size();
    sliceME += rec->me.slc.size();
    if (rec->sel.rvp.pid != -5.f) ++rvps;
    if (rec->sel.veto.ncell != -5) ++vetoes;
    if (rec->energy.numusimp.E != -5.f) ++numuE;
  }
  // Filled by the road's producers (viewmerger, discretetrack, cosmictrack, kalmantrack,
  // elasticarmshs with fuzzykvertex, recoqwshower, genierw).
  EXPECT_GT(discrete, 0u);
  EXPECT_GT(discrete2d, 0u);
  EXPECT_GT(cosmic, 0u);
  EXPECT_GT(vertices, 0u);
  EXPECT_GT(prongs, 0u);
  EXPECT_GT(showers, 0u);
  EXPECT_GT(kalman, 0u);
  EXPECT_GT(weighted, 0u);  // genierw
  EXPECT_GT(rvps, 0u);    // rvp
  EXPECT_GT(vetoes, 0u);  // cosmicveto
  EXPECT_GT(numuE, 0u);   // numue
  (void)sliceME;
}

}  // namespace
