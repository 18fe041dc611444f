// The fibre-speed study and the per-track DCM times on hand-made records: the fiducial box, the
// hit and plane cuts, the view asymmetry, DCM grouping and order, the weighted mean and spread,
// the record-count rules, and both trees' branch tables against one list.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CalibrationDataProducts/Products.h"
#include "TFile.h"
#include "TBranchElement.h"
#include "TLeaf.h"
#include "TTree.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace tstest {

// One hit: [view, plane, diblock, dcm, pe, tns, readDist, flightLen].
caldp::PCHit Hit(const std::vector<double>& v)
{
  caldp::PCHit h;
  h.SetView(v[0] == 0 ? geo::kX : geo::kY);
  h.SetPlane(int(v[1]));
  h.SetCell(3);
  h.SetDiblock(int(v[2]));
  h.SetDCM(int(v[3]));
  h.SetPE(float(v[4]));
  h.SetTNS(float(v[5]));
  h.SetReadDist(float(v[6]));
  h.SetFlightLen(float(v[7]));
  return h;
}

// Tracks (Start, Stop) and "pchits" hits of instance "XY" (empty "Z", "Avg") with
// their track associations, per entry of "Tracks".
class StudyHits : public art::EDProducer {
public:
  explicit StudyHits(const fhicl::ParameterSet& p) : fTracks(p.get<std::vector<fhicl::ParameterSet>>("Tracks"))
  {
    for (const char* i : {"XY", "Z", "Avg"}) {
      produces<std::vector<caldp::PCHit>>(i);
      produces<art::Assns<caldp::PCHit, rb::Track>>(i);
    }
    produces<std::vector<rb::Track>>();
  }
  void produce(art::Event& evt) override
  {
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto hits = std::make_unique<std::vector<caldp::PCHit>>();
    auto assns = std::make_unique<art::Assns<caldp::PCHit, rb::Track>>();
    for (std::size_t t = 0; t < fTracks.size(); ++t) {
      const auto s = fTracks[t].get<std::vector<double>>("Start"), e = fTracks[t].get<std::vector<double>>("Stop");
      rb::Track track;
      track.SetStart(TVector3(s[0], s[1], s[2]));
      track.AppendTrajectoryPoint(TVector3(e[0], e[1], e[2]));
      tracks->push_back(track);
      const std::size_t begin = hits->size();
      for (const auto& h : fTracks[t].get<std::vector<std::vector<double>>>("Hits")) hits->push_back(Hit(h));
      const art::Ptr<rb::Track> tp = util::detail::PtrToNew<rb::Track>(*this, evt, t, "");
      util::CreateAssn(*this, evt, *hits, tp, *assns, begin, hits->size(), "XY");
    }
    evt.put(std::move(hits), "XY");
    evt.put(std::move(assns), "XY");
    for (const char* i : {"Z", "Avg"}) {
      evt.put(std::make_unique<std::vector<caldp::PCHit>>(), i);
      evt.put(std::make_unique<art::Assns<caldp::PCHit, rb::Track>>(), i);
    }
    evt.put(std::move(tracks));
  }

private:
  std::vector<fhicl::ParameterSet> fTracks;
};

// "tcmaker": per track "Records" timing records holding all the track's hits.
class StudyTCMaker : public art::EDProducer {
public:
  explicit StudyTCMaker(const fhicl::ParameterSet& p) : fTracks(p.get<std::vector<fhicl::ParameterSet>>("Tracks"))
  {
    produces<std::vector<caldp::TCTrack>>();
    produces<art::Assns<caldp::TCTrack, rb::Track>>();
  }
  void produce(art::Event& evt) override
  {
    const auto tracks = evt.getValidHandle<std::vector<rb::Track>>("pchits");
    const auto hits = evt.getValidHandle<std::vector<caldp::PCHit>>(art::InputTag("pchits", "XY"));
    auto recs = std::make_unique<std::vector<caldp::TCTrack>>();
    auto assns = std::make_unique<art::Assns<caldp::TCTrack, rb::Track>>();
    std::size_t next = 0;
    for (std::size_t t = 0; t < fTracks.size(); ++t) {
      const std::size_t n = fTracks[t].get<std::vector<std::vector<double>>>("Hits").size();
      caldp::TCTrack rec;
      for (std::size_t k = 0; k < n; ++k) rec.Add(art::Ptr<caldp::PCHit>(hits, next + k));
      rec.SetFiberVelocity(15);
      next += n;
      for (int r = 0; r < fTracks[t].get<int>("Records", 1); ++r) {
        recs->push_back(rec);
        util::CreateAssn(*this, evt, *recs, art::Ptr<rb::Track>(tracks, t), *assns);
      }
    }
    evt.put(std::move(recs));
    evt.put(std::move(assns));
  }

private:
  std::vector<fhicl::ParameterSet> fTracks;
};

}  // namespace tstest

