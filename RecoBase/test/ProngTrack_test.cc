// Prongs, showers and tracks: setters and their view rules, W, lengths, trajectory operations,
// interpolation, ZipWith in both call orders and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RecoBase/Prong.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Track.h"
#include "RecoBase/test/EdmTestServices.h"
#include "cetlib_except/exception.h"

namespace {

using edmtest::Center;

template <class F>
std::string Message(F f)
{
  try {
    f();
  }
  catch (const cet::exception& e) {
    return e.category() + ": " + e.message();
  }
  return "no exception";
}

void ExpectVec(const TVector3& got, const TVector3& want, double tol = 1e-9)
{
  EXPECT_NEAR(got.X(), want.X(), tol);
  EXPECT_NEAR(got.Y(), want.Y(), tol);
  EXPECT_NEAR(got.Z(), want.Z(), tol);
}

class ProngTest : public testing::Test {
protected:
  void SetUp() override { edmtest::Services(); }
  edmtest::HitStore store;
  art::PtrVector<rb::CellHit> none;
};

rb::Track Track3D(std::initializer_list<TVector3> pts)
{
  auto it = pts.begin();
  rb::Track t(art::PtrVector<rb::CellHit>(), *it, TVector3(0, 0, 1), 7);
  for (++it; it != pts.end(); ++it) t.AppendTrajectoryPoint(*it);
  return t;
}

}  // namespace

TEST_F(ProngTest, SettersNormaliseAndKeepTheView)
{
  rb::Prong p3(none, TVector3(1, 2, 3), TVector3(3, 0, 4), 5);
  ExpectVec(p3.Dir(), TVector3(0.6, 0, 0.8));
  p3.SetDir(TVector3(0, 0, 0));
  ExpectVec(p3.Dir(), TVector3(0, 0, 0));
  EXPECT_EQ(p3.ID(), 5);
  rb::Prong p2(none, geo::kY, 0, 0, 0, 1, 3);
  p2.SetStart(5, 100);
  p2.SetDir(1, 1);
  ExpectVec(p2.Start(), TVector3(0, 5, 100));
  ExpectVec(p2.Dir(), TVector3(0, std::sqrt(0.5), std::sqrt(0.5)));
  rb::Prong px(none, geo::kX, 2, 3, 1, 0, 0);
  ExpectVec(px.Start(), TVector3(2, 0, 3));
  ExpectVec(px.Dir(), TVector3(1, 0, 0));
  EXPECT_TRUE(p3 < rb::Prong(none, TVector3(0, 0, 4), TVector3(0, 0, 1)));
}

TEST_F(ProngTest, WAlongTheProng)
{
  const art::Ptr<rb::CellHit> yHit = store.Add(4, 20), xHit = store.Add(5, 20);
  art::PtrVector<rb::CellHit> hits;
  hits.push_back(yHit);
  hits.push_back(xHit);
  const rb::Prong p(hits, TVector3(0, 0, 0), TVector3(0.6, 0.3, 0.8));
  const TVector3 u = TVector3(0.6, 0.3, 0.8).Unit();
  EXPECT_NEAR(p.W(yHit.get()), u.X() / u.Z() * Center(4, 20).Z(), 1e-9);  // the prong's x at the cell's z
  EXPECT_NEAR(p.W(xHit.get()), u.Y() / u.Z() * Center(5, 20).Z(), 1e-9);
  art::PtrVector<rb::CellHit> ys;
  ys.push_back(yHit);
  const rb::Prong p2(ys, geo::kY, 0, 0, 1, 1);
  EXPECT_EQ(p2.W(yHit.get()), 0);  // a hit of the prong's own view
}

