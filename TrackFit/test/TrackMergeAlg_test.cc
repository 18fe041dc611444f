// Joining tracks of one view and the per-slice position tables, on the far detector: pieces cut
// from one straight line, joined in every orientation and argument order.
#include "TrackFit/func/TrackMergeAlg.h"

#include <cmath>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "RecoBase/Cluster.h"
#include "cetlib_except/exception.h"

namespace {

class TrackMergeAlgTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    sGeom = new geo::GeometryBase(geotest::Config(geotest::Gdml("fardet-2013")));
    sHelper = new trk::KalmanGeoHelper(*sGeom, nullptr, false);
  }
  static void TearDownTestSuite()
  {
    delete sHelper;
    delete sGeom;
  }

  static double PlaneZ(int p)
  {
    double c[3];
    sGeom->Plane(p)->Cell(0)->GetCenter(c);
    return c[2];
  }
  /// The cell of plane p nearest to measured coordinate v.
  static int CellAt(int p, double v)
  {
    const geo::PlaneGeo* plane = sGeom->Plane(p);
    int best = 0;
    double bestD = 1e9;
    for (unsigned c = 0; c < plane->Ncells(); ++c) {
      double xyz[3];
      plane->Cell(c)->GetCenter(xyz);
      const double d = std::fabs((plane->View() == geo::kY ? xyz[1] : xyz[0]) - v);
      if (d < bestD) bestD = d, best = static_cast<int>(c);
    }
    return best;
  }
  art::Ptr<rb::CellHit> Hit(int plane, int cell, float pe)
  {
    rb::CellHit& h = fHits.emplace_back();
    h.SetPlane(static_cast<unsigned short>(plane));
    h.SetCell(static_cast<unsigned short>(cell));
    h.SetPE(pe);
    h.SetView(sGeom->Plane(plane)->View());
    return art::Ptr<rb::CellHit>(art::ProductID(1), &h, fHits.size() - 1);
  }

  /// The view of plane 40, in which the pieces lie; v is its measured coordinate.
  static geo::View_t View() { return sGeom->Plane(40)->View(); }
  static double V(const TVector3& p) { return View() == geo::kY ? p.Y() : p.X(); }
  static TVector3 Pt(double v, double z) { return View() == geo::kY ? TVector3(0, v, z) : TVector3(v, 0, z); }

  /// A track of View() along v = x0 + slope (z - z(plane 0)) over its planes in [p0, p1], one hit
  /// and one point per plane, points in increasing z unless `reversed`.
  rb::Track Line(int p0, int p1, bool reversed, int id, double x0 = 20, double slope = 0.1, float pe = 10)
  {
    std::vector<TVector3> pts;
    rb::Cluster cl(View(), id);
    for (int p = p0; p <= p1; ++p) {
      if (sGeom->Plane(p)->View() != View()) continue;
      const double z = PlaneZ(p), x = x0 + slope * (z - PlaneZ(0));
      pts.push_back(Pt(x, z));
      cl.Add(Hit(p, CellAt(p, x), pe));
    }
    if (reversed) std::reverse(pts.begin(), pts.end());
    return FromPoints(cl, pts, id);
  }
  static rb::Track FromPoints(const rb::Cluster& cl, const std::vector<TVector3>& pts, int id)
  {
    const TVector3 d = pts.size() > 1 ? pts[1] - pts[0] : TVector3(0, 0, 1);
    const bool y = cl.View() == geo::kY;
    rb::Track t(cl, y ? pts[0].Y() : pts[0].X(), pts[0].Z(), y ? d.Y() : d.X(), d.Z(), id);
    for (std::size_t i = 1; i < pts.size(); ++i) t.AppendTrajectoryPoint(y ? pts[i].Y() : pts[i].X(), pts[i].Z());
    return t;
  }

  static geo::GeometryBase* sGeom;
  static trk::KalmanGeoHelper* sHelper;
  std::deque<rb::CellHit> fHits;  // stable addresses for the pointers
};

geo::GeometryBase* TrackMergeAlgTest::sGeom = nullptr;
trk::KalmanGeoHelper* TrackMergeAlgTest::sHelper = nullptr;

