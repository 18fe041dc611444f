// The record classes against the schema file: the dictionary's member tables and StreamerInfo
// records list every field in the schema's order with its declared type; a fresh object of every
// class holds the schema's start values bit for bit; class traits, setDefault() columns,
// fillSizes() counters, deep copies and the enum copies.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "OnyxDAQConventions/DAQConventions.h"
#include "OnyxDAQConventions/GeoView.h"
#include "RecordClasses.h"
#include "RecordWalk.h"
#include "RootIO/Codec.h"
#include "RootIO/StreamerInfo.h"
#include "nusimdata/SimulationBase/MCNeutrino.h"

namespace {

using zevtest::Leaf;
using zevtest::SchemaClass;

// ---- the enum copies, value by value ----------------------------------------------------------
#define ZEV_SAME_CODE(NAME) static_assert(int(zev::NAME) == int(simb::NAME), #NAME);
#define ZEV_INT_TYPES(X) \
  X(kQE) X(kRes) X(kDIS) X(kCoh) X(kNuanceOffset) X(kCCQE) X(kNCQE) X(kResCCNuProtonPiPlus) X(kResCCNuNeutronPi0) \
  X(kResCCNuNeutronPiPlus) X(kResNCNuProtonPi0) X(kResNCNuProtonPiPlus) X(kResNCNuNeutronPi0) \
  X(kResNCNuNeutronPiMinus) X(kResCCNuBarNeutronPiMinus) X(kResCCNuBarProtonPi0) X(kResCCNuBarProtonPiMinus) \
  X(kResNCNuBarProtonPi0) X(kResNCNuBarProtonPiPlus) X(kResNCNuBarNeutronPi0) X(kResNCNuBarNeutronPiMinus) \
  X(kResCCNuDeltaPlusPiPlus) X(kResCCNuDelta2PlusPiMinus) X(kResCCNuBarDelta0PiMinus) \
  X(kResCCNuBarDeltaMinusPiPlus) X(kResCCNuProtonRhoPlus) X(kResCCNuNeutronRhoPlus) \
  X(kResCCNuBarNeutronRhoMinus) X(kResCCNuBarNeutronRho0) X(kResCCNuSigmaPlusKaonPlus) \
  X(kResCCNuSigmaPlusKaon0) X(kResCCNuBarSigmaMinusKaon0) X(kResCCNuBarSigma0Kaon0) X(kResCCNuProtonEta) \
  X(kResCCNuBarNeutronEta) X(kResCCNuKaonPlusLambda0) X(kResCCNuBarKaon0Lambda0) \
  X(kResCCNuProtonPiPlusPiMinus) X(kResCCNuProtonPi0Pi0) X(kResCCNuBarNeutronPiPlusPiMinus) \
  X(kResCCNuBarNeutronPi0Pi0) X(kResCCNuBarProtonPi0Pi0) X(kCCDIS) X(kNCDIS) X(kUnUsed1) X(kUnUsed2) X(kCCQEHyperon) \
  X(kNCCOH) X(kCCCOH) X(kNuElectronElastic) X(kInverseMuDecay) \

ZEV_INT_TYPES(ZEV_SAME_CODE)
static_assert(int(zev::kUNKNOWN) == int(onyxdaq::cnv::kUNKNOWN_DET));
static_assert(int(zev::kNEARDET) == int(onyxdaq::cnv::kNEARDET) && int(zev::kFARDET) == int(onyxdaq::cnv::kFARDET));
static_assert(int(zev::kROZI) == int(onyxdaq::cnv::kROZI) && int(zev::kNDSBTEST) == int(onyxdaq::cnv::kNDSBTEST));
static_assert(int(zev::kTESTBEAM) == int(onyxdaq::cnv::kTESTBEAM));
static_assert(int(zev::kNDetector) == int(onyxdaq::cnv::kNDetector) && int(zev::kMOSSDAQ) == int(onyxdaq::cnv::kMOSSDAQ));
static_assert(int(zev::kX) == int(geo::kX) && int(zev::kY) == int(geo::kY) && int(zev::kXorY) == int(geo::kXorY));
static_assert(std::is_same_v<zev::Det_t, zev::_det> && std::is_same_v<zev::View_t, zev::_plane_proj>);
static_assert(sizeof(zev::Det_t) == 4 && sizeof(zev::View_t) == 4, "enums are stored as 32-bit integers");

const std::vector<SchemaClass>& Schema() {
  static const std::vector<SchemaClass> schema = zevtest::LoadSchema();
  return schema;
}

std::string Root(const std::string& declared) {
  if (declared.rfind("std::vector<", 0) == 0) return declared.substr(5);
  return declared;
}

/// The leaves a fresh object of class `cls` must have, expanded from the schema: record members
/// by their own class, vectors of three and four components by ROOT's members.
void ExpectedStart(const std::string& cls, const std::string& prefix, std::vector<Leaf>& out) {
  for (const zevtest::SchemaField& f : zevtest::FindClass(Schema(), cls).fields) {
    const std::string path = prefix + f.name;
    std::string start = f.start;
    if (start.rfind("none:", 0) == 0) start = start.substr(5);
    if (f.type == "TVector3" || f.type == "TLorentzVector") {
      std::vector<std::string> parts;
      for (size_t b = 1, e; b < start.size(); b = e + 1) {
        e = start.find_first_of(",)", b);
        parts.push_back(start.substr(b, e - b));
      }
      const bool four = f.type == "TLorentzVector";
      ASSERT_EQ(parts.size(), four ? 4u : 3u) << path;
      const std::string v = four ? path + ".fP." : path + ".";
      const char* component[] = {"fX", "fY", "fZ"};
      for (int i = 0; i < 3; ++i) out.push_back({v + component[i], 8, zevtest::ValueBits(8, parts[size_t(i)])});
      if (four) out.push_back({path + ".fE", 8, zevtest::ValueBits(8, parts[3])});
    } else if (f.type.rfind("std::vector<", 0) == 0) {
      ASSERT_EQ(start, "empty") << path;
      out.push_back({path, zevtest::kVectorSize, 0});
    } else if (start == "start") {
      ExpectedStart(f.type, path + ".", out);
    } else {
      const int code = zevtest::BasicCode(f.type);
      ASSERT_NE(code, 0) << path << ": type " << f.type;
      out.push_back({path, code, zevtest::ValueBits(code, start)});
    }
  }
}

void* NewObject(const std::string& cls) {
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(cls);
  if (!codec || !codec->fNew) throw std::runtime_error("no codec for " + cls);
  return codec->fNew();
}

struct Deleter {
  std::string cls;
  void operator()(void* p) const { ROOT::IO::FindCodec(cls)->fDelete(p); }
};
using Object = std::unique_ptr<void, Deleter>;
Object Make(const std::string& cls) { return Object(NewObject(cls), Deleter{cls}); }

// docs/summary-records.md's class index: one row per class, in the schema's order, with its
// number of fields and its traits.
TEST(RecordSchema, TheDocumentedClassIndexMatchesTheSchema) {
  std::ifstream doc(ZEV_SUMMARY_RECORDS_DOC);
  ASSERT_TRUE(doc) << ZEV_SUMMARY_RECORDS_DOC;
  std::vector<std::string> rows, want;
  for (std::string line; std::getline(doc, line);)
    if (line.rfind("| `zev::", 0) == 0 && line.find("` | ") != std::string::npos) rows.push_back(line);
  for (const SchemaClass& c : Schema()) {
    std::string traits;
    for (const char* t : {"virtual", "setDefault", "fillSizes", "unreachable"})
      if (c.Has(t)) traits += (traits.empty() ? "" : " ") + std::string(t);
    want.push_back("| `" + c.name + "` | " + std::to_string(c.fields.size()) + " | " + (traits.empty() ? "—" : traits) + " |");
  }
  EXPECT_EQ(rows, want);
}

TEST(RecordSchema, SchemaHoldsFiftyThreeClassesAndTheirFields) {
  size_t fields = 0;
  for (const SchemaClass& c : Schema()) fields += c.fields.size();
  EXPECT_EQ(Schema().size(), 53u);
  EXPECT_EQ(fields, 782u);
}

// Member names, types and order are the file format: the dictionary generated from the headers
// must say exactly what the schema says, and store no virtual-table pointer.
TEST(RecordSchema, DictionaryListsEveryFieldInOrderWithItsDeclaredType) {
  static const std::map<std::string, std::string> rootSpelling = {
      {"long long", "Long64_t"}, {"size_t", "unsigned long"}, {"zev::Det_t", "zev::_det"},
      {"zev::View_t", "zev::_plane_proj"}};
  for (const SchemaClass& c : Schema()) {
    const ROOT::IO::StreamerInfo* info = ROOT::IO::FindRegisteredInfo(c.name);
    const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(c.name);
    ASSERT_NE(info, nullptr) << c.name;
    ASSERT_NE(codec, nullptr) << c.name;
    std::vector<std::pair<std::string, std::string>> want, got, members;
    for (const auto& f : c.fields) {
      auto it = rootSpelling.find(f.type);
      want.emplace_back(f.name, it != rootSpelling.end() ? it->second : Root(f.type));
    }
    for (const auto& e : info->fElements) got.emplace_back(e.fName, e.fTypeName);
    for (size_t i = 0; i < codec->fMembers.size(); ++i)
      members.emplace_back(codec->fMembers[i].fName, i < want.size() ? want[i].second : "");
    EXPECT_EQ(got, want) << c.name;
    EXPECT_EQ(members, want) << c.name << " (member table)";
  }
  // The vectors of records have their own entries.
  for (const SchemaClass& c : Schema()) {
    for (const auto& f : c.fields) {
      if (f.type.rfind("std::vector<", 0) == 0) {
        EXPECT_NE(ROOT::IO::FindCodec(f.type), nullptr) << f.type;
      }
    }
  }
}

// Walked through the member tables, a fresh object of every class (the record itself and the
// five classes no member holds included) has every field in the schema's order, of its declared
// type, with its start value bit for bit: signalling NaNs are compared as bits, never read.
TEST(RecordSchema, FreshObjectsHoldTheStartValuesBitForBit) {
  for (const SchemaClass& c : Schema()) {
    std::vector<Leaf> want;
    ExpectedStart(c.name, "", want);
    Object obj = Make(c.name);
    const std::vector<Leaf> got = zevtest::Leaves(c.name, obj.get());
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].path, want[i].path) << c.name;
      EXPECT_EQ(got[i].type, want[i].type) << c.name << "." << got[i].path;
      EXPECT_EQ(got[i].bits, want[i].bits) << c.name << "." << got[i].path << std::hex << " 0x" << got[i].bits;
    }
  }
}

