// The record blinding: the window (strict bounds, the lower energy bound in double precision,
// NaNs outside without a floating-point exception) and, for a blinded record, exactly the fields
// of the blinding table and of the setDefault() columns it calls change, to their values; every
// other field keeps its bits. All blinding runs with the invalid-operation trap on.
#include <fenv.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "RecordWalk.h"
#include "StandardRecord/Blinding.h"

namespace {

using zevtest::Leaf;

struct InvalidTrap {
  InvalidTrap() { feenableexcept(FE_INVALID); }
  ~InvalidTrap() { fedisableexcept(FE_INVALID); }
};

const char* kRecord = "zev::StandardRecord";

std::vector<Leaf> LeavesOf(const zev::StandardRecord& rec) { return zevtest::Leaves(kRecord, &rec); }

void Blind(zev::StandardRecord& rec) {
  InvalidTrap trap;
  zev::BlindThisRecord(&rec);
}

// ---- the window --------------------------------------------------------------------------------
struct WindowCase {
  const char* what;
  float calE, meantime;
  bool blinded;
};

const float kSNaN = std::numeric_limits<float>::signaling_NaN();
const float kQNaN = std::numeric_limits<float>::quiet_NaN();

const WindowCase kWindow[] = {
    {"inside", 2.0f, 220000.f, true},
    {"calE at the upper bound 3", 3.0f, 220000.f, false},
    {"meantime at the lower bound 207000", 2.0f, 207000.f, false},
    {"meantime at the upper bound 237000", 2.0f, 237000.f, false},
    {"calE the float nearest 0.8 (above 0.8 in double precision)", 0.8f, 220000.f, true},
    {"calE just below that float", std::nextafter(0.8f, 0.f), 220000.f, false},
    {"calE a signalling NaN (never filled)", kSNaN, 220000.f, false},
    {"meantime a signalling NaN", 2.0f, kSNaN, false},
    {"calE a quiet NaN", kQNaN, 220000.f, false},
    {"calE negative", -1.f, 220000.f, false},
};

TEST(BlindingWindow, StrictBoundsAndNaNsOutsideWithTheTrapOn) {
  for (const WindowCase& c : kWindow) {
    zev::StandardRecord rec;
    zevtest::Fill(kRecord, &rec, 3);
    rec.hdr.blind = false;
    rec.slc.calE = c.calE;
    rec.slc.meantime = c.meantime;
    const std::vector<Leaf> before = LeavesOf(rec);
    Blind(rec);
    EXPECT_EQ(rec.hdr.blind, c.blinded) << c.what;
    if (!c.blinded) {
      EXPECT_EQ(zevtest::Differences(before, LeavesOf(rec)), std::vector<std::string>{}) << c.what;
    }
  }
}

TEST(BlindingWindow, ABlindedRecordBlindedAgainIsUnchanged) {
  zev::StandardRecord rec;
  zevtest::Fill(kRecord, &rec, 4);
  rec.slc.calE = 1.5f;
  rec.slc.meantime = 215000.f;
  Blind(rec);
  ASSERT_TRUE(rec.hdr.blind);
  EXPECT_EQ(rec.slc.calE, -5.f);
  const std::vector<Leaf> once = LeavesOf(rec);
  Blind(rec);
  EXPECT_EQ(zevtest::Differences(once, LeavesOf(rec)), std::vector<std::string>{});
}

// ---- what a blinded record looks like ----------------------------------------------------------
// The blinding table: per object (member path, indices dropped) the fields set to 0 and to -5
// ("x.fZ": the z of a position alone).
struct Blinded {
  const char* object;
  std::vector<std::string> zero, minus5;
};

const std::vector<std::string> kCounters = {"nhit", "nhitx", "nhity", "nplane", "maxplanecont"};

std::vector<Blinded> BlindingTable() {
  std::vector<Blinded> t = {
      {"hdr", {}, {}},
      {"slc", {"ncontplanes", "lastplane"}, {"calE", "boxmax.fZ", "meanpos.fZ"}},
      {"sand.nue.qw", kCounters, {"calE", "len", "shwE", "vtxE", "stop.fZ"}},
      {"shw.shwlid", kCounters, {"calE", "len", "stop.fZ"}},
      {"vtx.elastic.png3D", kCounters, {"calE", "len"}},
      {"vtx.elastic.png2D", kCounters, {"calE", "len"}},
      {"me.trkkalman", {}, {"meanpos.fZ"}},
      {"me.trkdiscrete", {}, {"meanpos.fZ"}},
      {"me.trkcosmic", {}, {"meanpos.fZ"}},
      {"me.slc", {}, {"meanpos.fZ"}},
      {"sel.nuepre", {}, {"calE", "lengthdiscrete2d", "lengthdiscretemerge", "lengthkalman", "fracmip", "mean.fZ",
                          "planestoback"}},
      {"sand.nue",
       {"nxplanes", "nyplanes", "sh1nplane", "sh1xnplane", "sh1ynplane", "sh1ncell", "sh1xncell", "sh1yncell",
        "sh2nplane", "sh2xnplane", "sh2ynplane", "sh2ncell", "sh2xncell", "sh2yncell"},
       {"slicemeanz", "nplanesfilled", "mipmax.fZ", "evtsump", "evtsumpt", "evtsump0", "evtsumpt0", "evtetot",
        "sh1energy", "sh1exclenergy", "sh1totalL", "sh1stop.fZ", "sh1vtxdoca", "sh1gap", "sh1pid", "sh2energy",
        "sh2exclenergy", "sh2totalL", "sh2stop.fZ", "sh2vtxdoca", "sh2gap", "sh2pid", "elll", "eedge2cell",
        "eedge5cell", "eedge10cell", "E", "depE", "shwE", "fracangchanges", "fracangchangesloose",
        "fracmodalhits", "fracnoncontig", "fracnoncontigloose", "maxgap"}},
  };
  for (const char* tracks : {"trk.kalman", "trk.discrete", "trk.discrete2d", "trk.cosmic"})
    t.push_back({tracks, kCounters, {"calE", "len", "lenE", "stop.fZ"}});
  t[2].zero = kCounters;
  t[3].zero.insert(t[3].zero.end(), {"nplanex", "nplaney"});
  return t;
}

// The objects whose setDefault() the blinding calls, with their classes; their columns come from
// the schema.
const std::map<std::string, std::string> kSetDefaultCalled = {
    {"energy.numusimp", "zev::SRNumuEnergy"}, {"energy.elecid", "zev::SRSLidEnergy"},
    {"energy.mutrkE", "zev::SREnergy"},       {"energy.shwlid", "zev::SRSLidEnergy"},
    {"sel.remid", "zev::SRRemid"},            {"sel.qepid", "zev::SRQepid"},
    {"sel.elecid", "zev::SRELid"},            {"sel.elecid.shwlid", "zev::SRSLid"},
    {"sel.lem", "zev::SRLem"},                {"sel.rvp", "zev::SRRvp"},
    {"sel.cosrej", "zev::SRCosRej"},          {"sand.nue.qwid", "zev::SRQWEid"}};

/// Path without element indices: "trk.kalman[1].stop.fZ" -> "trk.kalman.stop.fZ".
std::string Bare(const std::string& path) { return std::regex_replace(path, std::regex(R"(\[\d+\])"), ""); }

/// The value each blinded leaf must have, by bare path ("" for a leaf that must disappear).
std::map<std::string, std::string> BlindedValues() {
  std::map<std::string, std::string> v;
  for (const Blinded& b : BlindingTable()) {
    for (const std::string& f : b.zero) v[std::string(b.object) + "." + f] = "0";
    for (const std::string& f : b.minus5) v[std::string(b.object) + "." + f] = "-5";
  }
  v["hdr.blind"] = "true";
  const auto schema = zevtest::LoadSchema();
  for (const auto& [object, cls] : kSetDefaultCalled) {
    for (const auto& f : zevtest::FindClass(schema, cls).fields) {
      if (f.setDefault == "unchanged") continue;
      if (f.setDefault == "cleared") {
        v[object + "." + f.name] = "0";        // the vector's length
        v[object + "." + f.name + "."] = "";  // its elements go
        continue;
      }
      v[object + "." + f.name] = f.setDefault;
    }
  }
  return v;
}

/// `before` as the blinding must leave it.
std::vector<Leaf> ExpectedBlinded(const std::vector<Leaf>& before) {
  static const std::map<std::string, std::string> values = BlindedValues();
  std::vector<Leaf> out;
  for (const Leaf& l : before) {
    const std::string bare = Bare(l.path);
    bool dropped = false;
    for (const auto& [path, value] : values)
      if (value.empty() && bare.rfind(path, 0) == 0) dropped = true;
    if (dropped) continue;
    auto it = values.find(bare);
    if (it == values.end()) {
      out.push_back(l);
    } else {
      const int type = l.type == zevtest::kVectorSize ? 14 : l.type;
      out.push_back({l.path, l.type, zevtest::ValueBits(type, it->second)});
    }
  }
  return out;
}

/// Every vector's counter set by its branch, as the producer leaves a record before blinding.
void FillSizes(zev::StandardRecord& rec) {
  rec.trk.fillSizes();
  rec.shw.fillSizes();
  rec.vtx.fillSizes();
  rec.me.fillSizes();
  rec.energy.fillSizes();
  rec.sel.remid.fillSizes();
  rec.sel.elecid.fillSizes();
}

// A fully filled record: exactly the fields of the table and of the setDefault() columns change,
// to their values; sel.remid.muid is emptied and its counter 0; the counters of every other vector
// keep their values; hdr (but blind), spill, mc, parent, sel.nuecosrej, sel.contain, sel.veto and
// sand.numu keep every bit.
TEST(BlindThisRecord, AFilledRecordChangesExactlyInTheBlindedFields) {
  for (unsigned seed : {1u, 2u, 3u}) {
    zev::StandardRecord rec;
    zevtest::Fill(kRecord, &rec, seed, /*keepNaN=*/seed == 3);
    FillSizes(rec);
    rec.hdr.blind = false;
    rec.slc.calE = 1.25f;
    rec.slc.meantime = 220000.f;
    const std::vector<Leaf> before = LeavesOf(rec);
    Blind(rec);
    const std::vector<Leaf> after = LeavesOf(rec);
    EXPECT_EQ(zevtest::Differences(after, ExpectedBlinded(before)), std::vector<std::string>{}) << "seed " << seed;
    EXPECT_TRUE(rec.sel.remid.muid.empty());
    EXPECT_EQ(rec.sel.remid.nmuid, 0u);

    // Filled values never equal blinded ones, so every listed field did change...
    std::set<std::string> changed;
    for (const std::string& p : zevtest::Differences(before, after)) changed.insert(Bare(p));
    if (seed != 3) {
      for (const auto& [path, value] : BlindedValues()) {
        if (!value.empty()) {
          EXPECT_TRUE(changed.count(path)) << path << " did not change";
        }
      }
    }
    // ...and nothing outside the blinded objects did.
    for (const std::string& p : changed) {
      for (const char* kept : {"spill.", "mc.", "parent.", "sel.nuecosrej.", "sel.contain.", "sel.veto.", "sand.numu."})
        EXPECT_NE(p.rfind(kept, 0), 0u) << p;
      if (p.rfind("hdr.", 0) == 0) {
        EXPECT_EQ(p, "hdr.blind");
      }
    }
  }
}

TEST(BlindThisRecord, InsideTheWindowWithEmptyVectorsOnlyTheRecordLevelFieldsChange) {
  zev::StandardRecord rec;
  rec.slc.calE = 2.5f;
  rec.slc.meantime = 230000.f;
  const std::vector<Leaf> before = LeavesOf(rec);
  Blind(rec);
  EXPECT_TRUE(rec.hdr.blind);
  EXPECT_EQ(zevtest::Differences(LeavesOf(rec), ExpectedBlinded(before)), std::vector<std::string>{});
  for (const std::string& p : zevtest::Differences(before, LeavesOf(rec))) {
    bool recordLevel = false;
    for (const char* part : {"hdr.blind", "slc.", "energy.numusimp.", "energy.elecid.", "sel.remid.", "sel.qepid.",
                             "sel.elecid.", "sel.lem.", "sel.rvp.", "sel.cosrej.", "sel.nuepre.", "sand.nue."})
      recordLevel |= p.rfind(part, 0) == 0;
    EXPECT_TRUE(recordLevel) << p;
  }
}

TEST(BlindThisRecord, ABlindedTrackKeepsItsStartDirectionViewGapAndTheXYOfItsStop) {
  zev::SRTrack trk;
  trk.nhit = 40;
  trk.maxplanegap = 3;
  trk.maxplanecont = 12;
  trk.calE = 1.f;
  trk.len = 300.f;
  trk.lenE = 0.471f;
  trk.view = zev::kXorY;
  trk.start.SetXYZ(1, 2, 3);
  trk.dir.SetXYZ(0, 0.6, 0.8);
  trk.stop.SetXYZ(10, 20, 30);
  {
    InvalidTrap trap;
    zev::BlindThisTrack(trk);
  }
  EXPECT_EQ(trk.nhit, 0);
  EXPECT_EQ(trk.maxplanecont, 0);
  EXPECT_EQ(trk.maxplanegap, 3);
  EXPECT_EQ(trk.calE, -5.f);
  EXPECT_EQ(trk.len, -5.f);
  EXPECT_EQ(trk.lenE, -5.f);
  EXPECT_EQ(trk.view, zev::kXorY);
  EXPECT_EQ(trk.start, TVector3(1, 2, 3));
  EXPECT_EQ(trk.dir, TVector3(0, 0.6, 0.8));
  EXPECT_EQ(trk.stop, TVector3(10, 20, -5));
}

TEST(BlindThisRecord, TheConstantsAreMinusFiveAndZero) {
  EXPECT_EQ(zev::blind_val, -5);
  EXPECT_EQ(zev::blind_val_unsigned, 0u);
  zev::SRNumuSandbox numu;
  zevtest::Fill("zev::SRNumuSandbox", &numu, 5);
  const auto before = zevtest::Leaves("zev::SRNumuSandbox", &numu);
  zev::BlindThisNumuSandbox(numu);
  EXPECT_EQ(zevtest::Leaves("zev::SRNumuSandbox", &numu), before);
}

}  // namespace