DEFINE_ART_MODULE(tstest::StudyHits)
DEFINE_ART_MODULE(tstest::StudyTCMaker)

namespace {

namespace fs = std::filesystem;

const caldp::TCTrack kModel;

// A hit whose fully corrected time (readout, flight at c, fibre) is `t` ns.
std::string HitAt(int view, int plane, int diblock, int dcm, double t, double readDist = 100, double flight = 0)
{
  const auto det = onyxdaq::cnv::kFARDET;
  const double tns = t - kModel.ReadoutDistCorrection(float(readDist), det) + flight / caldp::TCTrack::sCmPerNsec +
                     kModel.FiberTravelTime(float(readDist), det);
  char b[200];
  std::snprintf(b, sizeof b, "[%d, %d, %d, %d, 60, %.17g, %.17g, %.17g]", view, plane, diblock, dcm, tns, readDist, flight);
  return b;
}

std::string Track(const std::string& hits, const std::string& extra = "",
                  const std::string& start = "[0, 200, 50]", const std::string& stop = "[0, -200, 50]")
{
  return "{ Start: " + start + " Stop: " + stop + " Hits: [" + hits + "] " + extra + " }";
}

std::string Config(const std::string& tracks, const std::string& timingKeys = "", const std::string& fiberKeys = "")
{
  return R"(
#include "Geometry/geometry.fcl"
#include "Calibration/calibration.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny @table::calib_live_services TFileService: { fileName: "studies.root" } }
physics: {
  producers: {
    pchits: { module_type: StudyHits Tracks: [ )" + tracks + R"( ] }
    tcmaker: { module_type: StudyTCMaker Tracks: [ )" + tracks + R"( ] }
    timingcal: @local::calib_timingcal
    fibercal: @local::calib_fibercal
  }
  p: [pchits, tcmaker, timingcal, fibercal]
  trigger_paths: [p]
}
physics.producers.timingcal.TCTrackLabel: "tcmaker"
physics.producers.timingcal.TrackLabel: "pchits"
physics.producers.fibercal.TrackLabel: "pchits"
physics.producers.fibercal.UseLiveGeo: false
physics.producers.fibercal.MinZ: 0
physics.producers.fibercal.MaxZ: 106.5
physics.producers.fibercal.FiducialX: 10
physics.producers.fibercal.FiducialY: 10
physics.producers.fibercal.FiducialZ: 5
physics.producers.fibercal.TrackPlanes: 5
physics.producers.fibercal.FitCells: 4
physics.producers.fibercal.FitFrac: 0.5
)" + timingKeys + "\n" + fiberKeys + "\n";
}

struct Result {
  std::vector<caldp::DCMStat> stats;
  std::vector<std::size_t> statTracks;  // track of each record
  std::vector<caldp::TCTrack> fibre;
  std::vector<std::size_t> fibreTracks;
};

class TimingStudiesTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fOld = fs::current_path();
    fDir = fs::temp_directory_path() / ("timingstudies_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(fDir);
    fs::current_path(fDir);
  }
  void TearDown() override
  {
    fs::current_path(fOld);
    fs::remove_all(fDir);
  }
  static Result Run(const std::string& config)
  {
    art::test::TestJob job(config);
    job.addEvent({1, 1, 1});
    Result r;
    job.onEvent([&](const art::Event& evt) {
      const auto st = evt.getValidHandle<std::vector<caldp::DCMStat>>("timingcal");
      r.stats = *st;
      const art::FindManyP<rb::Track> fs1(st, evt, "timingcal");
      for (std::size_t i = 0; i < st->size(); ++i) r.statTracks.push_back(fs1.at(i).at(0).key());
      const auto fb = evt.getValidHandle<std::vector<caldp::TCTrack>>("fibercal");
      r.fibre = *fb;
      const art::FindManyP<rb::Track> fs2(fb, evt, "fibercal");
      for (std::size_t i = 0; i < fb->size(); ++i) r.fibreTracks.push_back(fs2.at(i).at(0).key());
    });
    job.run();
    return r;
  }
  fs::path fOld, fDir;
};

// Twelve hits on planes 100-111 (views alternating), at times that follow the fibre model, so
// the fibre fit keeps them all.
std::string FibreHits(int nx = 6, int ny = 6, int firstPlane = 100, double badReadDist = -2)
{
  std::string s;
  int x = 0, y = 0;
  for (int k = 0; x < nx || y < ny; ++k) {
    const int view = (k % 2 == 0 && x < nx) || y >= ny ? 0 : 1;
    (view == 0 ? x : y) += 1;
    const double d = 20.0 * (k + 1);
    s += (s.empty() ? "" : ", ") + HitAt(view, firstPlane + k, 1, 1 + k % 3, 40, d);
  }
  if (badReadDist > -2) s += ", " + HitAt(0, firstPlane, 1, 1, 40, badReadDist);
  return s;
}