// The exceptions to the start-value rule that matter most, spelled out once more against the C++
// record rather than the schema, so a slip in the schema cannot hide a slip in a header.
TEST(RecordSchema, StartValueExceptionsOfTheClassTables) {
  const zev::StandardRecord rec;
  const auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  const auto d = [](double v) { return std::bit_cast<uint64_t>(v); };
  EXPECT_EQ(f(rec.slc.calE), 0x7FA00000u);
  EXPECT_EQ(f(rec.parent.mrccpar.eff), 0u);
  EXPECT_EQ(f(rec.parent.mrccpar.pur), 0u);
  EXPECT_EQ(rec.sel.remid.nmuid, 18446744073709551615ull);
  EXPECT_EQ(rec.sel.remid.bestidx, 18446744073709551615ull);
  EXPECT_EQ(rec.sel.remid.bestidx3d, 18446744073709551615ull);
  EXPECT_EQ(rec.sel.remid.pdg, -1);
  EXPECT_EQ(rec.sel.remid.cont, -1);
  EXPECT_EQ(f(rec.sel.elecid.anne), 0u);
  EXPECT_EQ(f(rec.sel.elecid.ann), 0x7FA00000u);
  const zev::SRTrack trk;
  EXPECT_EQ(trk.nhit, 65535);
  EXPECT_EQ(trk.nplane, 65535);
  EXPECT_EQ(trk.maxplanecont, 0);
  EXPECT_EQ(trk.maxplanegap, 0);
  const zev::SRShower shw;
  for (unsigned short n : {shw.nhit, shw.nhitx, shw.nhity, shw.nplane, shw.maxplanecont, shw.maxplanegap,
                           shw.nplanex, shw.nplaney})
    EXPECT_EQ(n, 65535);
  const zev::SRProng png;
  for (unsigned short n : {png.nhit, png.nhitx, png.nhity, png.nplane, png.maxplanecont, png.maxplanegap})
    EXPECT_EQ(n, 0);
  const zev::SRNeutrino nu;
  const zev::SRTruth truth;
  EXPECT_EQ(nu.pdg, -1);
  EXPECT_TRUE(nu.iscc);
  EXPECT_EQ(nu.nhitslc, 4294967295u);
  EXPECT_EQ(nu.nhittot, 4294967295u);
  EXPECT_EQ(truth.pdg, 0);
  EXPECT_EQ(truth.nhitslc, 0u);
  EXPECT_EQ(truth.nhittot, 0u);
  EXPECT_EQ(d(nu.beam.tv.X()), 0x7FF4000000000000ull);
  EXPECT_EQ(d(nu.beam.ppv.Z()), 0x7FF4000000000000ull);
  EXPECT_EQ(f(nu.beam.runjob), 0u);
  const zev::SRGenerator gen;
  EXPECT_EQ(gen.fVisEfraction, 1.0);
  EXPECT_EQ(gen.visEinslc, 0.0);
  EXPECT_EQ(d(gen.fgQ2), 0x7FF4000000000000ull);
  const zev::SRTrkME me;
  EXPECT_EQ(me.trkidx, -1);
  EXPECT_EQ(me.view, zev::kX);
  const zev::SRNueSandbox& sb = rec.sand.nue;
  EXPECT_EQ(sb.evtminx, 99999.f);
  EXPECT_EQ(sb.evtmaxz, -99999.f);
  EXPECT_EQ(sb.evtgaptns, 100000000.f);
  EXPECT_EQ(sb.evtncelltoedge, 10000);
  EXPECT_EQ(sb.sh1ncelltoedge, 10000);
  EXPECT_EQ(sb.sh2pid, -1);
  EXPECT_EQ(sb.sh1totalL, -5.f);
  EXPECT_EQ(sb.maxgap, -5);
  EXPECT_EQ(f(sb.mincellwallcosmic), 0u);
  EXPECT_EQ(f(sb.fracangchanges), 0x7FA00000u);
}

