// The window tracker on the tiny far detector: configuration, the ordering functions, the
// direction operations, the view fit's cases, short tracks and the search on clean lines.
#include "TrackFit/WindowTrackingAlg.h"

#include <iomanip>
#include <sstream>

#include <gtest/gtest.h>

#include "TrackFit/test/TrackFindTestEnv.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

using tftest::Geom;

const char* kKeys =
    "DHitGood: 8 MinViewPlanes: 3 WindowSize: 6 MinHitsToTryAgain: 10 MinHitFraction: 0.5 "
    "NTrajectoryForDir: 6 MaxPlaneSeparation: 6 ";

trk::WindowTrackingAlg Alg(const std::string& extra = "")
{
  trk::WindowTrackingAlg alg(fhicl::ParameterSet::make(std::string(kKeys) + extra));
  const rb::Cluster empty;
  alg.MakeTrack(&empty, Geom());  // takes the geometry and the cell half depth
  return alg;
}

TEST(WindowTrackingAlg, ConfigurationErrorsNameTheKey)
{
  for (const char* key : {"DHitGood", "MinViewPlanes", "WindowSize", "MinHitsToTryAgain", "MinHitFraction",
                          "NTrajectoryForDir", "MaxPlaneSeparation"}) {
    fhicl::ParameterSet ps = fhicl::ParameterSet::make(kKeys);
    ps.erase(key);
    try {
      trk::WindowTrackingAlg alg(ps);
      ADD_FAILURE() << key << " missing: constructed";
    }
    catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
    }
  }
  for (const char* n : {"0", "1"}) {
    try {
      trk::WindowTrackingAlg alg(fhicl::ParameterSet::make(std::string(kKeys) + "NTrajectoryForDir: " + n));
      ADD_FAILURE() << "NTrajectoryForDir " << n << ": constructed";
    }
    catch (const cet::exception& e) {
      EXPECT_NE(std::string(e.what()).find("NTrajectoryForDir"), std::string::npos) << e.what();
    }
  }
  try {
    trk::MakeTrackAlg("KalmanAlg", fhicl::ParameterSet::make(kKeys));
    ADD_FAILURE() << "unknown algorithm built";
  }
  catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("KalmanAlg"), std::string::npos) << e.what();
  }
}

TEST(WindowTrackingAlg, OrderingFunctions)
{
  EXPECT_TRUE(trk::lt(3, 5));
  EXPECT_FALSE(trk::lt(5, 3));
  EXPECT_FALSE(trk::lt(4, 4));
  EXPECT_TRUE(trk::gt(5, 3));
  EXPECT_FALSE(trk::gt(3, 5));
  EXPECT_FALSE(trk::gt(4, 4));
  const std::pair<geo::View_t, TVector3> lo(geo::kY, TVector3(9, 9, 1)), hi(geo::kX, TVector3(-9, -9, 2));
  EXPECT_TRUE(trk::ltvec(lo, hi));
  EXPECT_FALSE(trk::ltvec(hi, lo));
  EXPECT_TRUE(trk::gtvec(hi, lo));
  EXPECT_FALSE(trk::gtvec(lo, hi));
  tftest::HitStore store;
  EXPECT_TRUE(trk::sortCellPtr(store.Add(3, 2), store.Add(1, 7)));
  EXPECT_FALSE(trk::sortCellPtr(store.Add(1, 7), store.Add(3, 2)));
}

