// The timing fit: light-speed hits in either direction, the grid and window rules, the records of
// short or odd tracks, and path positions of real tracks on the tiny far detector.
#include "TimingFit/TimingFitAlg.h"

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "TRandom3.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

constexpr double kInvC = 1 / tf::TimingFitAlg::kC;

TEST(TimingFitAlg, GridHoldsBothLightSpeedsExactlyAndZero)
{
  const tf::TimingFitAlg alg;
  const auto& g = alg.InvSpeedGrid();
  EXPECT_EQ(std::count(g.begin(), g.end(), kInvC), 1);
  EXPECT_EQ(std::count(g.begin(), g.end(), -kInvC), 1);
  EXPECT_EQ(std::count(g.begin(), g.end(), 0.0), 1);
  EXPECT_TRUE(std::is_sorted(g.begin(), g.end()));
  EXPECT_THROW(tf::TimingFitAlg(0, 10, 3), cet::exception);
  EXPECT_THROW(tf::TimingFitAlg(10, 0, 3), cet::exception);
}

TEST(TimingFitAlg, WindowHoldsBothEndsAndPrefersTheTighterGroup)
{
  const tf::TimingFitAlg alg(10, 10, 3);
  struct Case {
    const char* name;
    std::vector<double> r;
    unsigned int score;
    double spread;
  };
  for (const Case& c : {Case{"empty", {}, 0, 0}, Case{"one", {5}, 1, 0},
                        Case{"exactly the width apart", {0, 10}, 2, 10},
                        Case{"just wider", {0, 10.0001}, 1, 0},
                        Case{"unsorted", {30, 1, 31, 2, 3}, 3, 2},
                        Case{"equal counts: tighter wins", {0, 9, 50, 52}, 2, 2}}) {
    std::vector<double> r = c.r;
    double spread = -1;
    EXPECT_EQ(alg.WindowScore(r, &spread), c.score) << c.name;
    EXPECT_DOUBLE_EQ(spread, c.spread) << c.name;
  }
}

TEST(TimingFitAlg, LightSpeedHitsPointTheWay)
{
  const tf::TimingFitAlg alg;
  struct Case {
    const char* name;
    double invSpeed;   // of the hits, ns/cm along s
    double sigmaNS;    // time smearing
    bool fwdWins;
  };
  TRandom3 rng(7);
  for (const Case& c : {Case{"forward", kInvC, 0, true}, Case{"backward", -kInvC, 0, false},
                        Case{"forward smeared", kInvC, 5, true}, Case{"backward smeared", -kInvC, 5, false}}) {
    std::vector<double> s, t;
    for (int i = 0; i < 100; ++i) {
      s.push_back(10.0 * i);  // 10 m
      t.push_back(500 + c.invSpeed * s.back() + (c.sigmaNS > 0 ? rng.Gaus(0, c.sigmaNS) : 0));
    }
    const tf::TimingFitResult r = alg.Fit(s, t, 50);
    ASSERT_TRUE(r.valid) << c.name;
    EXPECT_EQ(r.fwdScore > r.revScore, c.fwdWins) << c.name << ": " << r.fwdScore << " vs " << r.revScore;
    EXPECT_GE(r.bestScore, r.fwdScore) << c.name;
    EXPECT_GE(r.bestScore, r.revScore) << c.name;
    if (c.sigmaNS == 0) {
      EXPECT_EQ(r.bestScore, 100) << c.name;
      EXPECT_DOUBLE_EQ(r.bestInvSpeed, c.invSpeed) << c.name;
    }
    else {
      EXPECT_NEAR(r.bestInvSpeed, c.invSpeed, 0.3 * kInvC) << c.name;
    }
  }
}

TEST(TimingFitAlg, BestScoreNeverBelowEitherHypothesis)
{
  const tf::TimingFitAlg alg;
  TRandom3 rng(11);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<double> s, t;
    const int n = 3 + static_cast<int>(rng.Integer(60));
    for (int i = 0; i < n; ++i) {
      s.push_back(rng.Uniform(0, 800));
      t.push_back(rng.Uniform(0, 100));
    }
    const tf::TimingFitResult r = alg.Fit(s, t, 2);
    ASSERT_TRUE(r.valid);
    ASSERT_GE(r.bestScore, std::max(r.fwdScore, r.revScore)) << "trial " << trial;
  }
}

