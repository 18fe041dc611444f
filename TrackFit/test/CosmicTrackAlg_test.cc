// The cosmic-ray tracker on the tiny far detector: too few hits, one-view tracks, isolation and
// re-admission, the downward rule and the timing order.
#include "TrackFit/CosmicTrackAlg.h"

#include <gtest/gtest.h>

#include "TrackFit/test/TrackFindTestEnv.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

using tftest::Geom;

trk::CosmicTrackAlg Alg(double dHitGood = 10)
{
  return trk::CosmicTrackAlg(fhicl::ParameterSet::make("DHitGood: " + std::to_string(dHitGood)));
}

TEST(CosmicTrackAlg, MissingKeyIsNamed)
{
  try {
    trk::CosmicTrackAlg alg{fhicl::ParameterSet()};
    ADD_FAILURE() << "constructed";
  }
  catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("DHitGood"), std::string::npos) << e.what();
  }
}

TEST(CosmicTrackAlg, TooFewHitsOrOneViewOnly)
{
  tftest::HitStore store;
  trk::CosmicTrackAlg alg = Alg();
  // Planes alternate views; plane 0's view decides which planes are x planes.
  const unsigned int px = tftest::IsX(0) ? 0 : 1, py = 1 - px;
  {
    art::PtrVector<rb::CellHit> two;
    two.push_back(store.Add(px, 30));
    two.push_back(store.Add(py, 30));
    const rb::Cluster slice = tftest::Slice(two);
    EXPECT_TRUE(alg.MakeTrack(&slice).empty()) << "one hit per view";
  }
  {
    const rb::Cluster empty;
    EXPECT_TRUE(alg.MakeTrack(&empty).empty()) << "no hits";
  }
  // A clean x line and a single y hit: one x-view track of all x hits, from start to end.
  art::PtrVector<rb::CellHit> hits =
      store.Line(TVector3(-40, 0, 0), TVector3(30, 0, 110), 0, 15, 0, 0, geo::kX);
  hits.push_back(store.Add(py + 4, 32));
  const rb::Cluster slice = tftest::Slice(hits);
  const std::vector<rb::Track> tracks = alg.MakeTrack(&slice);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].View(), geo::kX);
  EXPECT_EQ(tracks[0].NCell(), slice.NXCell());
  ASSERT_EQ(tracks[0].NTrajectoryPoints(), 2u);
  EXPECT_LT(tracks[0].Start().Z(), tracks[0].Stop().Z());
  EXPECT_NEAR(tracks[0].Start().X(), -40 + 70 * tracks[0].Start().Z() / 110, 3);
}

TEST(CosmicTrackAlg, IsolatedHitsComeBackOnlyNearTheFinalLine)
{
  const trk::CosmicTrackAlg alg = Alg(10);
  // A line v = 0.5 z sampled every 6 cm from z = 0 to 60, plus lone hits.
  std::vector<double> z, v;
  for (int i = 0; i <= 10; ++i) z.push_back(6.0 * i), v.push_back(3.0 * i);
  struct Case {
    const char* name;
    double z, v;
    double weight;
  };
  for (const Case& c : {Case{"isolated on the line", 120, 60 + 5, 1}, Case{"isolated off the line", 120, 60 + 30, 0},
                        Case{"near the others but off the line", 30, 15 + 16, 0}}) {
    std::vector<double> zz = z, vv = v, w(z.size() + 1, 1.0);
    zz.push_back(c.z), vv.push_back(c.v);
    double chi2 = 0, sz = 0, sv = 0, ez = 0, ev = 0;
    alg.FitView(zz, vv, w, chi2, sz, sv, ez, ev);
    EXPECT_EQ(w.back(), c.weight) << c.name;
    for (std::size_t i = 0; i + 1 < w.size(); ++i) EXPECT_EQ(w[i], 1) << c.name << " line hit " << i;
    EXPECT_LT(sz, ez) << c.name;
    EXPECT_NEAR(sv, 0.5 * sz, 1) << c.name;
  }
}