TEST(WindowTrackingAlg, UpwardTracksAreReversedAndInitialDirectionFitsTheFirstPoints)
{
  const trk::WindowTrackingAlg alg = Alg();
  struct Case {
    const char* name;
    double dy;  // y change from first to last point
    bool reversed;
  };
  for (const Case& c : {Case{"upward", 30, true}, Case{"downward", -30, false}, Case{"level", 0, false}}) {
    rb::Track t(art::PtrVector<rb::CellHit>(), TVector3(0, 0, 0), TVector3(0, 0, 1));
    for (int k = 1; k < 4; ++k) t.AppendTrajectoryPoint(TVector3(2.0 * k, c.dy * k / 3, 10.0 * k));
    TVector3 s = t.Start(), e = t.Stop();
    alg.CheckTrackDirectionInY(t, s, e);
    ASSERT_EQ(t.NTrajectoryPoints(), 4u) << c.name;
    EXPECT_EQ(t.Start().Z() == 30, c.reversed) << c.name;
    EXPECT_GE(t.Start().Y(), t.Stop().Y()) << c.name;
    EXPECT_EQ(s, t.Start()) << c.name;
    EXPECT_EQ(e, t.Stop()) << c.name;
    if (c.reversed) {
      for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(t.TrajectoryPoint(k).Z(), 10.0 * (3 - k)) << c.name;
    }
  }
  // Fewer points than NTrajectoryForDir (6): all four are used; a straight line's direction.
  rb::Track t(art::PtrVector<rb::CellHit>(), TVector3(0, 0, 0), TVector3(0, 0, 1));
  for (int k = 1; k < 4; ++k) t.AppendTrajectoryPoint(TVector3(2.0 * k, -3.0 * k, 10.0 * k));
  alg.DetermineInitialDirection(t);
  EXPECT_NEAR(t.Dir().Angle(TVector3(2, -3, 10)), 0, 1e-6);
}

TEST(WindowTrackingAlg, ViewTrackCases)
{
  trk::WindowTrackingAlg alg = Alg();
  tftest::HitStore store;
  const unsigned int px = tftest::IsX(0) ? 0 : 1;
  // x planes px, px+2, ..., one hit each along x = 10.
  const auto xLine = [&](int nPlanes, short adc, double x = 10) {
    trk::WindowTrackingAlg::HitList hits;
    for (int k = 0; k < nPlanes; ++k) {
      const unsigned int p = px + 2 * k;
      hits.push_back(store.Add(p, tftest::CellAt(p, x), 0, adc));
    }
    return hits;
  };
  trk::WindowTrackingAlg::HitList removed;
  double chi = -1;
  // Too few planes for ValidTrack, or too sparse a span.
  EXPECT_EQ(alg.MakeViewTrack(xLine(2, 100), geo::kX, chi, false, removed).NCell(), 0u);
  EXPECT_EQ(chi, 1e6);
  {
    trk::WindowTrackingAlg::HitList sparse = xLine(1, 100);
    sparse.push_back(store.Add(px + 8, 30));
    sparse.push_back(store.Add(px + 14, 30));
    chi = -1;
    trk::WindowTrackingAlg a2 = Alg("MinHitFraction: 1.0");
    EXPECT_EQ(a2.MakeViewTrack(sparse, geo::kX, chi, false, removed).NCell(), 0u);
    EXPECT_EQ(chi, 1e6);
  }
  // A plane with ADC sum 0 contributes no point and no chi2.
  {
    trk::WindowTrackingAlg::HitList hits = xLine(4, 100);
    hits.push_back(store.Add(px + 8, tftest::CellAt(px + 8, 50), 0, 0));
    chi = -1;
    const rb::Track t = alg.MakeViewTrack(hits, geo::kX, chi, false, removed);
    EXPECT_EQ(t.View(), geo::kX);
    EXPECT_EQ(t.NTrajectoryPoints(), 4u);
    EXPECT_EQ(t.NCell(), 5u);
    EXPECT_EQ(chi, 0);
  }
  // A removed hit in a plane of the track within 8 DHitGood comes back; farther ones stay out.
  {
    const unsigned int p = px + 2, near = tftest::CellAt(p, 10 + 40), far = tftest::CellAt(p, 10 - 90);
    trk::WindowTrackingAlg::HitList rem{store.Add(p, near), store.Add(p, far), store.Add(px + 1, near)};
    chi = -1;
    const rb::Track t = alg.MakeViewTrack(xLine(4, 100), geo::kX, chi, false, rem);
    EXPECT_EQ(t.NCell(), 5u);
    ASSERT_EQ(rem.size(), 2u);
    EXPECT_EQ(rem[0]->Cell(), far);
  }
  // A first window whose hits all lie more than 4 DHitGood from their planes' centres of
  // gravity: no view track. The centres are put far from the hits.
  {
    trk::WindowTrackingAlg::PlaneMap map(trk::lt);
    trk::WindowTrackingAlg::CoGMap cog(trk::lt);
    for (const auto& h : xLine(4, 100)) {
      map[h->Plane()].push_back(h);
      cog[h->Plane()] = {static_cast<float>(100 * (10 + 4 * 8 + 1)), 100.f};
    }
    trk::WindowTrackingAlg::HitList rem;
    chi = -1;
    EXPECT_EQ(alg.FitView(map, cog, rem, geo::kX, chi).NCell(), 0u);
    EXPECT_EQ(chi, -1);
  }
  // The first cut against the previous window's line is 2 DHitGood wide: a window of three
  // planes whose hits lie a little inside it enters the fit and stays (the refitted line comes
  // within DHitGood of each); a little beyond it, all three are removed.
  {
    const auto v = [&](unsigned int p, unsigned int c) { return tftest::CellCenter(p, c).X(); };
    const unsigned int p0 = px + 6, cLine = tftest::CellAt(p0, 10), c = cLine + 5;
    const double off = v(p0, c) - v(p0, cLine);
    for (const auto& [margin, kept] : {std::pair{1e-3, 3u}, std::pair{-1e-3, 0u}}) {
      std::ostringstream key;
      key << std::setprecision(17) << "DHitGood: " << off / 2 + margin;
      trk::WindowTrackingAlg alg2 = Alg(key.str());
      const trk::WindowTrackingAlg::HitList prev = xLine(3, 100);
      trk::WindowTrackingAlg::HitList curr;
      for (unsigned int k = 0; k < 3; ++k) {
        const unsigned int p = p0 + 2 * k;
        ASSERT_NEAR(v(p, c) - v(p, tftest::CellAt(p, 10)), off, 1e-9) << "cells line up across planes";
        curr.push_back(store.Add(p, c));
      }
      trk::WindowTrackingAlg::HitList rem;
      trk::WindowTrackingAlg::CoGMap cog(trk::lt);
      EXPECT_EQ(alg2.FitWindow(prev, curr, rem, cog, geo::kX), kept) << "margin " << margin;
      EXPECT_EQ(curr.size(), kept) << "margin " << margin;
      EXPECT_EQ(rem.size(), 3u - kept) << "margin " << margin;
    }
  }
}