TEST(TimingFitAlg, ShortOrOddInputGivesAnInvalidRecord)
{
  const tf::TimingFitAlg alg;
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<double> s, t;
    unsigned int planes;
  };
  for (const Case& c : {Case{"no hits", {}, {}, 0}, Case{"two hits", {0, 10}, {0, 1}, 2},
                        Case{"one plane", {0, 5, 10}, {0, 1, 2}, 1},
                        Case{"no length", {3, 3, 3}, {0, 1, 2}, 2},
                        Case{"not a number", {0, nan, 10}, {0, 1, 2}, 2},
                        Case{"infinite time", {0, 5, 10}, {0, INFINITY, 2}, 2}}) {
    const tf::TimingFitResult r = alg.Fit(c.s, c.t, c.planes);
    EXPECT_FALSE(r.valid) << c.name;
    EXPECT_EQ(r.bestScore, 0) << c.name;
    EXPECT_EQ(r.fwdScore, 0) << c.name;
    EXPECT_EQ(r.revScore, 0) << c.name;
  }
}

// ---- on tracks of the tiny far detector, through the geometry service ----

const char* kServices = R"(
  BEGIN_PROLOG
  det: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50
         FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }
  END_PROLOG
  Geometry: { GDML: "Geometry/gdml/far-tiny16.gdml" ForceUseFCLOnly: false StoreTempGeo: "/tmp"
              fd: @local::det nd: @local::det rozi: @local::det }
)";

class TimingFitTrackTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    sReg = new art::ServiceRegistry;
    const fhicl::ParameterSet ps = fhicl::ParameterSet::make(kServices);
    sReg->add(std::make_unique<geo::Geometry>(ps.get<fhicl::ParameterSet>("Geometry"), sReg->activityRegistry()));
  }
  static void TearDownTestSuite()
  {
    delete sReg;
    sReg = nullptr;
  }
  static const geo::Geometry& Geom() { return *art::ServiceHandle<geo::Geometry>(); }

  /// A straight 3-D track from `a` to `b`: one hit per plane in the cell nearest the line, hit
  /// times t0 + (path from the track's start) x invSpeed.
  rb::Track Line(TVector3 a, TVector3 b, double invSpeed, bool startAtB = false)
  {
    const geo::Geometry& g = Geom();
    art::PtrVector<rb::CellHit> hits;
    std::vector<TVector3> pts;
    for (unsigned int p = 0; p < g.NPlanes(); ++p) {
      const geo::PlaneGeo* plane = g.Plane(p);
      double c0[3];
      plane->Cell(0)->GetCenter(c0);
      const double f = (c0[2] - a.Z()) / (b.Z() - a.Z());
      if (f < 0 || f > 1) continue;
      const TVector3 at = a + f * (b - a);
      const int iv = plane->View() == geo::kY ? 1 : 0;
      unsigned int best = 0;
      double bestD = 1e9;
      for (unsigned int c = 0; c < plane->Ncells(); ++c) {
        double xyz[3];
        plane->Cell(c)->GetCenter(xyz);
        if (std::fabs(xyz[iv] - at[iv]) < bestD) bestD = std::fabs(xyz[iv] - at[iv]), best = c;
      }
      rb::CellHit& h = fHits.emplace_back();
      h.SetPlane(static_cast<unsigned short>(p));
      h.SetCell(static_cast<unsigned short>(best));
      h.SetView(plane->View());
      hits.push_back(art::Ptr<rb::CellHit>(art::ProductID(3), &h, fHits.size() - 1));
      pts.push_back(at);
    }
    if (startAtB) std::reverse(pts.begin(), pts.end());
    for (std::size_t i = 0; i < hits.size(); ++i) {
      rb::CellHit& h = fHits[fHits.size() - hits.size() + i];
      const TVector3 at = startAtB ? pts[hits.size() - 1 - i] : pts[i];
      h.SetTNS(static_cast<float>(1000 + invSpeed * (at - pts.front()).Mag()), true);
    }
    rb::Track trk(hits, pts.front(), pts.back() - pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i) trk.AppendTrajectoryPoint(pts[i]);
    return trk;
  }

  static art::ServiceRegistry* sReg;
  std::deque<rb::CellHit> fHits;
};
art::ServiceRegistry* TimingFitTrackTest::sReg = nullptr;

