// The summary producer with every per-slice record planted (full), planted without an entry for
// the slice (empty) and not put at all (missing): each block filled, or given the value the
// missing-input rules name for that case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TTree.h"

namespace {

zev::StandardRecord ReadOne(const char* env) {
  const char* path = std::getenv(env);
  zev::StandardRecord out;
  if (!path) {
    ADD_FAILURE() << env << " not set";
    return out;
  }
  TFile file(path);
  auto* tree = file.IsZombie() ? nullptr : file.Get<TTree>("recTree");
  if (!tree || tree->GetEntries() != 1) {
    ADD_FAILURE() << path << ": expected one record";
    return out;
  }
  zev::StandardRecord* rec = nullptr;
  tree->SetBranchAddress("rec", &rec);
  tree->GetEntry(0);
  out = *rec;
  return out;
}

bool IsNaN(double v) { return std::isnan(v); }

TEST(RecordsFile, FullEmptyAndMissingInputs) {
  const zev::StandardRecord full = ReadOne("FULL_FILE"), empty = ReadOne("EMPTY_FILE"), missing = ReadOne("MISSING_FILE");
  using Get = std::function<double(const zev::StandardRecord&)>;
  const zev::StandardRecord fresh;  // the start values
  const struct {
    const char* block;
    Get value;
    double full, empty, missing;
  } cases[] = {
      {"sand.nue.qwid.ann", [](auto& r) { return r.sand.nue.qwid.ann; }, 0.25, -5, -5},
      {"sand.nue.evtsump (EID)", [](auto& r) { return r.sand.nue.evtsump; }, 2, fresh.sand.nue.evtsump,
       fresh.sand.nue.evtsump},
      {"sel.elecid.ann", [](auto& r) { return r.sel.elecid.ann; }, 0.5, -5, -5},
      {"sel.elecid.anne", [](auto& r) { return r.sel.elecid.anne; }, 0.75, -5, -5},
      {"energy.elecid.E (first shower id)", [](auto& r) { return r.energy.elecid.E; }, 2.5, -5, -5},
      {"sel.elecid.shwlid size", [](auto& r) { return double(r.sel.elecid.shwlid.size()); }, 2, 0, 0},
      {"sel.elecid.nshwlid", [](auto& r) { return double(r.sel.elecid.nshwlid); }, 2, 0, 0},
      {"energy.shwlid size", [](auto& r) { return double(r.energy.shwlid.size()); }, 2, 0, 0},
      // Only the first shower identification has a shower.
      {"shw.shwlid size", [](auto& r) { return double(r.shw.shwlid.size()); }, 1, 0, 0},
      {"shw.nshwlid", [](auto& r) { return double(r.shw.nshwlid); }, 1, 0, 0},
      {"sel.lem.pid", [](auto& r) { return r.sel.lem.pid; }, 0.125, -5, -5},
      {"sel.rvp.pid", [](auto& r) { return r.sel.rvp.pid; }, 0.375, -5, -5},
      {"sel.cosrej.anglekal", [](auto& r) { return r.sel.cosrej.anglekal; }, 0.5, -5, -5},
      {"sel.nuecosrej.hitplane", [](auto& r) { return r.sel.nuecosrej.hitplane; }, 2.5, -5, -5},
      {"sel.qepid.pid", [](auto& r) { return r.sel.qepid.pid; }, 0.625, -5, -5},
      {"sel.qepid.pdg", [](auto& r) { return double(r.sel.qepid.pdg); }, 13, -5, -5},
      {"sel.veto.ncell", [](auto& r) { return double(r.sel.veto.ncell); }, 7, -5, -5},
      // The parent: an association without an entry keeps the start values, none at all -5.
      {"parent.mrccpar.slcidx", [](auto& r) { return double(r.parent.mrccpar.slcidx); }, 3, 0, -5},
      {"energy.numusimp.calccE", [](auto& r) { return r.energy.numusimp.calccE; }, 1.75, -5, -5},
      // The electron-neutrino sandbox fields keep their start values in both cases.
      {"sand.nue.nplanesfilled", [](auto& r) { return double(r.sand.nue.nplanesfilled); }, 9, 0, 0},
      {"sand.numu.vtxdst", [](auto& r) { return r.sand.numu.vtxdst; }, 4.5, -5, -5},
      // Containment is never reset: its copied fields keep their start values without input.
      {"sel.contain.kalfwdcell (the record's own -5 copied)", [](auto& r) { return double(r.sel.contain.kalfwdcell); },
       -5, 0, 0},
      {"sel.contain.numucontain", [](auto& r) { return double(r.sel.contain.numucontain); }, 0, 0, 0},
      // Two-view tracks: without one the identification takes its missing-input values.
      {"trk.nkalman", [](auto& r) { return double(r.trk.nkalman); }, 3, 0, 0},
      {"sel.remid.pid", [](auto& r) { return r.sel.remid.pid; }, 0.95f, -5, -5},
      {"sel.remid.nmuid", [](auto& r) { return double(r.sel.remid.nmuid); }, 3, 0, 0},
      {"energy.mutrkE size", [](auto& r) { return double(r.energy.mutrkE.size()); }, 3, 0, 0},
      {"me.trkkalman size", [](auto& r) { return double(r.me.trkkalman.size()); }, 1, 0, 0},
  };
  const char* names[] = {"full", "empty", "missing"};
  for (const auto& c : cases) {
    const zev::StandardRecord* recs[] = {&full, &empty, &missing};
    const double want[] = {c.full, c.empty, c.missing};
    for (int k = 0; k < 3; ++k) {
      const double got = c.value(*recs[k]);
      if (IsNaN(want[k]))
        EXPECT_TRUE(IsNaN(got)) << c.block << " (" << names[k] << "): " << got << ", expected a NaN";
      else
        EXPECT_EQ(got, want[k]) << c.block << " (" << names[k] << ")";
    }
  }
}

TEST(RecordsFile, TwoViewTracksSortedWithTheirIdentificationEnergyAndMichel) {
  // Planted out of length order (30 cm 3-D, 100 cm X view, 60 cm 3-D): longest first, and each
  // track's identification, energy and Michel cluster follow it into its place.
  const zev::StandardRecord full = ReadOne("FULL_FILE");
  ASSERT_EQ(full.trk.kalman.size(), 3u);
  const struct {
    float len;
    zev::View_t view;
    float pid, energy;
  } want[] = {{100, zev::kX, 0.95f, 2}, {60, zev::kXorY, 0.2f, 3}, {30, zev::kXorY, 0.9f, 1}};
  ASSERT_EQ(full.sel.remid.muid.size(), 3u);
  ASSERT_EQ(full.energy.mutrkE.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(full.trk.kalman[i].len, want[i].len) << "track " << i;
    EXPECT_EQ(full.trk.kalman[i].view, want[i].view) << "track " << i;
    EXPECT_FLOAT_EQ(full.sel.remid.muid[i].pid, want[i].pid) << "identification of track " << i;
    EXPECT_FLOAT_EQ(full.sel.remid.muid[i].len, want[i].len) << "identification of track " << i;
    EXPECT_EQ(full.sel.remid.muid[i].measfrac, -5.f) << "no dE/dx samples";
    EXPECT_FLOAT_EQ(full.energy.mutrkE[i].E, want[i].energy) << "energy of track " << i;
  }
  // The best identification overall is the X-view track's; the best of the 3-D tracks is the
  // 30 cm one (index 2), not the longer 3-D track.
  EXPECT_EQ(full.sel.remid.bestidx, 0u);
  EXPECT_EQ(full.sel.remid.bestidx3d, 2u);
  EXPECT_FLOAT_EQ(full.sel.remid.len, 100);
  ASSERT_EQ(full.me.trkkalman.size(), 1u);
  EXPECT_EQ(full.me.trkkalman[0].trkidx, 1) << "the Michel cluster of the 60 cm track, now second";
  EXPECT_EQ(full.me.trkkalman[0].nhit, 1u);
}

TEST(RecordsFile, SliceEnergyFromTheFirstShowerIdentification) {
  // energy.elecid is the first shower identification's; energy.shwlid holds every one's.
  const zev::StandardRecord full = ReadOne("FULL_FILE");
  ASSERT_EQ(full.energy.shwlid.size(), 2u);
  EXPECT_EQ(full.energy.shwlid[1].E, 3.5f);
  EXPECT_EQ(full.energy.elecid.E, full.energy.shwlid[0].E);
}

}  // namespace