// ---- class traits ------------------------------------------------------------------------------
template <class T>
concept HasSetDefault = requires(T t) { t.setDefault(); };
template <class T>
concept HasFillSizes = requires(T t) { t.fillSizes(); };

struct Traits {
  bool polymorphic, virtualDestructor, setDefault, fillSizes;
  std::function<void(void*)> callSetDefault;
};

template <class T>
Traits TraitsOf() {
  Traits t{std::is_polymorphic_v<T>, std::has_virtual_destructor_v<T>, HasSetDefault<T>, HasFillSizes<T>, {}};
  if constexpr (HasSetDefault<T>) t.callSetDefault = [](void* p) { static_cast<T*>(p)->setDefault(); };
  static_assert(std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>);
  return t;
}

const std::map<std::string, Traits>& AllTraits() {
  static const std::map<std::string, Traits> traits = {
#define ZEV_TRAITS(C) {"zev::" #C, TraitsOf<zev::C>()},
      ZEV_RECORD_CLASSES(ZEV_TRAITS)
#undef ZEV_TRAITS
  };
  return traits;
}

TEST(RecordSchema, VirtualSetDefaultAndFillSizesWhereTheSchemaSays) {
  ASSERT_EQ(AllTraits().size(), Schema().size());
  std::set<std::string> held;
  for (const SchemaClass& c : Schema())
    for (const auto& f : c.fields) held.insert(f.type.rfind("std::vector<", 0) == 0 ? f.type.substr(12, f.type.size() - 13) : f.type);
  for (const SchemaClass& c : Schema()) {
    ASSERT_TRUE(AllTraits().count(c.name)) << c.name;
    const Traits& t = AllTraits().at(c.name);
    EXPECT_EQ(t.polymorphic, c.Has("virtual")) << c.name;
    EXPECT_EQ(t.virtualDestructor, c.Has("virtual")) << c.name;
    EXPECT_EQ(t.setDefault, c.Has("setDefault")) << c.name;
    EXPECT_EQ(t.fillSizes, c.Has("fillSizes")) << c.name;
    EXPECT_EQ(held.count(c.name) == 0, c.Has("unreachable") || c.name == "zev::StandardRecord") << c.name;
  }
}

