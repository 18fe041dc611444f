// The break-point fit producer in jobs on the tiny far detector: a fixture producer puts hits,
// slices, vertices, prongs and their associations as each case asks; the fit's tracks,
// associations and ntuples are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BreakPointFitter/BreakPoint.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "RecoBaseHit/CellHit.h"
#include "TFile.h"
#include "TNtuple.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"


namespace bptest {

/// One prong of the fixture: a straight line sampled plane by plane (one hit per plane crossed).
struct ProngSpec {
  TVector3 start, dir;
  unsigned int maxX = 99, maxY = 99;  // at most this many hits of each view
  geo::View_t view = geo::kXorY;      // kX / kY: a two-dimensional prong of that view
};
struct SliceSpec {
  std::vector<ProngSpec> prongs;
  int vertices = 1;
  bool noise = false;
};
struct Scenario {
  std::vector<SliceSpec> slices;
  bool sliceVertex = true, sliceProng = true, vertexProng = false;
};
Scenario gScenario;

/// The hits of every prong of the scenario, in order: one per plane the line crosses.
struct Plan {
  std::vector<rb::CellHit> hits;
  std::vector<std::vector<std::size_t>> prongHits;  // per prong (all slices in order)
};

Plan MakePlan(const geo::GeometryBase& geom)
{
  Plan plan;
  for (const SliceSpec& s : gScenario.slices) {
    for (const ProngSpec& p : s.prongs) {
      std::vector<std::size_t> mine;
      unsigned int nx = 0, ny = 0;
      for (unsigned int ip = 0; ip < geom.NPlanes(); ++ip) {
        const geo::PlaneGeo* plane = geom.Plane(ip);
        if (p.view != geo::kXorY && plane->View() != p.view) continue;
        unsigned int& count = plane->View() == geo::kX ? nx : ny;
        if (count >= (plane->View() == geo::kX ? p.maxX : p.maxY)) continue;
        double c[3];
        plane->Cell(0)->GetCenter(c);
        const double t = (c[2] - p.start.Z()) / p.dir.Z();
        if (t < 0) continue;
        const TVector3 at = p.start + t * p.dir;
        const int coord = plane->View() == geo::kX ? 0 : 1;
        int best = -1;
        double bestD = 1e9;
        for (unsigned int k = 0; k < plane->Ncells(); ++k) {
          double cc[3];
          plane->Cell(k)->GetCenter(cc);
          const double d = std::fabs(cc[coord] - at[coord]);
          if (d < bestD) bestD = d, best = k;
        }
        if (best < 0 || bestD > plane->Cell(best)->HalfW()) continue;
        rb::CellHit h;
        h.SetPlane(ip);
        h.SetCell(best);
        h.SetView(plane->View());
        h.SetPE(100);
        h.SetTNS(1000 + t / 30, true);
        plan.hits.push_back(h);
        mine.push_back(plan.hits.size() - 1);
        ++count;
      }
      plan.prongHits.push_back(mine);
    }
  }
  return plan;
}

/// Puts the scenario's hits.
class BPFixtureHits : public art::EDProducer {
public:
  explicit BPFixtureHits(const fhicl::ParameterSet&) { produces<std::vector<rb::CellHit>>(); }
  void produce(art::Event& evt) override
  {
    evt.put(std::make_unique<std::vector<rb::CellHit>>(MakePlan(*art::ServiceHandle<geo::Geometry>()).hits));
  }
};

/// Puts slices, vertices, prongs and the associations the scenario asks for.
class BPFixture : public art::EDProducer {
public:
  explicit BPFixture(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<rb::Vertex>>();
    produces<std::vector<rb::Prong>>();
    produces<art::Assns<rb::Cluster, rb::Vertex>>();
    produces<art::Assns<rb::Cluster, rb::Prong>>();
    produces<art::Assns<rb::Vertex, rb::Prong>>();
  }