TEST_F(TimingFitTrackTest, PathPositionsRunFromTheStart)
{
  const TVector3 a(-20, 30, 5), b(25, -40, 95);
  for (bool fromB : {false, true}) {
    const rb::Track trk = Line(a, b, kInvC, fromB);
    const std::vector<double> s = tf::PathPositions(trk, Geom());
    ASSERT_EQ(s.size(), trk.NCell());
    const TVector3 start = trk.Start();
    for (unsigned int i = 0; i < trk.NCell(); ++i) {
      // Time was made from the true path; positions agree to within a cell's size.
      const double truth = (trk.Cell(i)->TNS() - 1000) / kInvC;
      EXPECT_NEAR(s[i], truth, 4.0) << (fromB ? "from b" : "from a") << " hit " << i;
    }
    EXPECT_NEAR(*std::max_element(s.begin(), s.end()), (trk.Stop() - start).Mag(), 4.0);
  }
}

TEST_F(TimingFitTrackTest, HoughFitTellsTheDirectionOfRealTracks)
{
  const tf::TimingFitAlg alg;
  // A long diagonal so that the two hypotheses differ by more than the window.
  const TVector3 a(-60, 80, 2), b(60, -80, 100);
  const rb::Track down = Line(a, b, kInvC), up = Line(a, b, -kInvC);
  const tf::TimingFitResult rd = alg.HoughFit(&down), ru = alg.HoughFit(&up);
  ASSERT_TRUE(rd.valid);
  ASSERT_TRUE(ru.valid);
  EXPECT_GT(rd.fwdScore, rd.revScore);
  EXPECT_LT(ru.fwdScore, ru.revScore);
  EXPECT_EQ(rd.bestScore, down.NCell());
}

TEST_F(TimingFitTrackTest, OddTracksGetARecordNotAThrow)
{
  const tf::TimingFitAlg alg;
  const rb::Track full = Line(TVector3(0, 0, 2), TVector3(10, 10, 100), kInvC);
  rb::Track onePoint(full.AllCells(), full.Start(), TVector3(0, 0, 1));
  rb::Track twoHits(art::PtrVector<rb::CellHit>(), full.Start(), TVector3(0, 0, 1));
  twoHits.Add(full.Cell(0));
  twoHits.Add(full.Cell(1));
  twoHits.AppendTrajectoryPoint(full.Stop());
  rb::Track onePlane(art::PtrVector<rb::CellHit>(), full.Start(), TVector3(0, 0, 1));
  for (int c = 0; c < 3; ++c) {
    rb::CellHit& h = fHits.emplace_back(*full.Cell(0));
    h.SetCell(static_cast<unsigned short>(c));
    onePlane.Add(art::Ptr<rb::CellHit>(art::ProductID(3), &h, fHits.size() - 1));
  }
  onePlane.AppendTrajectoryPoint(full.Stop());
  rb::Track badCell = full;
  {
    rb::CellHit& h = fHits.emplace_back(*full.Cell(0));
    h.SetCell(9999);
    badCell.Add(art::Ptr<rb::CellHit>(art::ProductID(3), &h, fHits.size() - 1));
  }
  struct Case {
    const char* name;
    const rb::Track* trk;
  };
  for (const Case& c : {Case{"null", nullptr}, Case{"empty", nullptr}, Case{"one point", &onePoint},
                        Case{"two hits", &twoHits}, Case{"one plane", &onePlane}, Case{"cell off the plane", &badCell}}) {
    const rb::Track empty;
    const rb::Track* trk = std::string(c.name) == "empty" ? &empty : c.trk;
    tf::TimingFitResult r;
    ASSERT_NO_THROW(r = alg.HoughFit(trk)) << c.name;
    EXPECT_FALSE(r.valid) << c.name;
  }
  EXPECT_TRUE(alg.HoughFit(&full).valid);
}

}  // namespace