TEST(WindowTrackingAlg, ShortTracks)
{
  trk::WindowTrackingAlg alg = Alg();
  tftest::HitStore store;
  const unsigned int px = tftest::IsX(4) ? 4 : 5, py = px + 1;
  const auto build = [&](const std::vector<std::pair<unsigned int, unsigned int>>& cells,
                         trk::WindowTrackingAlg::PlaneMap& xm, trk::WindowTrackingAlg::PlaneMap& ym,
                         trk::WindowTrackingAlg::CoGMap& cog) {
    for (auto [p, c] : cells) {
      const art::Ptr<rb::CellHit> h = store.Add(p, c);
      (tftest::IsX(p) ? xm : ym)[static_cast<unsigned short>(p)].push_back(h);
      const TVector3 cc = tftest::CellCenter(p, c);
      auto& e = cog[static_cast<unsigned short>(p)];
      e.first += static_cast<float>(100 * (tftest::IsX(p) ? cc.X() : cc.Y()));
      e.second += 100;
    }
  };
  {
    trk::WindowTrackingAlg::PlaneMap xm(trk::lt), ym(trk::lt);
    trk::WindowTrackingAlg::CoGMap cog(trk::lt);
    build({{px, 30}, {py, 30}}, xm, ym, cog);
    double chi = -1;
    EXPECT_EQ(alg.ShortTrack(xm, ym, cog, chi).NCell(), 0u) << "one plane per view";
    EXPECT_EQ(chi, -1);
  }
  {
    trk::WindowTrackingAlg::PlaneMap xm(trk::lt), ym(trk::lt);
    trk::WindowTrackingAlg::CoGMap cog(trk::lt);
    build({{px, 30}, {py, 31}, {px + 2, 32}}, xm, ym, cog);
    double chi = -1;
    const rb::Track t = alg.ShortTrack(xm, ym, cog, chi);
    EXPECT_EQ(t.NCell(), 3u);
    EXPECT_EQ(t.NTrajectoryPoints(), 3u);
    EXPECT_EQ(chi, 1);
  }
  // Equal centres of gravity: a step of the cell half depth in the measured coordinate.
  {
    trk::WindowTrackingAlg::PlaneMap xm(trk::lt);
    trk::WindowTrackingAlg::CoGMap cog(trk::lt);
    trk::WindowTrackingAlg::PlaneMap ym(trk::lt);
    build({{px, 30}, {px + 2, 30}}, xm, ym, cog);
    const rb::Track t = alg.ShortViewTrack(xm, cog, true, px, px + 2, geo::kX);
    const double hd = Geom().Plane(0)->Cell(0)->HalfD();
    const double dz = tftest::PlaneZ(px + 2) - tftest::PlaneZ(px);
    EXPECT_NEAR(t.Dir().X() / t.Dir().Z(), hd / dz, 1e-5);
  }
}