TEST_F(TimingStudiesTest, DCMTimesPerTrack)
{
  // Track 0: two records. Track 1: DCM 12 (diblock 1) and DCM 13 (diblock 2, DCM 1), three hits
  // each, and a DCM with two hits. Track 2: one qualifying DCM. Track 3: mean and spread.
  const std::string twoDCMs = HitAt(0, 1, 2, 1, 7) + ", " + HitAt(1, 2, 2, 1, 7) + ", " + HitAt(0, 3, 2, 1, 7) + ", " +
                              HitAt(0, 4, 1, 12, 3) + ", " + HitAt(1, 5, 1, 12, 3) + ", " + HitAt(0, 6, 1, 12, 3) + ", " +
                              HitAt(0, 7, 1, 5, 1) + ", " + HitAt(1, 8, 1, 5, 1);
  const std::string oneDCM = HitAt(0, 1, 1, 3, 0) + ", " + HitAt(1, 2, 1, 3, 0) + ", " + HitAt(0, 3, 1, 3, 0);
  const std::string spread = HitAt(0, 1, 1, 7, 10) + ", " + HitAt(1, 2, 1, 7, 20) + ", " + HitAt(0, 3, 1, 7, 10) + ", " +
                             HitAt(1, 4, 1, 7, 20) + ", " + HitAt(0, 5, 1, 8, 0) + ", " + HitAt(1, 6, 1, 8, 0) + ", " +
                             HitAt(0, 7, 1, 8, 0);
  const Result r = Run(Config(Track(twoDCMs, "Records: 2") + ", " + Track(twoDCMs) + ", " + Track(oneDCM) + ", " +
                              Track(spread)));
  ASSERT_EQ(r.stats.size(), 2u) << "two records: skipped; one qualifying DCM: below MinDCM 2";
  EXPECT_EQ(r.statTracks, (std::vector<std::size_t>{1, 3}));
  const auto& a = r.stats[0].dcmList;
  ASSERT_EQ(a.size(), 2u) << "the two-hit DCM is below MinDCMHits 3";
  EXPECT_EQ(a[0].dcmNum, 12);
  EXPECT_EQ(a[1].dcmNum, 13);
  EXPECT_EQ(a[0].dcmHits, 3);
  EXPECT_NEAR(a[0].dcmTime, 3, 1e-3);
  EXPECT_NEAR(a[1].dcmTime, 7, 1e-3);
  const auto& b = r.stats[1].dcmList;
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NEAR(b[0].dcmTime, 15, 1e-3);
  EXPECT_NEAR(b[0].sigma, 5, 1e-3);
  EXPECT_NEAR(b[1].sigma, 0, 1e-3);
}

TEST_F(TimingStudiesTest, EventWithoutTracks)
{
  const Result r = Run(Config(""));
  EXPECT_TRUE(r.stats.empty());
  EXPECT_TRUE(r.fibre.empty());
}

TEST_F(TimingStudiesTest, FibreStudyCuts)
{
  struct Case {
    const char* what;
    std::string track;
    bool kept;
  } cases[] = {
    {"through-going", Track(FibreHits()), true},
    {"a single hit", Track(HitAt(0, 100, 1, 1, 40)), false},
    {"starts within FiducialY of the bottom", Track(FibreHits(), "", "[0, -120, 50]"), false},
    {"starts within FiducialY of the top: entering", Track(FibreHits(), "", "[0, 120, 50]"), true},
    {"stops within FiducialY of the top", Track(FibreHits(), "", "[0, 200, 50]", "[0, 120, 50]"), false},
    {"stops within FiducialY of the bottom: leaving", Track(FibreHits(), "", "[0, 200, 50]", "[0, -120, 50]"), true},
    {"spans 5 planes (TrackPlanes 5)", Track(FibreHits(3, 3)), true},
    {"spans 4 planes", Track(FibreHits(3, 2)), false},
    {"6 X and 4 Y hits: asymmetry -0.2", Track(FibreHits(6, 4)), true},
    {"7 X and 4 Y hits: asymmetry -0.27", Track(FibreHits(7, 4)), false},
    {"X-view hits only", Track(FibreHits(12, 0)), false},
    {"every hit before the readout (distance -1)",
     Track(HitAt(0, 100, 1, 1, 40, -1) + ", " + HitAt(1, 101, 1, 1, 40, -1) + ", " + HitAt(0, 102, 1, 1, 40, -1)), false},
  };
  for (const Case& c : cases) {
    const Result r = Run(Config(c.track));
    EXPECT_EQ(r.fibre.size(), c.kept ? 1u : 0u) << c.what;
    if (r.fibre.empty()) continue;
    EXPECT_NEAR(r.fibre[0].FiberVelocity(), kModel.CalcFiberVelocity(100, onyxdaq::cnv::kFARDET) > 0 ? 15.7446 : 0, 0.01)
        << c.what << ": the model's times give its fibre speed";
  }

  // A hit with readout distance -1 is left out of the record, one with 0 is kept.
  const Result minus = Run(Config(Track(FibreHits(6, 6, 100, -1))));
  ASSERT_EQ(minus.fibre.size(), 1u);
  EXPECT_EQ(minus.fibre[0].NPCHit(), 12u);
  const Result zero = Run(Config(Track(FibreHits(6, 6, 100, 0))));
  ASSERT_EQ(zero.fibre.size(), 1u);
  EXPECT_EQ(zero.fibre[0].NPCHit(), 13u);
}

