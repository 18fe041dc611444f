// The sandbox producer and functions on planted slices and tracks: hit boxes and their second
// places, the bright-hit box, data events (no truth), two-view tracks, the containment of the
// best track, the edge distances, and missing inputs.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NumuEnergy/test/NumuTestJob.h"
#include "NumuSandbox/NumuSandFxs.h"
#include "NumuSandbox/NumuSandObj.h"
#include "QEEventFinder/test/PlantSelection.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"

DEFINE_ART_MODULE(seltest::PlantSelection)

namespace {

using namespace numutest;
using seltest::gScenario;

const char* kSand = R"(numusandbox: { module_type: FillSandbox SlicerLabel: "slicer" TrackLabel: "viewmerger" PIDLabel: "remid" })";

void RunJob(const std::string& path, const std::function<void(const art::Event&)>& check)
{
  art::test::TestJob job(Services(kFar) + seltest::Physics(kSand, path));
  job.addEvent({1, 1, 1});
  bool ran = false;
  job.onEvent([&](const art::Event& e) {
    check(e);
    ran = true;
  });
  job.run();
  EXPECT_TRUE(ran);
}

std::vector<numusand::NumuSandObj> Records(const art::Event& e)
{
  auto slices = e.getValidHandle<std::vector<rb::Cluster>>("slicer");
  std::vector<art::Ptr<rb::Cluster>> sp;
  for (std::size_t i = 0; i < slices->size(); ++i) sp.emplace_back(slices, i);
  const art::FindManyP<numusand::NumuSandObj> fm(sp, e, "numusandbox");
  std::vector<numusand::NumuSandObj> out;
  for (std::size_t i = 0; i < sp.size(); ++i) {
    EXPECT_LE(fm.at(i).size(), 1u);
    out.push_back(fm.at(i).empty() ? numusand::NumuSandObj() : *fm.at(i).front());
  }
  return out;
}

/// The first `n` planes of view `v`.
std::vector<unsigned short> PlanesOf(geo::View_t v, std::size_t n)
{
  std::vector<unsigned short> out;
  for (unsigned int p = 0; p < Geom().NPlanes() && out.size() < n; ++p)
    if (Geom().Plane(p)->View() == v) out.push_back(static_cast<unsigned short>(p));
  return out;
}

enum Slice { kSingleX, kZOrder, kOneViewBright, kBright, kTracks2D, kTrack3D, kNoise, kN };
HitStore gStore;

void Build()
{
  gScenario = {};
  gScenario.slices.resize(kN);
  const auto xp = PlanesOf(geo::kX, 3), yp = PlanesOf(geo::kY, 2);
  gScenario.slices[kSingleX].Add(gStore.Add(xp[0], 10, 50));
  // z order low, high, middle: the second-largest z is the middle one.
  for (const unsigned short p : {xp[0], xp[2], xp[1]}) gScenario.slices[kZOrder].Add(gStore.Add(p, 10, 50));
  // Bright x hits, and a y hit of exactly 100 PE (not bright).
  gScenario.slices[kOneViewBright].Add(gStore.Add(xp[0], 10, 500));
  gScenario.slices[kOneViewBright].Add(gStore.Add(yp[0], 10, 100));
  for (const unsigned short c : {10, 30}) {
    gScenario.slices[kBright].Add(gStore.Add(xp[1], c, 101));
    gScenario.slices[kBright].Add(gStore.Add(yp[1], c, 200));
  }
  gScenario.slices[kBright].Add(gStore.Add(yp[0], 50, 20));
  rb::Track t2(art::PtrVector<rb::CellHit>(), geo::kX, 0, 100, 0, 1);
  t2.AppendTrajectoryPoint(0, 300);
  gScenario.tracks = {{t2, kTracks2D}, {t2, kTracks2D}};
  gScenario.pid = {0.9, 0.9};
  const rb::Track t3 = StraightTrack(gStore, TVector3(0, 0, 500), TVector3(0, 100, 1500), 1.2f, 2);
  gScenario.slices[kTrack3D].Add(t3.AllCells());
  gScenario.slices[kTracks2D].Add(gStore.Add(xp[0], 12, 50));
  gScenario.tracks.emplace_back(t3, kTrack3D);
  gScenario.pid.emplace_back(0.3);
  gScenario.slices[kNoise].Add(gStore.Add(xp[0], 40, 50));
  gScenario.slices[kNoise].SetNoise(true);
}

float Z(unsigned short plane) { return static_cast<float>(Center(plane, 10).Z()); }

TEST(FillSandboxModule, HitBoxesBrightBoxTracksAndDataEvents)
{
  seltest::gBuild = Build;
  RunJob("slicer, viewmerger, remid, numusandbox", [](const art::Event& e) {
    EXPECT_EQ(e.getValidHandle<std::vector<numusand::NumuSandObj>>("numusandbox")->size(), kN - 1u);
    const auto r = Records(e);
    const auto xp = PlanesOf(geo::kX, 3), yp = PlanesOf(geo::kY, 2);
    EXPECT_EQ(r[kSingleX].XMin2(), 9999);
    EXPECT_EQ(r[kSingleX].XMax2(), -9999);
    EXPECT_EQ(r[kSingleX].ZMin2(), 9999);
    EXPECT_EQ(r[kSingleX].ZMax2(), -9999);
    EXPECT_EQ(r[kSingleX].YMin2(), 9999);
    EXPECT_EQ(r[kZOrder].ZMax2(), Z(xp[1]));
    EXPECT_EQ(r[kZOrder].ZMin2(), Z(xp[1]));
    for (const float v : {r[kOneViewBright].XMint(), r[kOneViewBright].YMint(), r[kOneViewBright].ZMint(),
                          r[kOneViewBright].XMaxt(), r[kOneViewBright].YMaxt(), r[kOneViewBright].ZMaxt()})
      EXPECT_EQ(v, -999);
    const numusand::NumuSandObj& b = r[kBright];
    EXPECT_EQ(b.XMint(), static_cast<float>(std::min(Center(xp[1], 10).X(), Center(xp[1], 30).X())));
    EXPECT_EQ(b.XMaxt(), static_cast<float>(std::max(Center(xp[1], 10).X(), Center(xp[1], 30).X())));
    EXPECT_EQ(b.ZMint(), static_cast<float>(std::min(Center(xp[1], 10).Z(), Center(yp[1], 10).Z())));
    EXPECT_EQ(b.ZMaxt(), static_cast<float>(std::max(Center(xp[1], 10).Z(), Center(yp[1], 10).Z())));
    // The 20-PE y hit at plane yp[0] is in the full box but not the bright one.
    EXPECT_EQ(b.ZMin2(), static_cast<float>(std::min(Center(xp[1], 10).Z(), Center(yp[1], 10).Z())));
    // Data event: no truth, so no decay flag and no missing energy anywhere.
    for (std::size_t s = 0; s + 1 < kN; ++s) {
      EXPECT_EQ(r[s].PiMuDecay(), -5) << "slice " << s;
      EXPECT_EQ(r[s].MissingE(), -5) << "slice " << s;
      EXPECT_EQ(r[s].MissingE2(), -5) << "slice " << s;
    }
    EXPECT_EQ(r[kTracks2D].VtxDst(), -5);
    EXPECT_EQ(r[kTracks2D].MuDst(), -5);
    // The 3-D track's containment is the functions' own.
    auto tracks = e.getValidHandle<std::vector<rb::Track>>("viewmerger");
    float vtx = 0, mu = 0;
    numusand::NumuSandFxs().getContainment(art::Ptr<rb::Track>(tracks, 2), vtx, mu);
    EXPECT_EQ(r[kTrack3D].VtxDst(), vtx);
    EXPECT_EQ(r[kTrack3D].MuDst(), mu);
    EXPECT_GT(vtx, 0);
    EXPECT_GT(mu, 0);
  });
}

TEST(FillSandboxModule, MissingInputs)
{
  // No tracks: records with the hit boxes only. No identification records: the same.
  seltest::gBuild = Build;
  for (const char* path : {"slicer, numusandbox", "slicer, viewmerger, numusandbox"})
    RunJob(path, [](const art::Event& e) {
      const auto r = Records(e);
      EXPECT_EQ(r[kTrack3D].VtxDst(), -5);
      EXPECT_EQ(r[kTrack3D].PiMuDecay(), -5);
      EXPECT_EQ(r[kSingleX].XMax2(), -9999);
    });
  // No slices: nothing is put.
  seltest::gBuild = [] { gScenario = {}; };
  RunJob("slicer, numusandbox", [](const art::Event& e) {
    art::Handle<std::vector<numusand::NumuSandObj>> h;
    EXPECT_FALSE(e.getByLabel("numusandbox", h));
  });
}

TEST(NumuSandFxs, ContainmentAndEdgeDistances)
{
  InEvent(kFar, [](const art::Event&) {
    const numusand::NumuSandFxs fxs;
    const double hw = Geom().DetHalfWidth(), hh = Geom().DetHalfHeight(), len = Geom().DetLength();
    TrackStore tracks;
    struct Case {
      const char* what;
      TVector3 start, stop;
      float vtx;  // expected start distance (< 0: just positive)
    };
    const std::vector<Case> cases = {
      {"start on the inner box's face", TVector3(15 - hw, 0, 500), TVector3(0, 0, 900), 0},
      {"stop on the inner box's face keeps the start distance", TVector3(0, 0, 40), TVector3(hw - 15, 0, 900), 40},
      {"stop outside the inner box", TVector3(0, 0, 40), TVector3(hw - 10, 0, 900), 0},
      {"nearest face is a side", TVector3(hw - 35, 0, 900), TVector3(0, 0, 1000), 20},
    };
    for (const Case& c : cases) {
      rb::Track t(art::PtrVector<rb::CellHit>(), c.start, (c.stop - c.start).Unit());
      t.AppendTrajectoryPoint(c.stop);
      float vtx = -1, mu = -1;
      fxs.getContainment(tracks.Add(t), vtx, mu);
      EXPECT_FLOAT_EQ(vtx, c.vtx) << c.what;
    }
    // One trajectory point: no end distance. A y-view track counts y-view cells only.
    rb::Track single(art::PtrVector<rb::CellHit>(), TVector3(0, 0, 500), TVector3(0, 0, 1));
    float vtx = -1, mu = -1;
    fxs.getContainment(tracks.Add(single), vtx, mu);
    EXPECT_EQ(mu, 0);
    rb::Track yv(art::PtrVector<rb::CellHit>(), geo::kY, 13.3, 500, 0.01, 1);
    yv.AppendTrajectoryPoint(14.3, len - 100);
    fxs.getContainment(tracks.Add(yv), vtx, mu);
    EXPECT_NEAR(mu, 100 / 2.0, 100 / 2.0 + 10);  // about half the last 100 cm is cell depth
    EXPECT_GT(mu, 0);

    // Edge distances of one x-view hit: only the smallest is set, the rest stay 9999.
    HitStore store;
    const auto xp = PlanesOf(geo::kX, 1);
    rb::Cluster one;
    one.Add(store.Add(xp[0], 100, 50));
    std::vector<rb::Cluster> sl = {one};
    int bbc = -1;
    float d[8];
    fxs.getNewContain(art::Ptr<rb::Cluster>(art::ProductID(9), &sl[0], 0), bbc, d[0], d[1], d[2], d[3], d[4], d[5],
                      d[6], d[7]);
    for (const float v : d) EXPECT_EQ(v, 9999);
    EXPECT_EQ(bbc, 1);  // a hit in the first planes lies before the fiducial front
    (void)hh;
  }, R"(
services.BadChanList: {}
services.RunHistoryService: {}
services.LiveGeometry: { RawDigitLabel: "daq" EventCheck: false CheckBadChannels: false Verbose: false CalHitLabel: "calhit" }
physics: {})");
}

TEST(NumuSandFxs, TrackShapeFunctions)
{
  InEvent(kFar, [](const art::Event&) {
    const numusand::NumuSandFxs fxs;
    TrackStore tracks;
    auto track = [&](std::vector<TVector3> pts) {
      rb::Track t(art::PtrVector<rb::CellHit>(), pts.front(), (pts.back() - pts.front()).Unit());
      for (std::size_t i = 1; i < pts.size(); ++i) t.AppendTrajectoryPoint(pts[i]);
      return tracks.Add(t);
    };
    // Scattering: straight gives 0, one right-angle kink gives 90.
    EXPECT_EQ(fxs.getScatt(track({{0, 0, 100}, {0, 0, 200}, {0, 0, 300}})), 0);
    EXPECT_FLOAT_EQ(fxs.getScatt(track({{0, 0, 100}, {0, 0, 200}, {100, 0, 200}})), 90);

    // Cosmic variables: an end at x = 762 still projects; at 762.01 it is outside.
    struct Case {
      double x;
      bool outside;
    };
    for (const Case c : {Case{762, false}, Case{762.01, true}}) {
      double fwd = 0, bak = 0;
      int fc = 0, bc = 0;
      fxs.getCosmicVars(track({{0, 0, 1000}, {c.x, 0, 1300}}), fwd, bak, fc, bc);
      EXPECT_EQ(fwd == -111 && fc == -111, c.outside) << c.x;
      EXPECT_EQ(fwd == 0, !c.outside) << c.x;  // the end is on the face it is projected to
      EXPECT_GT(bak, 0) << c.x;
      EXPECT_GT(bc, 0) << c.x;
    }

    // fitchisq: points on the rising line of slope c through their means give 0 for flag 0.
    const std::vector<double> t = {0, 10, 20, 30}, l = {5, 305, 605, 905};
    EXPECT_FLOAT_EQ(fxs.fitchisq(t, l, 0, 30), 0);
    EXPECT_GT(fxs.fitchisq(t, l, 1, 30), 0);
    double chisq = -1, inter = -1;
    EXPECT_FLOAT_EQ(fxs.fitslope(l, t, {1, 1, 1, 1}, chisq, inter, false), 30);
    EXPECT_NEAR(inter, 5, 1e-9);
    // The three stop messages.
    struct Bad {
      std::vector<double> t, l;
      int flag;
      const char* message;
    };
    for (const Bad& b : {Bad{{1, 2}, {1}, 0, "t.size()==l.size()"}, Bad{{1}, {1}, 0, "t.size()>=2"},
                         Bad{{1, 2}, {1, 2}, 2, "flag == 0 || flag == 1"}}) {
      try {
        fxs.fitchisq(b.t, b.l, b.flag, 30);
        ADD_FAILURE() << b.message;
      }
      catch (const cet::exception& e) {
        EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
      }
    }

    // Energy near the ends and between clusters: a hit exactly 50 cm from the start adds nothing.
    HitStore store;
    const auto xp = PlanesOf(geo::kX, 40);
    const TVector3 c0 = Center(xp[0], 100), cFar = Center(xp[39], 100);
    art::PtrVector<rb::CellHit> hits;
    hits.push_back(store.Add(xp[0], 100, 80));
    hits.push_back(store.Add(xp[39], 100, 80));
    const TVector3 start(c0.X() + 50, 0, c0.Z());  // 50 cm from the first hit in x-z
    rb::Track t3(hits, start, (cFar - start).Unit());
    t3.AppendTrajectoryPoint(cFar);
    double startact = -1, endact = -1;
    fxs.getActivity(tracks.Add(t3), startact, endact);
    EXPECT_EQ(startact, 0);
    EXPECT_GT(endact, 0);
    EXPECT_EQ(fxs.getERemain(t3, t3), 0);
    rb::Cluster one;
    one.Add(hits[0]);
    EXPECT_GT(fxs.getERemain(t3, one), 0);
    // Timing fit below two timed hits.
    rb::Track single(art::PtrVector<rb::CellHit>(), start, TVector3(0, 0, 1));
    single.Add(hits[0]);
    double slope = 0, chi = 0, diff = 0;
    fxs.getFits(tracks.Add(single), slope, chi, diff);
    EXPECT_EQ(slope, -5);
    EXPECT_EQ(chi, -5);
    EXPECT_EQ(diff, -5);
    EXPECT_FLOAT_EQ(fxs.getAngle(Geom().TarnBeamDirection()), 1);
  }, R"(
services.BadChanList: {}
services.RunHistoryService: {}
services.LiveGeometry: { RawDigitLabel: "daq" EventCheck: false CheckBadChannels: false Verbose: false CalHitLabel: "calhit" }
physics: {})");
}

}  // namespace
