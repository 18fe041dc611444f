// Shower-axis geometry on the tiny far detector: distances of cells from points and axes, where an
// axis meets a plane or a cell, two-view nodes, centroid and radius of a cluster, pre-selection.
#include "RecoQWShower/func/ShowerGeometry.h"

#include <cmath>
#include <deque>
#include <limits>

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Shower.h"

namespace {

class ShowerGeometryTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sGeom = new geo::GeometryBase(geotest::Config(geotest::Gdml("far-tiny16"))); }
  static void TearDownTestSuite()
  {
    delete sGeom;
    sGeom = nullptr;
  }
  static TVector3 Centre(unsigned int plane, unsigned int cell)
  {
    double c[3];
    sGeom->Plane(plane)->Cell(cell)->GetCenter(c);
    return TVector3(c[0], c[1], c[2]);
  }
  static geo::GeometryBase* sGeom;
};

geo::GeometryBase* ShowerGeometryTest::sGeom = nullptr;

TEST(ShowerAxisTest, PointDistanceFromALine)
{
  struct Case {
    TVector3 p, a, b;
    double d;
  };
  const Case cases[] = {
    {{3, 4, 0}, {0, 0, 0}, {0, 0, 10}, 5},
    {{3, 4, 20}, {0, 0, 0}, {0, 0, 10}, 5},      // the line, not the segment
    {{3, 4, 0}, {0, 0, 0}, {0, 0, 5e-6}, 5},     // ends closer than 1e-5: distance from the start
    {{0, 0, 7}, {0, 0, 0}, {0, 0, 10}, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(qwshower::GetPointDoca(c.p, c.a, c.b), c.d, 1e-9);
}

TEST(ShowerAxisTest, StopAndBadCoordinates)
{
  rb::Prong prong;
  prong.SetStart(TVector3(1, 2, 3));
  prong.SetDir(TVector3(0, 0, 2));
  const rb::Shower shower(prong, 0, 50);
  EXPECT_EQ(qwshower::GetShwStop(shower), TVector3(1, 2, 53));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {nan, 10000.5, -20000.0}) EXPECT_TRUE(qwshower::IsBadCoordinate(v)) << v;
  for (double v : {0.0, 10000.0, -9999.0}) EXPECT_FALSE(qwshower::IsBadCoordinate(v)) << v;
}

TEST(ShowerAxisTest, AxisParallelToThePlanesUsesTheMidPoint)
{
  const TVector3 s(0, 0, 10), e(100, 40, 10);
  EXPECT_EQ(qwshower::AxisAtZ(s, (e - s).Unit(), e, 300), TVector3(50, 20, 300));
  const TVector3 e2(10, 20, 110);
  const TVector3 at = qwshower::AxisAtZ(s, (e2 - s).Unit(), e2, 60);
  EXPECT_NEAR(at.X(), 5, 1e-9);
  EXPECT_NEAR(at.Y(), 10, 1e-9);
}

TEST_F(ShowerGeometryTest, CellLineDistanceFromTheAxis)
{
  // Plane 0 and plane 1 have different views; find which runs along x.
  for (unsigned int plane : {0u, 1u}) {
    const bool alongY = sGeom->Plane(plane)->View() == geo::kX;
    const TVector3 c = Centre(plane, 10);
    const TVector3 along = alongY ? TVector3(0, 1, 0) : TVector3(1, 0, 0);
    const TVector3 across = alongY ? TVector3(1, 0, 0) : TVector3(0, 1, 0);
    struct Case {
      TVector3 a, b;
      double d;
    };
    const Case cases[] = {
      {c + 3 * across - 50 * TVector3(0, 0, 1), c + 3 * across + 50 * TVector3(0, 0, 1), 3},  // along z, 3 cm aside
      {c + 7 * TVector3(0, 0, 1), c + 7 * TVector3(0, 0, 1) + 100 * along, 7},               // parallel to the cell
      {c + 4 * across, c + 4 * across, 4},                                                    // coinciding ends
      {c - 20 * across + 5 * along, c + 20 * across + 5 * along, 0},                           // crossing the line
    };
    for (const auto& k : cases)
      EXPECT_NEAR(qwshower::GetCellDistToTrk(*sGeom, plane, 10, k.a, k.b), k.d, 1e-6) << plane;
  }
}

TEST_F(ShowerGeometryTest, PlaneCrossing)
{
  const TVector3 c5 = Centre(5, 0);
  rb::Prong prong;
  prong.SetStart(TVector3(10, -20, c5.Z() - 100));
  prong.SetDir(TVector3(0.1, 0.2, 1));
  const rb::Shower shower(prong, 0, 300);
  const TVector3 at = qwshower::GetTrkPlanePos(*sGeom, 5, shower);
  EXPECT_NEAR(at.Z(), c5.Z(), 1e-9);
  EXPECT_NEAR(at.X(), 10 + 10, 1e-6);
  EXPECT_NEAR(at.Y(), -20 + 20, 1e-6);
}

// An axis along z through `at`, long enough to cross the whole tiny detector.
rb::Shower AlongZ(const TVector3& at)
{
  rb::Prong prong;
  prong.SetStart(TVector3(at.X(), at.Y(), at.Z() - 500));
  prong.SetDir(TVector3(0, 0, 1));
  return rb::Shower(prong, 0, 1000);
}

TEST_F(ShowerGeometryTest, CellDistanceFromAPointPerAxis)
{
  for (unsigned int plane : {0u, 1u}) {
    const bool kx = sGeom->Plane(plane)->View() == geo::kX;
    const TVector3 p = Centre(plane, 6) + TVector3(3, -4, 12);
    const TVector3 want = kx ? TVector3(3, 0, 12) : TVector3(0, 4, 12);
    EXPECT_EQ(qwshower::GetCellDistToPoint(*sGeom, plane, 6, p), want) << plane;
  }
}

TEST_F(ShowerGeometryTest, WhereTheAxisMeetsACell)
{
  for (unsigned int plane : {0u, 1u}) {
    const bool kx = sGeom->Plane(plane)->View() == geo::kX;
    const geo::CellGeo& cell = *sGeom->Plane(plane)->Cell(10);
    const TVector3 c = Centre(plane, 10);
    const TVector3 across = kx ? TVector3(1, 0, 0) : TVector3(0, 1, 0);
    const TVector3 along = kx ? TVector3(0, 1, 0) : TVector3(1, 0, 0);
    const double centreAlong = c.Dot(along);
    struct Case {
      double alongOffset, acrossOffset;
    };
    // The last one lies beyond the readout end: the fibre distance is reported as 0.
    const double beyond = cell.HalfL() + 200;
    for (const Case& k : {Case{20, 3}, Case{-35, -1.5}, Case{beyond, 0}}) {
      const TVector3 at = c + k.alongOffset * along + k.acrossOffset * across;
      const rb::Shower axis = AlongZ(at);
      const double pos = centreAlong + k.alongOffset;
      const TVector3 want(std::max(0.0, sGeom->DistToElectronics(pos, cell)), pos, std::abs(k.acrossOffset));
      const TVector3 got = qwshower::GetTrkHitPos(*sGeom, plane, 10, axis);
      EXPECT_NEAR((got - want).Mag(), 0, 1e-6) << plane << " " << k.alongOffset;
      // The same axis given as direction, start and end.
      EXPECT_EQ(qwshower::GetTrkHitPos(*sGeom, plane, 10, axis.Dir(), axis.Start(), qwshower::GetShwStop(axis)), got);
    }
    EXPECT_EQ(qwshower::GetTrkHitPos(*sGeom, plane, 10, AlongZ(c + beyond * along)).X(), 0.0);
  }
  // A slanted axis is taken at the cell centre's z.
  const TVector3 c = Centre(3, 8);
  rb::Prong slanted;
  slanted.SetStart(c - TVector3(10, 20, 100));
  slanted.SetDir(TVector3(0.1, 0.2, 1));
  const TVector3 got = qwshower::GetTrkHitPos(*sGeom, 3, 8, rb::Shower(slanted, 0, 300));
  EXPECT_NEAR(got.Z(), 0, 1e-6);
  EXPECT_NEAR(got.Y(), sGeom->Plane(3)->View() == geo::kX ? c.Y() : c.X(), 1e-6);
}

TEST_F(ShowerGeometryTest, CellCrossedInAPlane)
{
  for (unsigned int plane : {0u, 1u}) {
    const geo::PlaneGeo& p = *sGeom->Plane(plane);
    const TVector3 across = p.View() == geo::kX ? TVector3(1, 0, 0) : TVector3(0, 1, 0);
    const double halfW = p.Cell(0)->HalfW();
    struct Case {
      unsigned int cell;
      double offset;  // across the cell, in half-widths
    };
    for (const Case& k : {Case{0, 0}, Case{10, 0}, Case{10, 0.9}, Case{10, -0.9}, Case{p.Ncells() - 1, 0}})
      EXPECT_EQ(qwshower::GetTrkPlaneCell(*sGeom, plane, AlongZ(Centre(plane, k.cell) + k.offset * halfW * across)),
                k.cell)
          << plane << " " << k.cell << " " << k.offset;
    // An axis parallel to the planes crosses at the middle of its start and end.
    rb::Prong flat;
    const TVector3 mid = Centre(plane, 12);
    flat.SetStart(mid - 40 * across);
    flat.SetDir(across);
    EXPECT_EQ(qwshower::GetTrkPlaneCell(*sGeom, plane, rb::Shower(flat, 0, 80)), 12u) << plane;
  }
}

TEST_F(ShowerGeometryTest, NodeOfTwoCells)
{
  const unsigned int px = sGeom->Plane(0)->View() == geo::kX ? 0 : 1, py = 1 - px;
  const TVector3 a = Centre(px, 5), b = Centre(py, 9);
  const TVector3 node(a.X(), b.Y(), 0.5 * (a.Z() + b.Z()));
  EXPECT_EQ(qwshower::GetCellNodePos(*sGeom, px, 5, py, 9), node);
  EXPECT_EQ(qwshower::GetCellNodePos(*sGeom, py, 9, px, 5), node);
  EXPECT_EQ(qwshower::GetCellNodePos(*sGeom, px, 5, px + 2, 9), TVector3(-9999, -9999, -9999));
}

TEST_F(ShowerGeometryTest, CentroidAndRadiusOfACluster)
{
  const unsigned int px = sGeom->Plane(0)->View() == geo::kX ? 0 : 1, py = 1 - px;
  struct HitSpec {
    unsigned int plane, cell;
    int16_t adc;
    float pe;
  };
  const HitSpec specs[] = {{px, 4, 100, 10}, {px, 8, 300, 30}, {py, 6, 200, 20}};
  std::deque<rb::CellHit> hits;
  rb::Cluster cluster;
  for (const HitSpec& h : specs) {
    rb::CellHit& c = hits.emplace_back();
    c.SetPlane(static_cast<unsigned short>(h.plane));
    c.SetCell(static_cast<unsigned short>(h.cell));
    c.SetView(sGeom->Plane(h.plane)->View());
    c.SetADC(0, h.adc);
    c.SetPE(h.pe);
    cluster.Add(art::Ptr<rb::CellHit>(art::ProductID(3), &c, hits.size() - 1));
  }
  const TVector3 x4 = Centre(px, 4), x8 = Centre(px, 8), y6 = Centre(py, 6);
  const TVector3 centroid((100 * x4.X() + 300 * x8.X()) / 400, y6.Y(),
                          (100 * x4.Z() + 300 * x8.Z() + 200 * y6.Z()) / 600);
  const TVector3 got = qwshower::GetCentroid(*sGeom, cluster);
  EXPECT_NEAR((got - centroid).Mag(), 0, 1e-9);
  double r = 0;
  for (const HitSpec& h : specs) r += h.pe * qwshower::GetCellDistToPoint(*sGeom, h.plane, h.cell, centroid).Mag();
  EXPECT_NEAR(qwshower::RadiusV(*sGeom, cluster), r / 60, 1e-9);
  // Without photo-electrons the plain sum, which is then 0.
  for (rb::CellHit& c : hits) c.SetPE(0);
  EXPECT_EQ(qwshower::RadiusV(*sGeom, cluster), 0.0);
  EXPECT_EQ(qwshower::GetCentroid(*sGeom, rb::Cluster()), TVector3(0, 0, 0));
}

TEST(ShowerAxisTest, GapAndPreSelection)
{
  rb::Prong p;
  p.SetStart(TVector3(1, 2, 3));
  EXPECT_DOUBLE_EQ(qwshower::Gap(p, TVector3(4, 6, 3)), 5);

  // Prongs spanning the given numbers of planes: more than 200 fails the event.
  std::deque<rb::CellHit> hits;
  auto spanning = [&](unsigned int planes) {
    rb::Prong prong;
    for (unsigned int q : {0u, planes - 1}) {
      rb::CellHit& c = hits.emplace_back();
      c.SetPlane(static_cast<unsigned short>(100 + q));
      c.SetView(q % 2 ? geo::kY : geo::kX);
      prong.Add(art::Ptr<rb::CellHit>(art::ProductID(3), &c, hits.size() - 1));
    }
    return prong;
  };
  struct Case {
    std::vector<unsigned int> spans;
    bool pass;
  };
  for (const Case& c : {Case{{}, true}, Case{{200}, true}, Case{{201}, false}, Case{{3, 250, 10}, false},
                        Case{{1, 199}, true}}) {
    std::vector<rb::Prong> prongs;
    for (unsigned int n : c.spans) prongs.push_back(spanning(n));
    EXPECT_EQ(qwshower::PreSel(prongs), c.pass) << c.spans.size();
  }
  EXPECT_TRUE(qwshower::PreSel(std::vector<rb::Prong>(2)));  // prongs without cells
}

}  // namespace