TEST_F(TrackMergeAlgTest, JoinsPiecesOfOneLineInEveryOrientation)
{
  const trk::TrackMergeAlg alg(*sGeom, *sHelper);
  const rb::Track whole = Line(20, 60, false, 0);
  struct Case {
    bool lowReversed, highReversed, highFirst;
  };
  // Every combination reaches one row of the orientation table (start-start, start-stop,
  // stop-start and stop-stop, each with either far end the greater z).
  for (const Case c : {Case{false, false, false}, Case{false, false, true}, Case{true, false, false},
                       Case{true, false, true}, Case{false, true, false}, Case{false, true, true},
                       Case{true, true, false}, Case{true, true, true}}) {
    const rb::Track low = Line(20, 40, c.lowReversed, 7), high = Line(42, 60, c.highReversed, 9);
    const rb::Track joined = c.highFirst ? alg.JoinTracks(high, low) : alg.JoinTracks(low, high);
    const std::string what = std::string("low ") + (c.lowReversed ? "reversed" : "forward") + ", high " +
                             (c.highReversed ? "reversed" : "forward") + (c.highFirst ? ", high first" : "");
    ASSERT_EQ(joined.NTrajectoryPoints(), whole.NTrajectoryPoints()) << what;
    for (std::size_t i = 0; i < joined.NTrajectoryPoints(); ++i) {
      EXPECT_NEAR(V(joined.TrajectoryPoint(i)), V(whole.TrajectoryPoint(i)), 1e-9) << what << " point " << i;
      EXPECT_NEAR(joined.TrajectoryPoint(i).Z(), whole.TrajectoryPoint(i).Z(), 1e-9) << what << " point " << i;
    }
    EXPECT_EQ(joined.ID(), c.highFirst ? 9 : 7) << what;
    EXPECT_EQ(joined.View(), View());
    EXPECT_EQ(joined.NCell(), low.NCell() + high.NCell()) << what;
    EXPECT_NEAR(joined.Start().Z(), whole.Start().Z(), 1e-9) << what;
    EXPECT_GT(joined.Dir().Z(), 0) << what;
  }
}

TEST_F(TrackMergeAlgTest, SamePlaneMeetingIsWeightedByPhotoElectrons)
{
  const trk::TrackMergeAlg alg(*sGeom, *sHelper);
  const double xa = 20 + 0.1 * (PlaneZ(40) - PlaneZ(0));
  struct Case {
    float peA, peB;
    double expectX;
  };
  for (const Case c : {Case{30, 10, xa + 4 * 10.0 / 40}, Case{0, 10, xa + 4}, Case{0, 0, xa}}) {
    const rb::Track a = Line(20, 40, false, 1, 20, 0.1, c.peA);
    // b starts in plane 40 too, 4 cm higher in x.
    rb::Track b = Line(40, 60, false, 2, 24, 0.1, c.peB);
    const rb::Track joined = alg.JoinTracks(a, b);
    ASSERT_EQ(joined.NTrajectoryPoints(), a.NTrajectoryPoints() + b.NTrajectoryPoints() - 1);
    const TVector3 meet = joined.TrajectoryPoint(static_cast<unsigned>(a.NTrajectoryPoints() - 1));
    EXPECT_NEAR(V(meet), c.expectX, 1e-6) << c.peA << " / " << c.peB;
    EXPECT_NEAR(meet.Z(), PlaneZ(40), 1e-9);
  }
}

TEST_F(TrackMergeAlgTest, SharedHitIsListedOnce)
{
  const trk::TrackMergeAlg alg(*sGeom, *sHelper);
  rb::Track a = Line(20, 40, false, 1);
  rb::Track b = Line(42, 60, false, 2);
  b.Add(a.Cell(a.NCell() - 1));  // both hold the last hit of a
  const rb::Track joined = alg.JoinTracks(a, b);
  std::set<const rb::CellHit*> unique;
  for (const auto& h : joined.AllCells()) unique.insert(h.get());
  EXPECT_EQ(joined.NCell(), unique.size());
  EXPECT_EQ(joined.NCell(), a.NCell() + b.NCell() - 1);
}