// ---- setDefault() ------------------------------------------------------------------------------
/// The leaves of a filled object after setDefault(), as the schema's column says: listed fields
/// take the column's value, vectors marked "cleared" lose their elements, the rest keeps its bits.
std::vector<Leaf> AfterSetDefault(const SchemaClass& c, const std::vector<Leaf>& before) {
  std::vector<Leaf> out;
  for (const Leaf& l : before) {
    const std::string name = l.path.substr(0, l.path.find_first_of(".["));
    const zevtest::SchemaField* f = nullptr;
    for (const auto& field : c.fields)
      if (field.name == name) f = &field;
    if (!f || f->setDefault == "unchanged") {
      out.push_back(l);
      continue;
    }
    if (f->setDefault == "cleared") {
      if (l.path == name) out.push_back({l.path, l.type, 0});
      continue;
    }
    if (f->type == "TVector3") {
      const std::string v = f->setDefault.substr(1, f->setDefault.find(',') - 1);  // equal components
      out.push_back({l.path, l.type, zevtest::ValueBits(8, v)});
      continue;
    }
    out.push_back({l.path, l.type, zevtest::ValueBits(l.type, f->setDefault)});
  }
  return out;
}

// One case per class: filled from a seed (vectors of records filled too, so a setDefault() that
// called its members' or touched a vector would show), then every listed field has the column's
// value and every other field its bits.
TEST(RecordSetDefault, ListedFieldsTakeTheColumnAndTheRestKeepsItsBits) {
  int classes = 0;
  for (const SchemaClass& c : Schema()) {
    if (!c.Has("setDefault")) continue;
    ++classes;
    for (unsigned seed : {1u, 2u}) {
      Object obj = Make(c.name);
      zevtest::Fill(c.name, obj.get(), seed);
      const std::vector<Leaf> before = zevtest::Leaves(c.name, obj.get());
      AllTraits().at(c.name).callSetDefault(obj.get());
      const std::vector<Leaf> after = zevtest::Leaves(c.name, obj.get());
      EXPECT_EQ(zevtest::Differences(after, AfterSetDefault(c, before)), std::vector<std::string>{}) << c.name;
    }
  }
  EXPECT_EQ(classes, 23);
}