TEST_F(TimingStudiesTest, TreeBranchesAgainstOneTable)
{
  Run(Config(Track(FibreHits())));
  std::unique_ptr<TFile> f(TFile::Open("studies.root"));
  ASSERT_TRUE(f && !f->IsZombie());
  struct Tree {
    const char* path;
    std::vector<std::pair<std::string, std::string>> branches;  // name, leaf class or element class
  } trees[] = {
    {"fibercal/FiberCalib",
     {{"run", "TLeafI"}, {"subrun", "TLeafI"}, {"event", "TLeafI"}, {"cosmictr", "TLeafI"}, {"sX", "TLeafF"},
      {"sY", "TLeafF"}, {"sZ", "TLeafF"}, {"eX", "TLeafF"}, {"eY", "TLeafF"}, {"eZ", "TLeafF"},
      {"plength", "TLeafF"}, {"minPl", "TLeafI"}, {"maxPl", "TLeafI"}, {"minPlX", "TLeafI"}, {"maxPlX", "TLeafI"},
      {"minPlY", "TLeafI"}, {"maxPlY", "TLeafI"}, {"ncellscalT", "TLeafI"}, {"ncellscalX", "TLeafI"},
      {"ncellscalY", "TLeafI"}, {"ncellsfitT", "TLeafI"}, {"ncellsfitX", "TLeafI"}, {"ncellsfitY", "TLeafI"},
      {"fiberspeed", "TLeafF"}, {"beta", "TLeafF"}}},
    {"timingcal/TimingCalib",
     {{"run", "TLeafI"}, {"subrun", "TLeafI"}, {"event", "TLeafI"}, {"cosmictr", "TLeafI"}, {"sX", "TLeafD"},
      {"sY", "TLeafD"}, {"sZ", "TLeafD"}, {"eX", "TLeafD"}, {"eY", "TLeafD"}, {"eZ", "TLeafD"},
      {"plength", "TLeafD"}, {"minPl", "TLeafI"}, {"maxPl", "TLeafI"}, {"minPlX", "TLeafI"}, {"minPlY", "TLeafI"},
      {"maxPlX", "TLeafI"}, {"maxPlY", "TLeafI"}, {"ncellsfitT", "TLeafI"}, {"ncellsfitX", "TLeafI"},
      {"ncellsfitY", "TLeafI"}, {"fiberspeed", "TLeafD"}, {"beta", "TLeafD"}, {"evtTime", "TLeafI"},
      {"dcmnum", "vector<float>"}, {"dcmhits", "vector<float>"}, {"dcmsimtime", "vector<float>"}}},
  };
  for (const Tree& t : trees) {
    TTree* tree = f->Get<TTree>(t.path);
    ASSERT_NE(tree, nullptr) << t.path;
    EXPECT_EQ(tree->GetEntries(), 1) << t.path;
    TList* list = tree->GetListOfBranches();
    ASSERT_EQ(std::size_t(list->GetSize()), t.branches.size()) << t.path;
    for (std::size_t i = 0; i < t.branches.size(); ++i) {
      auto* br = static_cast<TBranch*>(list->At(int(i)));
      EXPECT_STREQ(br->GetName(), t.branches[i].first.c_str()) << t.path << " " << i;
      const std::string kind = t.branches[i].second;
      if (kind.rfind("TLeaf", 0) == 0)
        EXPECT_STREQ(tree->GetLeaf(br->GetName())->GetLeafClassName(), kind.c_str()) << t.path << " " << br->GetName();
      else {
        auto* el = dynamic_cast<TBranchElement*>(br);
        ASSERT_NE(el, nullptr) << t.path << " " << br->GetName();
        EXPECT_STREQ(el->GetClassName(), kind.c_str()) << t.path << " " << br->GetName();
      }
    }
  }
  // The unsigned event time: its leaf is unsigned.
  TTree* timing = f->Get<TTree>("timingcal/TimingCalib");
  EXPECT_TRUE(timing->GetLeaf("evtTime")->IsUnsigned());
}

}  // namespace