TEST(WindowTrackingAlg, CleanLinesGiveOneDownwardTrack)
{
  trk::WindowTrackingAlg alg = Alg();
  tftest::HitStore store;
  const rb::Cluster slice0;
  EXPECT_TRUE(alg.MakeTrack(&slice0, Geom()).empty()) << "no hits";
  struct Case {
    const char* name;
    TVector3 a, b;
  };
  for (const Case& c : {Case{"down towards +z", TVector3(-30, 40, 0), TVector3(30, -20, 110)},
                        Case{"down towards -z", TVector3(-30, -20, 0), TVector3(30, 40, 110)},
                        Case{"shallow", TVector3(-10, 5, 0), TVector3(10, 0, 110)}}) {
    const rb::Cluster slice = tftest::Slice(store.Line(c.a, c.b, 0, 15));
    const std::vector<rb::Track> tracks = alg.MakeTrack(&slice, Geom());
    ASSERT_EQ(tracks.size(), 1u) << c.name;
    const rb::Track& t = tracks[0];
    EXPECT_TRUE(t.Is3D()) << c.name;
    EXPECT_EQ(t.NCell(), slice.NCell()) << c.name;
    EXPECT_GE(t.Start().Y(), t.Stop().Y() - 1e-9) << c.name;
    EXPECT_GT(std::fabs(t.Dir().Dot((c.b - c.a).Unit())), 0.995) << c.name;
    // Points in order along the track.
    const auto& pts = t.Trajectory();
    const double sense = pts.back().Z() > pts.front().Z() ? 1 : -1;
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_GE(sense * (pts[i].Z() - pts[i - 1].Z()), 0) << c.name << i;
  }
}

}  // namespace

namespace {

TEST(WindowTrackingAlg, IsolatedPlanesAndRetries)
{
  tftest::HitStore store;
  // A line over planes 0-9 and one lone hit in plane 15, six planes beyond.
  {
    trk::WindowTrackingAlg alg = Alg("MaxPlaneSeparation: 4");
    art::PtrVector<rb::CellHit> hits = store.Line(TVector3(-20, 30, 0), TVector3(20, -10, 70), 0, 9);
    const art::Ptr<rb::CellHit> lone = store.Add(15, 32);
    hits.push_back(lone);
    const rb::Cluster slice = tftest::Slice(hits);
    const std::vector<rb::Track> tracks = alg.MakeTrack(&slice, Geom());
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].NCell(), slice.NCell() - 1);
    for (unsigned int i = 0; i < tracks[0].NCell(); ++i) EXPECT_NE(tracks[0].Cell(i), lone);
  }
  // Two separate lines in one slice, the second much fainter (the planes' centres of gravity stay
  // near the first): the second is found on the left-over hits only when more of them remain
  // than "MinHitsToTryAgain".
  art::PtrVector<rb::CellHit> hits = store.Line(TVector3(-80, 60, 0), TVector3(-60, 40, 110), 0, 15);
  const art::PtrVector<rb::CellHit> second =
      store.Line(TVector3(70, -40, 0), TVector3(90, -60, 110), 0, 15, 0, 0, -1, 5);
  for (const auto& h : second) hits.push_back(h);
  const rb::Cluster slice = tftest::Slice(hits);
  struct Case {
    unsigned int minHits;
    std::size_t tracks;
  };
  for (const Case c : {Case{3, 2}, Case{static_cast<unsigned int>(second.size()), 1}}) {
    trk::WindowTrackingAlg alg = Alg("MinHitsToTryAgain: " + std::to_string(c.minHits));
    const std::vector<rb::Track> tracks = alg.MakeTrack(&slice, Geom());
    EXPECT_EQ(tracks.size(), c.tracks) << "MinHitsToTryAgain " << c.minHits;
    std::size_t used = 0;
    for (const rb::Track& t : tracks) used += t.NCell();
    EXPECT_LE(used, slice.NCell());
  }
}

}  // namespace

