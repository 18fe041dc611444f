// The main job's summary file (one spill): one spill entry, records of simulated slices, and the
// reconstructed-object blocks whose producers run on the road filled in at least one record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TTree.h"

namespace {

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
  size_t rvps = 0, vetoes = 0, numuE = 0;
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
  // Filled by the road's producers (viewmerger, discretetrack, cosmictrack, elasticarmshs with
  // fuzzykvertex, recoqwshower); no Kalman tracker runs on the road.
  EXPECT_GT(discrete, 0u);
  EXPECT_GT(discrete2d, 0u);
  EXPECT_GT(cosmic, 0u);
  EXPECT_GT(vertices, 0u);
  EXPECT_GT(prongs, 0u);
  EXPECT_GT(showers, 0u);
  EXPECT_EQ(kalman, 0u);
  EXPECT_GT(rvps, 0u);    // rvp
  EXPECT_GT(vetoes, 0u);  // cosmicveto
  EXPECT_GT(numuE, 0u);   // numue
  (void)sliceME;
}

}  // namespace