TEST_F(TrackMergeAlgTest, TiesAndEqualFarEnds)
{
  const trk::TrackMergeAlg alg(*sGeom, *sHelper);
  // Two pieces whose stops meet at plane 40 from far ends both on plane 20: stop-stop, and on
  // equal far-end z the first argument comes first.
  const rb::Track a = Line(20, 40, false, 1, 20, 0.1);
  const rb::Track b = Line(20, 40, false, 2, 20 + 0.2 * (PlaneZ(40) - PlaneZ(0)), -0.1);
  for (auto [first, second] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    const rb::Track joined = alg.JoinTracks(*first, *second);
    EXPECT_NEAR(V(joined.Start()), V(first->Start()), 1e-9);
    EXPECT_NEAR(V(joined.Stop()), V(second->Start()), 1e-9);
  }

  // All four end distances equal (a square's corners): stop-stop.
  const double z0 = PlaneZ(20), z1 = PlaneZ(40), zm = 0.5 * (z0 + z1), h = 0.5 * (z1 - z0);
  rb::Cluster ca(View(), 3), cb(View(), 4);
  ca.Add(Hit(20, 100, 5));
  ca.Add(Hit(40, 100, 5));
  cb.Add(Hit(30, 90, 5));
  cb.Add(Hit(30, 110, 5));
  const rb::Track sa = FromPoints(ca, {Pt(0, z0), Pt(0, z1)}, 3);
  const rb::Track sb = FromPoints(cb, {Pt(h, zm), Pt(-h, zm)}, 4);
  const rb::Track joined = alg.JoinTracks(sa, sb);
  // a runs into its stop, then b from its stop back to its start.
  ASSERT_EQ(joined.NTrajectoryPoints(), 4u);
  EXPECT_NEAR(joined.TrajectoryPoint(1).Z(), z1, 1e-9);
  EXPECT_NEAR(V(joined.TrajectoryPoint(2)), -h, 1e-9);
  EXPECT_NEAR(V(joined.TrajectoryPoint(3)), h, 1e-9);
}

TEST_F(TrackMergeAlgTest, PreconditionsQuoteTheirCondition)
{
  const trk::TrackMergeAlg alg(*sGeom, *sHelper);
  const rb::Track x = Line(20, 40, false, 1);
  const geo::View_t other = View() == geo::kX ? geo::kY : geo::kX;
  rb::Cluster cy(other, 2);
  cy.Add(Hit(21, 50, 5));
  cy.Add(Hit(41, 50, 5));
  const TVector3 o1 = other == geo::kY ? TVector3(0, 1, PlaneZ(21)) : TVector3(1, 0, PlaneZ(21));
  const TVector3 o2 = other == geo::kY ? TVector3(0, 2, PlaneZ(41)) : TVector3(2, 0, PlaneZ(41));
  const rb::Track y = FromPoints(cy, {o1, o2}, 2);
  rb::Track three(art::PtrVector<rb::CellHit>(), TVector3(0, 0, 1), TVector3(0, 0, 1));
  rb::Track onePoint = x;
  onePoint.ClearTrajectoryPoints();
  onePoint.AppendTrajectoryPoint(1, PlaneZ(20));
  struct Case {
    const rb::Track *a, *b;
    const char* condition;
  };
  for (const Case c : {Case{&x, &y, "trka.View() == trkb.View()"}, Case{&three, &three, "trka.View() != geo::kXorY"},
                       Case{&onePoint, &x, "trka.NTrajectoryPoints() >= 2"},
                       Case{&x, &onePoint, "trkb.NTrajectoryPoints() >= 2"}}) {
    try {
      alg.JoinTracks(*c.a, *c.b);
      ADD_FAILURE() << c.condition;
    }
    catch (const cet::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.condition), std::string::npos) << e.what();
    }
  }
}