namespace {

TEST(WindowTrackingAlg, ContinuationsMerge)
{
  const trk::WindowTrackingAlg alg = Alg();  // DHitGood 8
  tftest::HitStore store;
  // A 3-D track of one hit through the points given, direction from the first two.
  const auto track = [&](std::vector<TVector3> pts, unsigned int plane) {
    art::PtrVector<rb::CellHit> hits;
    hits.push_back(store.Add(plane, 10));
    rb::Track t(hits, pts[0], pts[1] - pts[0]);
    for (std::size_t k = 1; k < pts.size(); ++k) t.AppendTrajectoryPoint(pts[k]);
    return t;
  };
  const auto down = [](double z0, double z1, double x) {
    std::vector<TVector3> p;
    for (double z = z0; z <= z1 + 1e-9; z += 10) p.emplace_back(x, 100 - z, z);
    return p;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<TVector3>> tracks;
    std::size_t out;        // tracks after merging
    std::size_t mergedPts;  // points of the last (merged) track; 0 when nothing merges
  };
  const auto rev = [](std::vector<TVector3> p) {
    std::reverse(p.begin(), p.end());
    return p;
  };
  for (const Case& c : {
           // 0-40 then 45-85: stop and start 5 cm apart in z and 7.1 cm in space.
           Case{"continuation", {down(0, 40, 0), down(45, 85, 0)}, 1, 3 + 1 + 3},
           Case{"either order", {down(45, 85, 0), down(0, 40, 0)}, 1, 3 + 1 + 3},
           Case{"too far in space", {down(0, 40, 0), down(45, 85, 20)}, 2, 0},
           Case{"too far in z", {down(0, 40, 0), down(50, 90, 0)}, 2, 0},
           Case{"opposite ways in z", {down(0, 40, 0), rev(down(45, 85, 0))}, 2, 0},
           // One track merges with two partners: each pair gives its own merged track.
           Case{"two partners", {down(0, 40, 0), down(45, 85, 0), down(45, 85, 3)}, 2, 3 + 1 + 3},
       }) {
    std::vector<rb::Track> tracks;
    for (std::size_t k = 0; k < c.tracks.size(); ++k) tracks.push_back(track(c.tracks[k], static_cast<unsigned int>(k)));
    alg.MergeContinuations(tracks);
    ASSERT_EQ(tracks.size(), c.out) << c.name;
    if (!c.mergedPts) continue;
    const rb::Track& m = tracks.back();
    EXPECT_EQ(m.NTrajectoryPoints(), c.mergedPts) << c.name;
    EXPECT_EQ(m.NCell(), 2u) << c.name;
    // The joint is the midpoint of the first's last point and the second's first.
    EXPECT_NEAR(m.TrajectoryPoint(3).Z(), 42.5, 1e-9) << c.name;
    EXPECT_NEAR(m.Start().Z(), 0, 1e-9) << c.name;
    EXPECT_NEAR(m.Stop().Z(), 85, 1e-9) << c.name;
  }
}

}  // namespace