  void produce(art::Event& evt) override
  {
    const Plan plan = MakePlan(*art::ServiceHandle<geo::Geometry>());
    art::Handle<std::vector<rb::CellHit>> hitHandle;
    evt.getByLabel("fixhits", hitHandle);
    auto slices = std::make_unique<std::vector<rb::Cluster>>();
    auto vertices = std::make_unique<std::vector<rb::Vertex>>();
    auto prongs = std::make_unique<std::vector<rb::Prong>>();
    auto sv = std::make_unique<art::Assns<rb::Cluster, rb::Vertex>>();
    auto sp = std::make_unique<art::Assns<rb::Cluster, rb::Prong>>();
    auto vp = std::make_unique<art::Assns<rb::Vertex, rb::Prong>>();
    std::size_t iprong = 0;
    for (const SliceSpec& s : gScenario.slices) {
      art::PtrVector<rb::CellHit> sliceHits;
      const std::size_t firstProng = prongs->size(), firstVertex = vertices->size();
      for (const ProngSpec& p : s.prongs) {
        art::PtrVector<rb::CellHit> ph;
        for (std::size_t k : plan.prongHits[iprong]) ph.push_back(art::Ptr<rb::CellHit>(hitHandle, k));
        ++iprong;
        for (const auto& h : ph) sliceHits.push_back(h);
        if (p.view == geo::kXorY) {
          prongs->emplace_back(ph, p.start, p.dir, 0);
        }
        else {
          const double v0 = p.view == geo::kX ? p.start.X() : p.start.Y();
          const double dv = p.view == geo::kX ? p.dir.X() : p.dir.Y();
          prongs->emplace_back(ph, p.view, v0, p.start.Z(), dv, p.dir.Z(), 0);
        }
      }
      slices->emplace_back(sliceHits, 0);
      slices->back().SetNoise(s.noise);
      const TVector3 v = s.prongs.empty() ? TVector3(0, 0, 10) : s.prongs[0].start;
      for (int k = 0; k < s.vertices; ++k) vertices->emplace_back(v.X(), v.Y(), v.Z(), 1000);
      if (gScenario.sliceVertex && s.vertices > 0) {
        util::CreateAssn(*this, evt, *slices, *vertices, *sv, firstVertex, vertices->size());
      }
      if (gScenario.sliceProng && !s.prongs.empty()) {
        util::CreateAssn(*this, evt, *slices, *prongs, *sp, firstProng, prongs->size());
      }
      if (gScenario.vertexProng && s.vertices > 0 && !s.prongs.empty()) {
        util::CreateAssn(*this, evt, *vertices, *prongs, *vp, firstProng, prongs->size(), firstVertex);
      }
    }
    evt.put(std::move(slices));
    evt.put(std::move(vertices));
    evt.put(std::move(prongs));
    if (gScenario.sliceVertex) evt.put(std::move(sv));
    if (gScenario.sliceProng) evt.put(std::move(sp));
    if (gScenario.vertexProng) evt.put(std::move(vp));
  }
};

}  // namespace bptest

DEFINE_ART_MODULE(bptest::BPFixtureHits)
DEFINE_ART_MODULE(bptest::BPFixture)