TEST_F(TrackMergeAlgTest, PositionTables)
{
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> hits;  // (plane, v) of hits of View()
    std::size_t bands;
  };
  const double pitch = PlaneZ(42) - PlaneZ(40);
  // Planes 40..50 span well under 100 cm: one band; planes 40..240 span several bands.
  const Case cases[] = {{"short", {{40, 10}, {44, 30}, {50, 50}}, 1},
                        {"long", {{40, -100}, {140, 100}, {240, 300}}, static_cast<std::size_t>(std::floor(
                                                                          (PlaneZ(240) - PlaneZ(40)) / 100)) + 1}};
  for (const Case& c : cases) {
    art::PtrVector<rb::CellHit> hits;
    std::vector<double> xs;
    for (auto [p, x] : c.hits) {
      const int cell = CellAt(p, x);
      hits.push_back(Hit(p, cell, 5));
      double xyz[3];
      sGeom->Plane(p)->Cell(cell)->GetCenter(xyz);
      xs.push_back(V(TVector3(xyz[0], xyz[1], xyz[2])));
    }
    const trk::PositionTable t = trk::BuildPositionTable(*sGeom, hits, View(), -7);
    ASSERT_EQ(t.pos.size(), c.bands) << c.name;
    EXPECT_NEAR(t.zrange.front()[0], PlaneZ(c.hits.front().first), 1e-9) << c.name;
    EXPECT_NEAR(t.zrange.back()[1], PlaneZ(c.hits.back().first), 1e-9) << c.name;
    // Below the first band, above the last, and inside the first.
    EXPECT_EQ(t.Lookup(-1000), t.pos.front()) << c.name;
    EXPECT_EQ(t.Lookup(1e6), t.pos.back()) << c.name;
    if (c.bands == 1) EXPECT_NEAR(t.Lookup(PlaneZ(42) + 0.1 * pitch), (xs[0] + xs[1] + xs[2]) / 3, 1e-9);
    else {
      EXPECT_NEAR(t.pos.front(), xs[0], 1e-9);  // the first band holds only the first hit
      EXPECT_NEAR(t.pos.back(), xs[2], 1e-9);
      // A band between the hits holds none: the slice mean.
      EXPECT_NE(std::find(t.pos.begin(), t.pos.end(), -7.0), t.pos.end());
    }
  }
  // No hit of the view: breaks 100000 and 0, one empty band with the slice mean.
  const trk::PositionTable none = trk::BuildPositionTable(*sGeom, {}, View(), 3.5);
  ASSERT_EQ(none.pos.size(), 1u);
  EXPECT_EQ(none.zrange[0], (std::vector<double>{100000, 0}));
  EXPECT_EQ(none.pos[0], 3.5);
  EXPECT_EQ(none.Lookup(500), 3.5);
}

}  // namespace

namespace {

TEST_F(TrackMergeAlgTest, JoinDecision)
{
  const trk::TrackMergeAlg alg(*sGeom, *sHelper);
  const double z0 = PlaneZ(0);
  const auto alignedAt = [&](double x0, double s, int from, int to) {
    // x0' that puts the piece starting at plane `to` at the v the first piece has at plane `from`.
    return x0 + s * (PlaneZ(from) - z0) - s * (PlaneZ(to) - z0);
  };
  const int c40 = CellAt(40, 20 + 0.1 * (PlaneZ(40) - z0));

  // A single-plane piece upstream (two points on the faces of plane 10).
  rb::Cluster single(View(), 5);
  single.Add(Hit(10, c40, 10));
  const rb::Track upstream = FromPoints(single, {Pt(20, PlaneZ(10) - 2), Pt(20, PlaneZ(10) + 2)}, 5);
  // A piece whose last two points share a z (flat end).
  rb::Track flat = Line(20, 40, false, 6);
  flat.AppendTrajectoryPoint(V(flat.Stop()) + 3, flat.Stop().Z());
  rb::Track onePoint = Line(20, 40, false, 7);
  onePoint.ClearTrajectoryPoints();
  onePoint.AppendTrajectoryPoint(20, PlaneZ(20));

  struct Case {
    const char* name;
    rb::Track a, b;
    bool join;
  };
  const Case cases[] = {
    {"collinear, next plane of the view: the gap cells are the own cells", Line(20, 40, false, 1), Line(42, 60, false, 2), true},
    // The cosines are signed by the z direction of the gap, so only the upstream piece first
    // passes; the joining passes try both orders.
    {"the same in the other argument order", Line(42, 60, false, 2), Line(20, 40, false, 1), false},
    {"a single-point piece", onePoint, Line(42, 60, false, 2), false},
    {"same plane, cells two apart", Line(20, 40, false, 1), Line(40, 60, false, 2, 20 + 3 * 4.0), false},
    {"the second piece turns back upstream", Line(20, 40, false, 1), Line(30, 42, true, 2, 50), false},
    {"a single-plane piece upstream of the other", upstream, Line(20, 40, false, 2), false},
    {"flat end segment", flat, Line(42, 60, false, 2), false},
    {"parallel, cells well apart", Line(20, 40, false, 1), Line(42, 60, false, 2, 40), false},
    {"end segments crossing far outside the box", Line(20, 40, false, 1), Line(42, 60, false, 2, 60, 0.3), false},
    {"gap of four planes, touching cells, close to z (cos 0.999)", Line(20, 40, false, 1, 20, 0.045),
     Line(50, 70, false, 2, alignedAt(20, 0.045, 40, 50), 0.045), true},
    {"gap of four planes, touching cells, at cos 0.97", Line(20, 40, false, 1, 20, 0.25),
     Line(50, 70, false, 2, alignedAt(20, 0.25, 40, 50), 0.25), false},
  };
  ASSERT_GT(c40, 0);
  for (const Case& c : cases) EXPECT_EQ(alg.CanJoinTracks(c.a, c.b), c.join) << c.name;
}

}  // namespace