// The cases the class tables single out, against the C++ classes directly.
TEST(RecordSetDefault, CasesTheClassTablesSingleOut) {
  zev::SRVeto veto;
  veto.setDefault();
  EXPECT_TRUE(veto.passthru && veto.passthruold && veto.passangle && veto.passanglefirstanal && veto.keep);
  EXPECT_EQ(veto.ncell, -5);

  zev::SRRemid remid;  // a slice without Kalman tracks
  remid.setDefault();
  remid.fillSizes();
  EXPECT_TRUE(remid.muid.empty());
  EXPECT_EQ(remid.nmuid, 0u);
  EXPECT_EQ(remid.bestidx, 999u);
  EXPECT_EQ(remid.bestidx3d, 999u);
  zev::SRRemid filled;
  filled.muid.resize(3);
  filled.fillSizes();
  filled.setDefault();
  EXPECT_TRUE(filled.muid.empty());
  EXPECT_EQ(filled.nmuid, 0u);

  zev::SRNumuEnergy numu;
  numu.setDefault();
  EXPECT_EQ(numu.ndtrktranx, 999.f);
  EXPECT_EQ(numu.ndtrktrany, 999.f);
  EXPECT_EQ(numu.E, -5.f);

  zev::SRElastic vtx;
  vtx.vtx.SetXYZ(1, 2, 3);
  vtx.png3D.resize(2);
  vtx.fillSizes();
  vtx.setDefault();
  EXPECT_EQ(vtx.vtx, TVector3(0, 0, 0));  // the origin, not (-5, -5, -5)
  EXPECT_EQ(vtx.time, -5.f);
  EXPECT_EQ(vtx.png3D.size(), 2u);
  EXPECT_EQ(vtx.ntot, 2u);

  zev::SRBeam beam;
  beam.runjob = 12;
  beam.potnum = 34;
  beam.setDefault();
  EXPECT_EQ(beam.runjob, 12.f);
  EXPECT_EQ(beam.potnum, 34);
  EXPECT_EQ(beam.tv, TVector3(-5, -5, -5));
  EXPECT_EQ(beam.tptype, -5);

  zev::SRTruthBranch mc;  // a recorded event: empty truth, favourite indices -5
  mc.nu.resize(1);
  mc.nnu = 1;
  mc.setDefault();
  EXPECT_EQ(mc.nu.size(), 1u);
  EXPECT_EQ(mc.nnu, 1);
  for (short i : {mc.faveidxeff, mc.faveidxenergy, mc.faveidxpur, mc.faveidxeffpur, mc.faveidxeffthenpur})
    EXPECT_EQ(i, -5);

  zev::SRContain contain;
  contain.numucontain = contain.nuecontain = true;
  contain.setDefault();
  EXPECT_FALSE(contain.numucontain || contain.nuecontain);
  zev::SRCosRej cosrej;
  cosrej.cvetocont = cosrej.cvetoangleweak = cosrej.cvetoanglestrong = true;
  cosrej.setDefault();
  EXPECT_FALSE(cosrej.cvetocont || cosrej.cvetoangleweak || cosrej.cvetoanglestrong);

  zev::SRELid elecid;
  elecid.shwlid.resize(2);
  elecid.fillSizes();
  elecid.setDefault();
  EXPECT_EQ(elecid.shwlid.size(), 2u);
  EXPECT_EQ(elecid.nshwlid, 2u);
  EXPECT_EQ(elecid.anne, -5.f);
  EXPECT_EQ(std::bit_cast<uint32_t>(elecid.shwlid[0].ann), 0x7FA00000u);  // its elements' are not called
}