namespace {

using bptest::ProngSpec;
using bptest::Scenario;
using bptest::SliceSpec;

const char* kDet =
    "{ FiducialVolumeXHi: 20 FiducialVolumeXLo: 20 FiducialVolumeYHi: 20 FiducialVolumeYLo: 20 "
    "FiducialVolumeZHi: 20 FiducialVolumeZLo: 20 BigBoxUsed: false BigBoxRange: 0 }";

const char* kAllOff =
    "DebugHitList0: false DebugHitList1: false DebugScatSurf: false DebugFitList0: false DebugFitList1: false "
    "LogResiduals: false FillTrackNt: false FillExceptNt: false";
const char* kAllOn =
    "DebugHitList0: true DebugHitList1: true DebugScatSurf: true DebugFitList0: true DebugFitList1: true "
    "LogResiduals: true FillTrackNt: true FillExceptNt: true";

struct Seen {
  bool tracksFound = false, vertexAssnsFound = false, sliceAssnsFound = false;
  std::vector<rb::Track> tracks;
  std::vector<std::size_t> trackVertexKey, trackSliceKey;
  std::vector<int> trackVertexProductIsVertices;
};

struct Result {
  Seen seen;
  std::map<std::string, long long> rows;  // ntuple name -> entries (absent: not in the file)
  std::unique_ptr<TFile> file;
  std::string err;
  std::string path;
};

std::string Config(const std::string& keys, const std::string& hist, const std::string& extra = "")
{
  return "process_name: BPJob\nservices: { Geometry: { GDML: \"Geometry/gdml/far-tiny16.gdml\" StoreTempGeo: "
         "\"/tmp\" fd: " +
         std::string(kDet) + " nd: " + kDet + " rozi: " + kDet + " } TFileService: { fileName: \"" + hist +
         "\" } }\nphysics: { producers: { fixhits: { module_type: BPFixtureHits } fix: { module_type: BPFixture } bp: { module_type: BreakPoint " + keys +
         " SliceLabel: \"fix\" VertexLabel: \"fix\" ClusterLabel: \"fix\" ClusterInstance: \"\" NhitX: 2 "
         "NhitY: 2 Nhit: 4 Chi2Cutoff: 10 dStol: 20 dXtol: 0.5 dTtol: 0.25 " +
         extra + " } } p: [fixhits, fix, bp] trigger_paths: [p] }\n";
}

Result RunJob(const Scenario& scenario, const std::string& keys, const std::string& extra = "", int events = 1)
{
  static int count = 0;
  // Per process: ctest runs this program for more than one test at a time.
  const std::string hist =
      testing::TempDir() + "bp_" + std::to_string(::getpid()) + "_" + std::to_string(++count) + ".root";
  std::remove(hist.c_str());
  bptest::gScenario = scenario;
  Result r;
  r.path = hist;
  {
    art::test::TestJob job(Config(keys, hist, extra));
    for (int e = 1; e <= events; ++e) job.addEvent({1, 1, static_cast<unsigned>(e)});
    job.onEvent([&](const art::Event& e) {
      art::Handle<std::vector<rb::Track>> tracks;
      art::Handle<art::Assns<rb::Track, rb::Vertex>> tv;
      art::Handle<art::Assns<rb::Track, rb::Cluster>> ts;
      r.seen.tracksFound = e.getByLabel("bp", tracks);
      r.seen.vertexAssnsFound = e.getByLabel("bp", tv);
      r.seen.sliceAssnsFound = e.getByLabel("bp", ts);
      if (tracks.isValid()) r.seen.tracks = *tracks;
      if (tv.isValid()) {
        for (const auto& pair : *tv) r.seen.trackVertexKey.push_back(pair.second.key());
      }
      if (ts.isValid()) {
        for (const auto& pair : *ts) r.seen.trackSliceKey.push_back(pair.second.key());
      }
    });
    testing::internal::CaptureStderr();
    try {
      job.run();
    }
    catch (const std::exception& e) {
      r.err = testing::internal::GetCapturedStderr();
      ADD_FAILURE() << e.what();
      return r;
    }
    r.err = testing::internal::GetCapturedStderr();
  }
  r.file.reset(TFile::Open(hist.c_str()));
  if (r.file && !r.file->IsZombie()) {
    for (const char* name : {"hits0", "hits1", "scat", "fit0", "fit1", "resid", "trks", "except"}) {
      if (auto* nt = r.file->Get<TNtuple>((std::string("bp/") + name).c_str())) r.rows[name] = nt->GetEntries();
    }
  }
  return r;
}

// A muon-like prong crossing the whole tiny detector at a slant.
ProngSpec Good(double y0 = 0) { return ProngSpec{TVector3(-20, y0 - 15, 1), TVector3(0.3, 0.25, 1).Unit()}; }

TEST(BreakPoint, OneGoodProngGivesOneTrackAssociatedWithVertexAndSlice)
{
  Scenario s;
  s.slices = {SliceSpec{{Good()}}};
  const Result r = RunJob(s, kAllOff);
  ASSERT_EQ(r.seen.tracks.size(), 1u);
  const rb::Track& t = r.seen.tracks[0];
  EXPECT_EQ(t.ID(), 0);
  ASSERT_GE(t.NTrajectoryPoints(), 3u);
  EXPECT_EQ(t.TrajectoryPoint(0), t.TrajectoryPoint(1));
  const TVector3 d = (t.TrajectoryPoint(2) - t.TrajectoryPoint(1)).Unit();
  EXPECT_NEAR(t.Dir().Dot(d), 1, 1e-9);
  EXPECT_GT(t.Dir().Dot(Good().dir), 0.95);  // beam-going: the first point is upstream
  EXPECT_GE(t.NCell(), 14u);  // one cell per plane crossed
  ASSERT_EQ(r.seen.trackVertexKey.size(), 1u);
  ASSERT_EQ(r.seen.trackSliceKey.size(), 1u);
  EXPECT_EQ(r.seen.trackVertexKey[0], 0u);
  EXPECT_EQ(r.seen.trackSliceKey[0], 0u);
  EXPECT_TRUE(r.rows.empty()) << "every key off: no ntuple";
}

TEST(BreakPoint, WithoutSliceToVertexAssociationNothingIsPutAndOneWarning)
{
  Scenario s;
  s.slices = {SliceSpec{{Good()}}};
  s.sliceVertex = false;
  const Result r = RunJob(s, kAllOff, "", 3);
  EXPECT_FALSE(r.seen.tracksFound);
  EXPECT_FALSE(r.seen.vertexAssnsFound);
  EXPECT_FALSE(r.seen.sliceAssnsFound);
  std::size_t warnings = 0;
  for (std::size_t at = r.err.find("\"VertexLabel\""); at != std::string::npos;
       at = r.err.find("\"VertexLabel\"", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 1u) << r.err;
}

struct SelectCase {
  const char* name;
  Scenario scenario;
  std::string extra;
  std::size_t tracks;
  std::vector<std::size_t> sliceKeys;
};

class Selection : public testing::TestWithParam<SelectCase> {};

TEST_P(Selection, WhichProngsAreFitted)
{
  const SelectCase& c = GetParam();
  const Result r = RunJob(c.scenario, kAllOff, c.extra);
  EXPECT_EQ(r.seen.tracks.size(), c.tracks);
  EXPECT_EQ(r.seen.trackSliceKey, c.sliceKeys);
}

Scenario Make(std::vector<SliceSpec> slices, bool sliceProng = true, bool vertexProng = false)
{
  Scenario s;
  s.slices = std::move(slices);
  s.sliceProng = sliceProng;
  s.vertexProng = vertexProng;
  return s;
}

ProngSpec Capped(unsigned int nx, unsigned int ny)
{
  ProngSpec p = Good();
  p.maxX = nx;
  p.maxY = ny;
  return p;
}

ProngSpec TwoD()
{
  ProngSpec p = Good();
  p.view = geo::kX;
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    testing::Values(
        SelectCase{"twoVerticesSkipped", Make({SliceSpec{{Good()}, 2}, SliceSpec{{Good(5)}}}), "", 1, {1}},
        SelectCase{"noVertexSkipped", Make({SliceSpec{{Good()}, 0}}), "", 0, {}},
        SelectCase{"noiseSliceSkipped", Make({SliceSpec{{Good()}, 1, true}}), "", 0, {}},
        SelectCase{"twoDimensionalNeverFitted", Make({SliceSpec{{TwoD()}}}), "NhitY: 0 Nhit: 0", 0, {}},
        SelectCase{"hitCountsSixFiveSkippedSixSixFitted",
                   Make({SliceSpec{{Capped(6, 5)}}, SliceSpec{{Capped(6, 6)}}}), "NhitX: 5 NhitY: 5 Nhit: 12", 1,
                   {1}},
        SelectCase{"vertexToProngWhenNoSliceToProng", Make({SliceSpec{{Good()}}}, false, true), "", 1, {0}},
        SelectCase{"noProngAssociationAtAll", Make({SliceSpec{{Good()}}}, false, false), "", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BreakPoint, EveryNtupleOnHasItsRowCounts)
{
  Scenario s;
  s.slices = {SliceSpec{{Capped(1, 1), Good()}}};  // prong 0 fails the hit counts
  const Result r = RunJob(s, kAllOn);
  ASSERT_EQ(r.seen.tracks.size(), 1u);
  const long long n = r.seen.tracks[0].NCell();
  const long long N = static_cast<long long>(r.seen.tracks[0].NTrajectoryPoints()) - 3;
  EXPECT_EQ(r.rows.at("hits0"), n);
  EXPECT_EQ(r.rows.at("hits1"), n);
  EXPECT_EQ(r.rows.at("scat"), N);
  EXPECT_EQ(r.rows.at("fit1"), N + 2);
  EXPECT_EQ(r.rows.at("resid"), 2 * n + 2 * N);
  EXPECT_EQ(r.rows.at("trks"), 1);
  EXPECT_EQ(r.rows.count("except"), 0u);
  EXPECT_EQ(r.rows.count("fit0"), 0u);
  // The track row names the prong's place in its slice (prong 0 was skipped).
  TNtuple* trks = r.file->Get<TNtuple>("bp/trks");
  float trk = -1, p = -1, l = -1, theta = -1;
  trks->SetBranchAddress("trk", &trk);
  trks->SetBranchAddress("p", &p);
  trks->SetBranchAddress("l", &l);
  trks->SetBranchAddress("theta", &theta);
  trks->GetEntry(0);
  EXPECT_EQ(trk, 1);
  EXPECT_GT(l, 90);
  EXPECT_GT(p, 0.05);
  EXPECT_LT(theta, 45);
}

TEST(BreakPoint, EveryNtupleIncludingExceptionsForAnIndependentReader)
{
  // A prong whose fit throws and a good one: all seven filled ntuples in one file, kept for the
  // JSROOT check when BPFIT_NTUPLE_FILE names where.
  ProngSpec oneView = Good();
  oneView.maxY = 0;
  Scenario s;
  s.slices = {SliceSpec{{oneView, Good()}}};
  const Result r = RunJob(s, kAllOn, "NhitY: 0 Nhit: 2");
  for (const char* name : {"hits0", "hits1", "scat", "fit1", "resid", "trks", "except"}) {
    EXPECT_EQ(r.rows.count(name), 1u) << name;
  }
  if (const char* keep = std::getenv("BPFIT_NTUPLE_FILE")) {
    std::ifstream in(r.path, std::ios::binary);
    std::ofstream out(keep, std::ios::binary);
    out << in.rdbuf();
  }
}

TEST(BreakPoint, AFitThatThrowsIsRecordedAndTheNextProngIsFitted)
{
  // A 3-D prong whose hits are all of view x: the other view's completion throws.
  ProngSpec oneView = Good();
  oneView.maxY = 0;
  Scenario s;
  s.slices = {SliceSpec{{oneView, Good()}}};
  for (const bool except : {true, false}) {
    const std::string keys = std::string(kAllOff) + (except ? "" : "");
    const Result r = RunJob(s, except ? std::string(kAllOff).replace(std::string(kAllOff).find("FillExceptNt: false"),
                                                                   19, "FillExceptNt: true")
                                      : std::string(kAllOff),
                            "NhitY: 0 Nhit: 2");
    EXPECT_EQ(r.seen.tracks.size(), 1u);
    EXPECT_EQ(r.seen.trackSliceKey.size(), 1u);
    EXPECT_NE(r.err.find("kNn"), std::string::npos) << "printed either way";
    EXPECT_EQ(r.rows.count("except"), except ? 1u : 0u);
    if (except) {
      EXPECT_EQ(r.rows.at("except"), 1);
    }
  }
}

TEST(BreakPoint, BadConfigurationNamesTheKey)
{
  struct Case {
    const char* name;
    std::string extra;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"zeroStep", "dStol: 0", "dStol"},
      {"negativeRadiation", "dXtol: -1", "dXtol"},
      {"zeroEnergy", "dTtol: 0", "dTtol"},
      {"wrongType", "NhitX: \"many\"", "NhitX"},
  };
  for (const Case& c : cases) {
    const std::string hist = testing::TempDir() + "bp_bad_" + std::to_string(::getpid()) + ".root";
    // A later key overrides the earlier one of the same name.
    art::test::TestJob job(Config(kAllOff, hist, c.extra));
    job.addEvent({1, 1, 1});
    bptest::gScenario = Scenario();
    try {
      job.run();
      ADD_FAILURE() << c.name << " ran";
    }
    catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

}  // namespace

namespace {

TEST(BreakPoint, TracksAndBothAssociationsReadBackFromAnEventFile)
{
  const std::string tag = std::to_string(::getpid());
  const std::string events = testing::TempDir() + "bp_events_" + tag + ".root";
  const std::string hist = testing::TempDir() + "bp_events_hist_" + tag + ".root";
  std::remove(events.c_str());
  Scenario s;
  s.slices = {SliceSpec{{Good()}}, SliceSpec{{Good(20)}}};
  bptest::gScenario = s;
  std::string config = Config(kAllOff, hist);
  config.replace(config.rfind("trigger_paths: [p] }"), std::string("trigger_paths: [p] }").size(),
                 "trigger_paths: [p] e: [out] end_paths: [e] }\noutputs: { out: { module_type: RootOutput "
                 "fileName: \"" + events + "\" } }");
  {
    art::test::TestJob job(config);
    job.addEvent({1, 1, 1});
    job.run();
  }
  std::vector<std::size_t> perSlice, perVertex;
  std::size_t tracks = 0;
  {
    art::test::TestJob job("process_name: BPRead\nsource: { module_type: RootInput fileNames: [\"" + events +
                           "\"] }\nphysics: { }\n");
    job.onEvent([&](const art::Event& e) {
      art::Handle<std::vector<rb::Cluster>> slices;
      art::Handle<std::vector<rb::Vertex>> vertices;
      art::Handle<std::vector<rb::Track>> t;
      ASSERT_TRUE(e.getByLabel("fix", slices));
      ASSERT_TRUE(e.getByLabel("fix", vertices));
      ASSERT_TRUE(e.getByLabel("bp", t));
      tracks = t->size();
      const art::FindManyP<rb::Track> bySlice(slices, e, art::InputTag("bp"));
      const art::FindManyP<rb::Track> byVertex(vertices, e, art::InputTag("bp"));
      ASSERT_TRUE(bySlice.isValid());
      ASSERT_TRUE(byVertex.isValid());
      for (std::size_t i = 0; i < slices->size(); ++i) perSlice.push_back(bySlice.at(i).size());
      for (std::size_t i = 0; i < vertices->size(); ++i) perVertex.push_back(byVertex.at(i).size());
      if (bySlice.at(1).size() == 1) {
        EXPECT_EQ(bySlice.at(1)[0]->NTrajectoryPoints(), (*t)[1].NTrajectoryPoints());
      }
    });
    job.run();
  }
  EXPECT_EQ(tracks, 2u);
  EXPECT_EQ(perSlice, (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(perVertex, (std::vector<std::size_t>{1, 1}));
}

}  // namespace

namespace {

TEST(BreakPoint, ClampMovesPointsOntoTheBoxFaces)
{
  struct Case {
    const char* name;
    double in[3], out[3];
  };
  const Case cases[] = {
      {"inside", {1, -2, 3}, {1, -2, 3}},
      {"aboveTheTop", {0, 140, 50}, {0, 130, 50}},
      {"beyondBothSides", {-200, -150, 50}, {-128, -130, 50}},
      {"beforeTheFront", {5, 5, -3}, {5, 5, 0}},
      {"pastTheBack", {129, 0, 120}, {128, 0, 110}},
  };
  for (const Case& c : cases) {
    double xyz[3] = {c.in[0], c.in[1], c.in[2]};
    bpfit::BreakPoint::ClampToBox(xyz, 128, 130, 110);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(xyz[k], c.out[k]) << c.name << " coordinate " << k;
  }
}

TEST(BreakPoint, OutliersAboveTheCutoffAreDeweighted)
{
  struct Case {
    const char* name;
    double chi2, cutoff;
    double weight, scale;
  };
  const Case cases[] = {
      {"belowTheCutoff", 3, 10, 1, 1},
      {"equalToTheCutoff", 10, 10, 1, 1},
      {"sixteenOverTen", 16, 10, 1e-9, 4},
  };
  for (const Case& c : cases) {
    bpfit::HitList3D hits(1);
    hits.SetHit(0, geo::kX, 1, 2, 3, 0, 0.5, 2, 1.5, 50, 1);
    bpfit::BreakPoint::DeweightOutliers(hits, {c.chi2}, c.cutoff);
    EXPECT_EQ(hits[0].fW, c.weight) << c.name;
    EXPECT_DOUBLE_EQ(hits[0].fSigX, 0.5 * c.scale) << c.name;
    EXPECT_DOUBLE_EQ(hits[0].fSigY, 2 * c.scale) << c.name;
    EXPECT_DOUBLE_EQ(hits[0].fSigZ, 1.5 * c.scale) << c.name;
    EXPECT_EQ(hits[0].fSigT, 50) << c.name;
  }
}

}  // namespace

namespace {

TEST(BreakPoint, DetectorCoordinatesBecomeTheCellsOwnAlongCellCoordinate)
{
  const geo::GeometryBase g(fhicl::ParameterSet::make(
      std::string("GDML: \"Geometry/gdml/far-tiny16.gdml\" StoreTempGeo: \"/tmp\" fd: ") + kDet + " nd: " + kDet +
      " rozi: " + kDet));
  // Plane 14 is read out at -x: its cells' local axis points along -x. Plane 12 is a plain y
  // plane, plane 13 a plain x plane.
  struct Case {
    unsigned int plane;
    int coordinate;
  };
  for (const Case c : {Case{12, 0}, Case{13, 1}, Case{14, 0}}) {
    const geo::CellGeo* cell = g.Plane(c.plane)->Cell(10);
    for (double v : {-60.0, 0.0, 35.5}) {
      const double local = bpfit::BreakPoint::LocalAlongCell(*cell, c.coordinate, v);
      double xyz[3];
      cell->GetCenter(xyz, local);
      EXPECT_NEAR(xyz[c.coordinate], v, 1e-9) << "plane " << c.plane << " at " << v;
    }
  }
  // The east-read plane is where the detector coordinate and the local one differ.
  EXPECT_NEAR(bpfit::BreakPoint::LocalAlongCell(*g.Plane(14)->Cell(10), 0, 35.5), -35.5, 1e-6);
}

}  // namespace