namespace {

TEST_F(TrackMergeAlgTest, MatchScore)
{
  const trk::TrackMergeAlg alg(*sGeom, *sHelper);
  const geo::View_t other = View() == geo::kX ? geo::kY : geo::kX;
  // A track of the other view over planes [p0, p1] (odd offset from View()'s planes).
  const auto otherLine = [&](int p0, int p1, int id) {
    rb::Cluster cl(other, id);
    std::vector<TVector3> pts;
    for (int p = p0; p <= p1; ++p) {
      if (sGeom->Plane(p)->View() != other) continue;
      cl.Add(Hit(p, 100, 10));
      pts.push_back(other == geo::kY ? TVector3(0, 5, PlaneZ(p)) : TVector3(5, 0, PlaneZ(p)));
    }
    return FromPoints(cl, pts, id);
  };
  const auto singlePlane = [&](int p, geo::View_t v, int id) {
    rb::Cluster cl(v, id);
    cl.Add(Hit(p, 100, 10));
    const TVector3 a = v == geo::kY ? TVector3(0, 5, PlaneZ(p) - 1) : TVector3(5, 0, PlaneZ(p) - 1);
    const TVector3 b = v == geo::kY ? TVector3(0, 5, PlaneZ(p) + 1) : TVector3(5, 0, PlaneZ(p) + 1);
    return FromPoints(cl, {a, b}, id);
  };
  rb::Track nan = otherLine(21, 61, 3);
  nan.AppendTrajectoryPoint(std::nan(""), PlaneZ(63));

  struct Case {
    const char* name;
    rb::Track a, b;
    double score;
  };
  const Case cases[] = {
    {"same plane range: ends agree", Line(20, 60, false, 1), otherLine(21, 61, 2), (1.0 + 1.0) / 40},
    {"either order", otherLine(21, 61, 2), Line(20, 60, false, 1), (1.0 + 1.0) / 40},
    {"one view twice", Line(20, 60, false, 1), Line(20, 60, false, 2), -1},
    {"a NaN point", Line(20, 60, false, 1), nan, -1},
    {"ranges apart", Line(20, 40, false, 1), otherLine(51, 71, 2), -1},
    {"single-plane neighbours", singlePlane(40, View(), 1), singlePlane(41, other, 2), 1},
    {"single planes three apart", singlePlane(40, View(), 1), singlePlane(43, other, 2), -1},
    {"a single plane inside the other's range", singlePlane(41, other, 2), Line(40, 42, false, 1), 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(alg.CalcMatchScore(c.a, c.b), c.score, 1e-12) << c.name;
}

}  // namespace

namespace {

TEST_F(TrackMergeAlgTest, ViewMerge)
{
  const trk::TrackMergeAlg alg(*sGeom, *sHelper);
  // The n-th plane of a view at or after plane 40.
  const auto planeOf = [](geo::View_t v, int n) {
    int p = 40;
    while (sGeom->Plane(p)->View() != v) ++p;
    return p + 2 * n;
  };
  // A 2-D track of view v with points (v, z) and one hit per point in its plane (cell by v).
  const auto track = [&](geo::View_t v, const std::vector<std::pair<double, double>>& pts, int id, TVector3 dir = {}) {
    rb::Cluster cl(v, id);
    std::set<int> planesHit;
    std::vector<TVector3> p3;
    for (auto [m, z] : pts) {
      p3.push_back(v == geo::kY ? TVector3(0, m, z) : TVector3(m, 0, z));
      const int plane = sHelper->MatchTrajectoryToPlaneInView(p3.back(), v, planeOf(v, 0), planeOf(v, 200));
      if (planesHit.insert(plane).second) cl.Add(Hit(plane, CellAt(plane, m), 10));
    }
    rb::Track t = FromPoints(cl, p3, id);
    if (dir.Mag() > 0) t.SetDir(v == geo::kY ? dir.Y() : dir.X(), dir.Z());
    return t;
  };
  const auto zOf = [](int p) { return PlaneZ(p); };
  const int x0 = planeOf(geo::kX, 0), x1 = planeOf(geo::kX, 1), x2 = planeOf(geo::kX, 2), x5 = planeOf(geo::kX, 5);
  const int y1 = planeOf(geo::kY, 1), y2 = planeOf(geo::kY, 2);

  {  // Thinning: three points in plane x0, two in x1, one in x2 keep indices 0, 2, 3, 4, 5.
    const rb::Track x = track(geo::kX, {{10, zOf(x0) - 1}, {11, zOf(x0)}, {12, zOf(x0) + 1}, {13, zOf(x1) - 1},
                                        {14, zOf(x1) + 1}, {15, zOf(x2)}}, 1);
    const rb::Track y = track(geo::kY, {{5, zOf(y1)}, {6, zOf(y2) - 0.5}}, 2);
    const rb::Track m = alg.ViewMergeTracks(x, y);
    EXPECT_EQ(m.View(), geo::kXorY);
    EXPECT_EQ(m.ID(), 1);
    EXPECT_EQ(m.NCell(), x.NCell() + y.NCell());
    ASSERT_EQ(m.NTrajectoryPoints(), 5u + 2u);
    for (const TVector3& p : m.Trajectory()) EXPECT_NE(p.Z(), zOf(x0)) << "the middle point of plane x0 is dropped";
    // No fold: the union sorted by z, starting at the lowest point.
    for (std::size_t i = 1; i < m.NTrajectoryPoints(); ++i)
      EXPECT_LE(m.TrajectoryPoint(i - 1).Z(), m.TrajectoryPoint(i).Z());
    EXPECT_EQ(m.Start().Z(), zOf(x0) - 1);
    EXPECT_GE(m.Dir().Z(), 0);
  }
  {  // An x direction of exactly 1: the formula has no answer, the first two points give it.
    const rb::Track x = track(geo::kX, {{10, zOf(x0)}, {20, zOf(x5)}}, 1, TVector3(1, 0, 0));
    const rb::Track y = track(geo::kY, {{5, zOf(y1)}, {9, zOf(y2)}}, 2);
    const rb::Track m = alg.ViewMergeTracks(x, y);
    const TVector3 d = (m.TrajectoryPoint(1) - m.TrajectoryPoint(0)).Unit();
    EXPECT_NEAR(m.Dir().X(), d.X(), 1e-12);
    EXPECT_NEAR(m.Dir().Z(), d.Z(), 1e-12);
    EXPECT_FALSE(std::isnan(m.Dir().Y()));
  }
  {  // Both tracks in single planes: two points, front face of the upstream plane to the back
     // face of the downstream one.
    const rb::Track x = track(geo::kX, {{10, zOf(x1) - 1}, {10, zOf(x1) + 1}}, 1);
    const rb::Track y = track(geo::kY, {{5, zOf(y1) - 1}, {5, zOf(y1) + 1}}, 2);
    const rb::Track m = alg.ViewMergeTracks(x, y);
    ASSERT_EQ(m.NTrajectoryPoints(), 2u);
    const int up = std::min(x1, y1), down = std::max(x1, y1);
    EXPECT_NEAR(m.Start().Z(), zOf(up) - sGeom->Plane(up)->Cell(0)->HalfD(), 1e-9);
    EXPECT_NEAR(m.Stop().Z(), zOf(down) + sGeom->Plane(down)->Cell(0)->HalfD(), 1e-9);
  }
  {  // One single-plane track: as many points as the other's input.
    const rb::Track x = track(geo::kX, {{10, zOf(x1) - 1}, {10, zOf(x1) + 1}}, 1);
    const rb::Track y = track(geo::kY, {{5, zOf(y1)}, {6, zOf(y2)}, {7, zOf(y2) + 13}, {8, zOf(y2) + 26}}, 2);
    EXPECT_EQ(alg.ViewMergeTracks(x, y).NTrajectoryPoints(), 4u);
  }
  {  // An x fold: x runs downstream to x5 and back to x2; a y point inside both sections appears
     // twice, with the x of each section; one upstream of everything goes to the first section.
    const int x3 = planeOf(geo::kX, 3);
    const rb::Track x = track(geo::kX, {{0, zOf(x0)}, {10, zOf(x3)}, {20, zOf(x5)}, {40, zOf(x3)}, {60, zOf(x2)}}, 1);
    const double zin = 0.5 * (zOf(x3) + zOf(x5));
    const rb::Track y = track(geo::kY, {{5, zOf(planeOf(geo::kY, 0))}, {6, zin}}, 2);
    const rb::Track m = alg.ViewMergeTracks(x, y);
    std::vector<double> xsAtZin;
    for (const TVector3& p : m.Trajectory())
      if (std::fabs(p.Z() - zin) < 1e-9) xsAtZin.push_back(p.X());
    ASSERT_EQ(xsAtZin.size(), 2u);
    EXPECT_NEAR(xsAtZin[0], 15, 1e-6);  // on the way out, between 10 and 20
    EXPECT_NEAR(xsAtZin[1], 30, 1e-6);  // on the way back, between 20 and 40
    EXPECT_EQ(m.NTrajectoryPoints(), 5u + 3u);
  }
}

}  // namespace

namespace {

TEST_F(TrackMergeAlgTest, MatchTracksJoinsMergesAndPassesThrough)
{
  const trk::TrackMergeAlg alg(*sGeom, *sHelper);
  // View() pieces serve as the tracks of their view; the other view gets straight tracks too.
  const geo::View_t other = View() == geo::kX ? geo::kY : geo::kX;
  const auto otherLine = [&](int p0, int p1, int id, double v0) {
    rb::Cluster cl(other, id);
    std::vector<TVector3> pts;
    for (int p = p0; p <= p1; ++p) {
      if (sGeom->Plane(p)->View() != other) continue;
      const double v = v0 + 0.05 * (PlaneZ(p) - PlaneZ(0));
      cl.Add(Hit(p, CellAt(p, v), 10));
      pts.push_back(other == geo::kY ? TVector3(0, v, PlaneZ(p)) : TVector3(v, 0, PlaneZ(p)));
    }
    return FromPoints(cl, pts, id);
  };
  const auto split = [&](std::vector<rb::Track>& into) {
    into.push_back(Line(20, 40, false, 1));
    into.push_back(Line(42, 60, false, 2));
  };
  const auto byView = [&](std::vector<rb::Track> mine, std::vector<rb::Track> theirs, std::vector<rb::Track>& m,
                          std::vector<rb::Track>& u) {
    if (View() == geo::kX) alg.MatchTracks(mine, theirs, m, u);
    else alg.MatchTracks(theirs, mine, m, u);
  };

  {  // One view only: nothing merged, every input passed through with its hits, points and id.
    std::vector<rb::Track> mine, m, u;
    split(mine);
    byView(mine, {}, m, u);
    EXPECT_TRUE(m.empty());
    ASSERT_EQ(u.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(u[i].ID(), mine[i].ID());
      EXPECT_EQ(u[i].View(), View());
      EXPECT_EQ(u[i].NCell(), mine[i].NCell());
      ASSERT_EQ(u[i].NTrajectoryPoints(), mine[i].NTrajectoryPoints());
      for (std::size_t k = 0; k < u[i].NTrajectoryPoints(); ++k)
        EXPECT_NEAR(V(u[i].TrajectoryPoint(k)), V(mine[i].TrajectoryPoint(k)), 1e-9);
      for (unsigned k = 0; k < u[i].NCell(); ++k) EXPECT_EQ(u[i].Weight(k), 1);
    }
  }
  {  // A split track is rejoined and merged with the other view's whole track: one 3-D track with
     // all hits, nothing passed through.
    std::vector<rb::Track> mine, m, u;
    split(mine);
    const rb::Track whole = otherLine(21, 59, 5, 10);
    byView(mine, {whole}, m, u);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].View(), geo::kXorY);
    EXPECT_EQ(m[0].NCell(), mine[0].NCell() + mine[1].NCell() + whole.NCell());
    EXPECT_TRUE(u.empty());
  }
  {  // An other-view track far downstream scores -1 and is passed through after the merged one;
     // pass-through order: x tracks, then y tracks.
    std::vector<rb::Track> mine, m, u;
    split(mine);
    byView(mine, {otherLine(21, 59, 5, 10), otherLine(201, 221, 6, 10)}, m, u);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].ID(), 6);
  }
}

}  // namespace
