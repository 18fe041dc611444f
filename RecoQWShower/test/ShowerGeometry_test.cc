// Shower-axis geometry on the tiny far detector.
#include "RecoQWShower/func/ShowerGeometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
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

}  // namespace