// ---- fillSizes() and copies --------------------------------------------------------------------
TEST(RecordFillSizes, CountersFollowTheVectorsAtTheMomentOfTheCall) {
  zev::StandardRecord rec;
  rec.trk.fillSizes();
  rec.shw.fillSizes();
  rec.vtx.fillSizes();
  rec.me.fillSizes();
  rec.energy.fillSizes();
  rec.sel.remid.fillSizes();
  rec.sel.elecid.fillSizes();
  for (size_t n : {rec.trk.nkalman, rec.trk.ndiscrete, rec.trk.ndiscrete2d, rec.trk.ncosmic, rec.shw.nshwlid,
                   rec.vtx.nelastic, rec.me.nkalman, rec.me.ndiscrete, rec.me.ncosmic, rec.me.nslc,
                   rec.energy.nshwlid, rec.sel.remid.nmuid, rec.sel.elecid.nshwlid})
    EXPECT_EQ(n, 0u);

  rec.trk.kalman.resize(3);
  rec.trk.discrete.resize(1);
  rec.trk.discrete2d.resize(2);
  rec.trk.cosmic.resize(4);
  rec.me.trkkalman.resize(1);
  rec.me.trkdiscrete.resize(2);
  rec.me.trkcosmic.resize(3);
  rec.me.slc.resize(4);
  rec.energy.shwlid.resize(2);
  rec.energy.mutrkE.resize(3);
  rec.trk.fillSizes();
  rec.me.fillSizes();
  rec.energy.fillSizes();
  EXPECT_EQ(std::vector<size_t>({rec.trk.nkalman, rec.trk.ndiscrete, rec.trk.ndiscrete2d, rec.trk.ncosmic}),
            std::vector<size_t>({3, 1, 2, 4}));
  EXPECT_EQ(std::vector<size_t>({rec.me.nkalman, rec.me.ndiscrete, rec.me.ncosmic, rec.me.nslc}),
            std::vector<size_t>({1, 2, 3, 4}));
  EXPECT_EQ(rec.energy.nshwlid, 2u);  // mutrkE has no counter: its length is its only count

  rec.trk.kalman.emplace_back();  // grown after the call: the counter is one short
  EXPECT_EQ(rec.trk.nkalman, rec.trk.kalman.size() - 1);

  // The vertex branch refreshes every vertex: ntot is the sum, a vertex without prongs reads 0.
  rec.vtx.elastic.resize(2);
  rec.vtx.elastic[0].png3D.resize(3);
  rec.vtx.elastic[0].png2D.resize(2);
  rec.vtx.fillSizes();
  EXPECT_EQ(rec.vtx.nelastic, 2u);
  EXPECT_EQ(rec.vtx.elastic[0].npng3d, 3u);
  EXPECT_EQ(rec.vtx.elastic[0].npng2d, 2u);
  EXPECT_EQ(rec.vtx.elastic[0].ntot, 5u);
  EXPECT_EQ(rec.vtx.elastic[1].ntot, 0u);
}

TEST(RecordCopy, CopiesAreDeepAndIndependent) {
  zev::StandardRecord rec;
  zevtest::Fill("zev::StandardRecord", &rec, 7);
  zev::StandardRecord copy = rec;
  EXPECT_EQ(zevtest::Leaves("zev::StandardRecord", &copy), zevtest::Leaves("zev::StandardRecord", &rec));
  const auto before = zevtest::Leaves("zev::StandardRecord", &rec);
  copy.vtx.elastic.at(0).png3D.emplace_back();
  copy.mc.nu.at(0).prim.clear();
  copy.sel.remid.muid.at(0).pid = 42;
  zev::StandardRecord assigned;
  assigned = copy;
  assigned.trk.kalman.clear();
  EXPECT_EQ(zevtest::Leaves("zev::StandardRecord", &rec), before);
  EXPECT_FALSE(copy.trk.kalman.empty());
}

}  // namespace