TEST_F(ProngTest, LengthToTheFarthestCell)
{
  art::PtrVector<rb::CellHit> hits;
  hits.push_back(store.Add(2, 10));
  hits.push_back(store.Add(9, 30));
  const double z0 = Center(2, 10).Z() - 5;
  const rb::Prong forward(hits, TVector3(0, 0, z0), TVector3(0, 0, 1));
  EXPECT_NEAR(forward.TotalLength(), Center(9, 30).Z() - z0, 1e-9);
  const rb::Prong behind(hits, TVector3(0, 0, Center(9, 30).Z() + 10), TVector3(0, 0, 1));
  EXPECT_EQ(behind.TotalLength(), 0);
  EXPECT_EQ(rb::Prong(none, TVector3(0, 0, 0), TVector3(0, 0, 1)).TotalLength(), 0);
  const rb::Shower s(rb::Prong(none, TVector3(1, 2, 3), TVector3(0, 0, 1)), 4, 50);
  ExpectVec(s.Stop(), TVector3(1, 2, 53));
  EXPECT_EQ(s.TotalLength(), 50);
  EXPECT_EQ(s.ID(), 4);
  const rb::Prong& asProng = s;
  EXPECT_EQ(asProng.TotalLength(), 50);  // through the virtual slot
}

TEST_F(ProngTest, TrackConstructionAndPoints)
{
  rb::Track t(none, TVector3(0, 0, 0), TVector3(0, 0, 2), 7);
  ExpectVec(t.Dir(), TVector3(0, 0, 1));
  ASSERT_EQ(t.NTrajectoryPoints(), 1u);
  ExpectVec(t.Stop(), TVector3(0, 0, 0));
  ExpectVec(t.StopDir(), TVector3(0, 0, 0));
  EXPECT_EQ(t.TotalLength(), 0);
  const rb::Track t2(none, geo::kX, 1, 10, 0, 1, 7);
  ExpectVec(t2.TrajectoryPoint(0), TVector3(1, 0, 10));
  EXPECT_EQ(Message([&] { t.AppendTrajectoryPoint(1, 2); }),
            "Track: view is geo::kXorY, cannot add a 2D trajectroy point");
  EXPECT_EQ(Message([&] { t.PrependTrajectoryPoint(1, 2); }),
            "Track: view is geo::kXorY, cannot add a 2D trajectroy point");
  rb::Track l = Track3D({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
  EXPECT_DOUBLE_EQ(l.TotalLength(), 17);
  ExpectVec(l.StopDir(), TVector3(0, 0, 1));
  EXPECT_EQ(Message([&] { l.TrajectoryPoint(3); }), "Track: attempt to get trajectory point 3 is out of range: 3");
  EXPECT_EQ(Message([&] { l.RemoveTrajectoryPoint(3); }),
            "Track: attepmt to remove trajectory point 3 while there are only 3 trajectory points");
  l.PrependTrajectoryPoint(TVector3(-1, 0, -5));
  ExpectVec(l.Start(), TVector3(-1, 0, -5));
  l.RemoveTrajectoryPoint(0);
  ExpectVec(l.Start(), TVector3(-1, 0, -5));  // removal leaves the start
  l.SetStart(TVector3(0, 0, 1));
  ExpectVec(l.TrajectoryPoint(0), TVector3(0, 0, 1));
  l.ClearTrajectoryPoints();
  EXPECT_EQ(Message([&] { l.Stop(); }), "Track: attempt to get the stop of a track without trajectory points");
  l.SetStart(TVector3(5, 5, 5));
  EXPECT_EQ(l.NTrajectoryPoints(), 1u);
  rb::Track y2(none, geo::kY, 1, 10, 0, 1);
  y2.AppendTrajectoryPoint(2, 20);
  y2.PrependTrajectoryPoint(0, 0);
  ExpectVec(y2.Start(), TVector3(0, 0, 0));
  ExpectVec(y2.Stop(), TVector3(0, 2, 20));
  const rb::Track fromProng(rb::Prong(none, TVector3(1, 1, 1), TVector3(0, 0, 1)), 3);
  ExpectVec(fromProng.TrajectoryPoint(0), TVector3(1, 1, 1));
  EXPECT_EQ(fromProng.ID(), 3);
}

TEST_F(ProngTest, Interpolation)
{
  struct Case {
    const char* name;
    rb::Track track;
    double z, x, y;
  };
  const Case cases[] = {
    {"inside", Track3D({{0, 0, 0}, {10, 20, 10}}), 6, 6, 12},
    {"extendedBeyondTheEnd", Track3D({{0, 0, 0}, {10, 20, 10}}), 20, 20, 40},
    {"extendedBeforeTheStart", Track3D({{0, 0, 0}, {10, 20, 10}}), -5, -5, -10},
    {"sameZ", Track3D({{0, 0, 5}, {4, 8, 5}}), 5, 2, 4},
    {"reversedBeyondFirst", Track3D({{0, 0, 20}, {10, 10, 10}, {20, 0, 0}}), 25, -5, -5},
    {"reversedInside", Track3D({{0, 0, 20}, {10, 10, 10}, {20, 0, 0}}), 5, 15, 5},
    {"bend", Track3D({{0, 0, 0}, {0, 0, 10}, {10, 0, 20}}), 15, 5, 0},
  };
  for (const Case& c : cases) {
    double x, y;
    c.track.InterpolateXY(c.z, x, y);
    EXPECT_NEAR(x, c.x, 1e-9) << c.name;
    EXPECT_NEAR(y, c.y, 1e-9) << c.name;
  }
  ExpectVec(cases[0].track.InterpolateDir(6), TVector3(10, 20, 10).Unit());
  const rb::Track one = Track3D({{0, 0, 0}});
  double x, y;
  EXPECT_EQ(Message([&] { one.InterpolateXY(1, x, y); }),
            "Track: attempting to find neighboring points with fewer than 2 trajectory points in track");
  // A trajectory that doubles back: the last bracketing segment wins.
  const rb::Track zigzag = Track3D({{0, 0, 0}, {0, 0, 10}, {0, 0, 2}, {0, 0, 12}});
  EXPECT_NO_THROW(zigzag.InterpolateXY(5, x, y));
  const rb::Track bent = Track3D({{0, 0, 0}, {10, 0, 10}, {10, 0, 2}, {0, 0, 12}});
  bent.InterpolateXY(5, x, y);
  EXPECT_NEAR(x, 7, 1e-9);  // on the last segment that brackets z = 5: (10, 2) to (0, 12)
}

namespace {

class SegmentProbe : public rb::Track {
public:
  using rb::Track::Track;
  using rb::Track::FindNeighbouringPoints;
};

std::size_t ScannedSegment(const std::vector<TVector3>& t, double z)
{
  const std::size_t n = t.size();
  const bool reversed = t.front().Z() > t.back().Z();
  if (reversed ? t.front().Z() <= z : t.front().Z() >= z) return 0;
  if (reversed ? t.back().Z() >= z : t.back().Z() <= z) return n - 2;
  std::size_t last = n;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double z0 = t[i].Z(), z1 = t[i + 1].Z();
    if ((z0 <= z && z <= z1) || (z0 >= z && z >= z1)) last = i;
  }
  return last;
}

void ExpectScannedSegments(const SegmentProbe& t, const std::string& name)
{
  const std::vector<TVector3>& pts = t.Trajectory();
  std::vector<double> zs;
  for (const TVector3& p : pts)
    for (double d : {-1.0, -1e-4, 0.0, 1e-4, 0.5, 1.0}) zs.push_back(p.Z() + d);
  for (double z : zs) {
    const std::size_t want = ScannedSegment(pts, z);
    TVector3 a, b;
    if (want == pts.size()) {
      EXPECT_THROW(t.FindNeighbouringPoints(z, a, b), cet::exception) << name << " z=" << z;
      continue;
    }
    t.FindNeighbouringPoints(z, a, b);
    EXPECT_TRUE(a == pts[want] && b == pts[want + 1]) << name << " z=" << z << " want segment " << want;
  }
}

SegmentProbe Probe(const std::vector<double>& zs)
{
  SegmentProbe t(art::PtrVector<rb::CellHit>(), TVector3(0, 0, zs[0]), TVector3(0, 0, 1));
  for (std::size_t i = 1; i < zs.size(); ++i) t.AppendTrajectoryPoint(TVector3(double(i), 2.0 * i, zs[i]));
  return t;
}

}  // namespace

// The segment used at z is the last one that brackets it (the first or last segment beyond the
// ends), however the trajectory runs in z and after every kind of change to it.
TEST_F(ProngTest, SegmentAtZIsTheLastThatBracketsIt)
{
  const double nan = std::nan("");
  const struct {
    const char* name;
    std::vector<double> zs;
  } cases[] = {
    {"rising", {0, 6, 12, 18, 24, 30}},
    {"risingWithRepeats", {0, 6, 6, 6, 12, 12, 18}},
    {"falling", {30, 24, 18, 12, 6, 0}},
    {"fallingWithRepeats", {30, 30, 24, 18, 18, 18, 0}},
    {"twoPoints", {5, 9}},
    {"oneZ", {4, 4, 4}},
    {"zigzag", {0, 10, 2, 12, 4}},
    {"fallingThenRising", {20, 10, 0, 10, 30}},
    {"notANumber", {0, 6, nan, 18, 24}},
  };
  for (const auto& c : cases) ExpectScannedSegments(Probe(c.zs), c.name);

  // Every change to a trajectory searched before is seen by the next search.
  SegmentProbe t = Probe({0, 6, 12, 18, 24});
  ExpectScannedSegments(t, "before changes");
  t.AppendTrajectoryPoint(TVector3(0, 0, 3));
  ExpectScannedSegments(t, "appended back");
  t.RemoveTrajectoryPoint(5);
  ExpectScannedSegments(t, "removed again");
  t.SetStart(TVector3(0, 0, 15));
  ExpectScannedSegments(t, "start moved");
  t.SetStart(TVector3(0, 0, -3));
  ExpectScannedSegments(t, "start moved back");
  t.PrependTrajectoryPoint(TVector3(0, 0, 9));
  ExpectScannedSegments(t, "prepended");
  t.RemoveTrajectoryPoint(0);
  ExpectScannedSegments(t, "first removed");
  SegmentProbe copy = t;
  copy.ClearTrajectoryPoints();
  copy.AppendTrajectoryPoint(TVector3(0, 0, 40));
  copy.AppendTrajectoryPoint(TVector3(1, 1, 10));
  copy.AppendTrajectoryPoint(TVector3(2, 2, 20));
  ExpectScannedSegments(copy, "cleared and refilled");
  ExpectScannedSegments(t, "the copy's source");
  t = copy;
  ExpectScannedSegments(t, "assigned");
  SegmentProbe y(art::PtrVector<rb::CellHit>(), geo::kY, 0, 0, 1, 1);
  y.AppendTrajectoryPoint(1, 10);
  ExpectScannedSegments(y, "2-D");
  y.AppendTrajectoryPoint(2, 5);
  ExpectScannedSegments(y, "2-D appended back");
  y.PrependTrajectoryPoint(3, 8);
  ExpectScannedSegments(y, "2-D prepended");
  y.SetStart(4, -2);
  ExpectScannedSegments(y, "2-D start moved");
}

TEST_F(ProngTest, TrackWFromTheTrajectory)
{
  const art::Ptr<rb::CellHit> yHit = store.Add(4, 20), xHit = store.Add(5, 20);
  rb::Track t = Track3D({{0, 0, 0}, {10, 20, 100}});
  const double zy = Center(4, 20).Z(), zx = Center(5, 20).Z();
  EXPECT_NEAR(t.W(yHit.get()), 0.1 * zy, 1e-9);
  EXPECT_NEAR(t.W(xHit.get()), 0.2 * zx, 1e-9);
  rb::Track empty = t;
  empty.ClearTrajectoryPoints();
  EXPECT_EQ(empty.W(xHit.get()), 0);
  art::PtrVector<rb::CellHit> hits;
  hits.push_back(yHit);
  hits.push_back(xHit);
  rb::Track withHits(hits, TVector3(0, 0, 0), TVector3(10, 20, 100), 0);
  EXPECT_EQ(withHits.PlaneCellPairs(), (std::vector<std::pair<unsigned int, unsigned int>>{{5, 20}, {4, 20}}));
  // TotalGeV of a derived class uses the track's W per hit.
  EXPECT_GT(withHits.TotalGeV(), 0);
}

class ZipTest : public ProngTest {
protected:
  rb::Track XTrack(std::initializer_list<std::pair<double, double>> pts)
  {
    art::PtrVector<rb::CellHit> hits;
    hits.push_back(store.Add(1, 10));
    hits.push_back(store.Add(3, 11));
    auto it = pts.begin();
    rb::Track t(hits, geo::kX, it->first, it->second, 1, 1, 4);
    for (++it; it != pts.end(); ++it) t.AppendTrajectoryPoint(it->first, it->second);
    t.SetWeight(0u, 0.5);
    return t;
  }
  rb::Track YTrack(std::initializer_list<std::pair<double, double>> pts)
  {
    art::PtrVector<rb::CellHit> hits;
    hits.push_back(store.Add(0, 20));
    hits.push_back(store.Add(2, 21));
    hits.push_back(store.Add(4, 22));
    auto it = pts.begin();
    rb::Track t(hits, geo::kY, it->first, it->second, 1, 1, 5);
    for (++it; it != pts.end(); ++it) t.AppendTrajectoryPoint(it->first, it->second);
    return t;
  }
};

TEST_F(ZipTest, ExampleInBothCallOrders)
{
  const rb::Track x = XTrack({{1, 0}, {2, 10}, {3, 20}});
  const rb::Track y = YTrack({{5, 5}, {6, 15}});
  const std::vector<TVector3> expected{{1, 4.5, 0}, {1.5, 5, 5}, {2, 5.5, 10}, {2.5, 6, 15}, {3, 6.5, 20}};
  for (const rb::Track& zipped : {x.ZipWith(y), y.ZipWith(x)}) {
    ASSERT_EQ(zipped.NTrajectoryPoints(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ExpectVec(zipped.TrajectoryPoint(i), expected[i]);
    ExpectVec(zipped.Start(), TVector3(1, 4.5, 0));
    ExpectVec(zipped.Dir(), TVector3(0.5, 0.5, 5).Unit());
    EXPECT_EQ(zipped.View(), geo::kXorY);
    EXPECT_EQ(zipped.ID(), 0);
    ASSERT_EQ(zipped.NCell(), 5u);
    EXPECT_EQ(zipped.XCell(0), x.XCell(0));
    EXPECT_EQ(zipped.YCell(2), y.YCell(2));
    EXPECT_EQ(zipped.Weight(0u), 1);  // weights are not carried over
  }
}

TEST_F(ZipTest, LeadingPointsOfTheEarlierView)
{
  // X starts 20 cm before Y: its first points become extra points extended along the merged start.
  const rb::Track x = XTrack({{0, -20}, {1, -10}, {2, 0}, {3, 10}, {4, 20}});
  const rb::Track y = YTrack({{1, 1}, {11, 11}, {21, 21}});
  const rb::Track z = x.ZipWith(y);
  ASSERT_EQ(z.NTrajectoryPoints(), 8u);
  // Merged line: y = z there (dy/dz = 1); the extra points at z = -20 and -10 continue it.
  ExpectVec(z.TrajectoryPoint(0), TVector3(0, -20, -20));
  ExpectVec(z.TrajectoryPoint(1), TVector3(1, -10, -10));
  ExpectVec(z.TrajectoryPoint(2), TVector3(2, 0, 0));
  ExpectVec(z.TrajectoryPoint(3), TVector3(2.1, 1, 1));
  ExpectVec(z.TrajectoryPoint(7), TVector3(4.1, 21, 21));
  ExpectVec(z.Start(), TVector3(0, -20, -20));
  for (std::size_t i = 1; i < z.NTrajectoryPoints(); ++i)
    EXPECT_GT(z.TrajectoryPoint(i).Z(), z.TrajectoryPoint(i - 1).Z());
}

TEST_F(ZipTest, ViewsEndingAtOneZExtendAlongTheLastSegmentWithExtent)
{
  // Both views have a point at z = 20, the last merged pair: the Y view's last point continues
  // along the segment before it instead of failing on the zero-length end segment.
  const rb::Track z = XTrack({{0, 0}, {1, 10}, {2, 20}}).ZipWith(YTrack({{0, 0}, {1, 10}, {2, 20}, {4, 40}}));
  ExpectVec(z.TrajectoryPoint(z.NTrajectoryPoints() - 1), TVector3(4, 4, 40));
}

TEST_F(ZipTest, Failures)
{
  const rb::Track x = XTrack({{1, 0}, {2, 10}});
  const rb::Track y = YTrack({{5, 5}, {6, 15}});
  const rb::Track t3 = Track3D({{0, 0, 0}, {1, 1, 1}});
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  const Case cases[] = {
    {"twoX", [&] { x.ZipWith(x); }, "Track: views of 2D tracks are wrong"},
    {"threeD", [&] { x.ZipWith(t3); },
     "Track: attempting to zip a tracks with unknown dimensions; this track: 0 zipping track: 2"},
    {"tooFew", [&] { x.ZipWith(YTrack({{5, 5}})); }, "Track: too few points to attempt ZipWith: 2 1"},
    // No overlap in z: the X view keeps a single point, which cannot be interpolated.
    {"noOverlap", [&] { XTrack({{1, 0}, {2, 10}}).ZipWith(YTrack({{5, 40}, {6, 50}})); },
     "Track: ZipWith: the views do not overlap in z; after the leading points the X view keeps 1 and the Y view 2 "
     "trajectory points, at least 2 each are needed"},
    // Every merged segment shorter than 1 cm: the tail rule leaves one point.
    {"shortTail", [&] { XTrack({{0, 0}, {0, 0.2}}).ZipWith(YTrack({{0, 0.1}, {0, 0.3}})); },
     "Track: ZipWith: fewer than 2 merged trajectory points remain after dropping the short tail segments; the "
     "merged direction is undefined"},
    // Merged points share z, so the remaining point cannot follow the last segment.
    {"flatSegment", [&] { XTrack({{0, 0}, {5, 0}, {6, 30}}).ZipWith(YTrack({{0, 0}, {9, 0}})); },
     "Track: ZipWith: the merged trajectory used for the remaining points has no extent in z; cannot extend the "
     "trajectory along it"},
  };
  for (const Case& c : cases) EXPECT_EQ(Message(c.call), c.message) << c.name;
}

using ProngDeathTest = ProngTest;

TEST_F(ProngDeathTest, SettersOfTheWrongDimension)
{
  rb::Prong p3(none, TVector3(0, 0, 0), TVector3(0, 0, 1));
  EXPECT_DEATH(p3.SetStart(1, 2), "fView == geo::kX \\|\\| fView == geo::kY");
  EXPECT_DEATH(p3.SetDir(1, 2), "fView == geo::kX \\|\\| fView == geo::kY");
  rb::Prong p2(none, geo::kX, 0, 0, 0, 1);
  EXPECT_DEATH(p2.SetStart(TVector3(1, 2, 3)), "fView == geo::kXorY");
  EXPECT_DEATH(p2.SetDir(TVector3(1, 2, 3)), "fView == geo::kXorY");
  rb::Cluster oneView(geo::kX, 0);
  EXPECT_DEATH(rb::Prong(oneView, TVector3(0, 0, 0), TVector3(0, 0, 1)), "fView == geo::kXorY");
}