TEST(CosmicTrackAlg, TwoSurvivorsOfIsolationMakeTheSegment)
{
  const trk::CosmicTrackAlg alg = Alg(10);
  struct Case {
    const char* name;
    std::vector<double> z, v;
    std::vector<double> w;  // expected
    double sz, sv, ez, ev;
  };
  for (const Case& c : {Case{"two hits, later first", {20, 10}, {7, 5}, {1, 1}, 10, 5, 20, 7},
                        Case{"one of three isolated", {0, 100, 6}, {0, 0, 4}, {1, 0, 1}, 0, 0, 6, 4}}) {
    std::vector<double> w(c.z.size(), 1.0);
    double chi2 = 0, sz = -1, sv = -1, ez = -1, ev = -1;
    alg.FitView(c.z, c.v, w, chi2, sz, sv, ez, ev);
    EXPECT_EQ(w, c.w) << c.name;
    EXPECT_EQ(chi2, -9999) << c.name;
    EXPECT_EQ(std::vector<double>({sz, sv, ez, ev}), std::vector<double>({c.sz, c.sv, c.ez, c.ev})) << c.name;
  }
  // All isolated: nothing written.
  std::vector<double> w{1, 1};
  double chi2 = 0, sz = -1, sv = -1, ez = -1, ev = -1;
  alg.FitView({0, 100}, {0, 0}, w, chi2, sz, sv, ez, ev);
  EXPECT_EQ(w, std::vector<double>({1, 1}));
  EXPECT_EQ(sz, -1);
}

TEST(CosmicTrackAlg, ThreeDimensionalTracksRunDownward)
{
  tftest::HitStore store;
  trk::CosmicTrackAlg alg = Alg();
  struct Case {
    const char* name;
    TVector3 a, b;
    double tPerZ;
    bool startAtHighZ;
  };
  // Sloped tracks start at their higher end whatever the timing; a level one follows the time.
  for (const Case& c : {Case{"down towards +z", TVector3(-30, 80, 0), TVector3(30, -60, 110), 0.03, false},
                        Case{"down towards -z", TVector3(-30, -60, 0), TVector3(30, 80, 110), 0.03, true},
                        Case{"down towards -z, times falling", TVector3(-30, -60, 0), TVector3(30, 80, 110), -0.03, true},
                        Case{"level, times rising", TVector3(-30, 20, 0), TVector3(30, 20, 110), 0.03, false},
                        Case{"level, times falling", TVector3(-30, 20, 0), TVector3(30, 20, 110), -0.03, true}}) {
    const rb::Cluster slice = tftest::Slice(store.Line(c.a, c.b, 0, 15, 500, c.tPerZ));
    const std::vector<rb::Track> tracks = alg.MakeTrack(&slice);
    ASSERT_EQ(tracks.size(), 1u) << c.name;
    const rb::Track& t = tracks[0];
    EXPECT_TRUE(t.Is3D()) << c.name;
    EXPECT_GE(t.Start().Y(), t.Stop().Y()) << c.name;
    EXPECT_EQ(t.Start().Z() > t.Stop().Z(), c.startAtHighZ) << c.name;
    EXPECT_EQ(t.NCell(), slice.NCell()) << c.name;
    // Points run from start to stop, one per inner plane, on the line.
    const std::vector<TVector3>& pts = t.Trajectory();
    ASSERT_GE(pts.size(), 10u) << c.name;
    for (std::size_t i = 1; i < pts.size(); ++i)
      EXPECT_EQ(pts[i].Z() > pts[i - 1].Z(), !c.startAtHighZ) << c.name << " point " << i;
    const TVector3 dir = (c.b - c.a).Unit();
    EXPECT_GT(std::fabs(t.Dir().Dot(dir)), 0.995) << c.name;
    // Hits from start to stop.
    EXPECT_EQ(t.Cell(0)->Plane() < t.Cell(t.NCell() - 1)->Plane(), !c.startAtHighZ) << c.name;
  }
}

TEST(CosmicTrackAlg, SegmentIsClampedIntoTheDetector)
{
  // A corner-to-corner line: its fitted ends, moved to the common z range, stay inside the box.
  tftest::HitStore store;
  trk::CosmicTrackAlg alg = Alg();
  const rb::Cluster slice = tftest::Slice(store.Line(TVector3(-100, 100, 0), TVector3(100, -100, 110), 0, 15));
  const std::vector<rb::Track> tracks = alg.MakeTrack(&slice);
  ASSERT_EQ(tracks.size(), 1u);
  for (const TVector3& p : {tracks[0].Start(), tracks[0].Stop()}) {
    EXPECT_LE(std::fabs(p.X()), Geom().DetHalfWidth() + 1e-6);
    EXPECT_LE(std::fabs(p.Y()), Geom().DetHalfHeight() + 1e-6);
    EXPECT_GE(p.Z(), -1e-6);
    EXPECT_LE(p.Z(), Geom().DetLength() + 1e-6);
  }
}

}  // namespace
