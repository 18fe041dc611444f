// Points along cells of the tiny far detector, whose plane 14 is read out at the east end.
#include "CalibrationUtil/GetXYZD.h"

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "cetlib_except/exception.h"

namespace {

class GetXYZDTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sGeom = new geo::GeometryBase(geotest::Config(geotest::Gdml("far-tiny16"))); }
  static void TearDownTestSuite()
  {
    delete sGeom;
    sGeom = nullptr;
  }
  static geo::GeometryBase* sGeom;
};

geo::GeometryBase* GetXYZDTest::sGeom = nullptr;

TEST_F(GetXYZDTest, AxisPointAndDistanceToTheReadoutEnd)
{
  struct Case {
    unsigned int plane, cell;
    double offset;  // w relative to the cell centre, cm
  };
  // Offsets inside the cell, at its ends and beyond them; planes of both views and the east one.
  const Case cases[] = {{0, 5, 0}, {0, 5, 100}, {1, 3, -80}, {1, 3, 0}, {14, 0, 0}, {14, 7, 120},
                        {14, 7, -120}, {13, 2, 50}, {15, 60, 0}};
  for (const auto& c : cases) {
    const geo::PlaneGeo& p = *sGeom->Plane(c.plane);
    const geo::CellGeo& cell = *p.Cell(c.cell);
    double centre[3];
    cell.GetCenter(centre);
    const int along = p.View() == geo::kX ? 1 : 0;
    // Readout: x-view cells at the top (+y), y-view cells west (+x) except plane 14 (east, -x).
    const double sign = (along == 0 && c.plane == 14) ? -1 : 1;
    const double w = centre[along] + c.offset;
    double xyzd[4];
    calib::GetXYZD(*sGeom, {c.plane, c.cell}, w, xyzd);
    SCOPED_TRACE(testing::Message() << "plane " << c.plane << " cell " << c.cell << " offset " << c.offset);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(xyzd[k], k == along ? w : centre[k], 1e-6) << k;
    EXPECT_NEAR(xyzd[3], cell.HalfL() - sign * c.offset, 1e-6);
  }
}

TEST_F(GetXYZDTest, BeyondTheReadoutEndIsNegative)
{
  for (unsigned int plane : {0u, 1u}) {
    const geo::PlaneGeo& p = *sGeom->Plane(plane);
    const geo::CellGeo& cell = *p.Cell(0);
    double centre[3];
    cell.GetCenter(centre);
    double xyzd[4];
    calib::GetXYZD(*sGeom, {plane, 0}, centre[p.View() == geo::kX ? 1 : 0] + cell.HalfL() + 10, xyzd);
    EXPECT_NEAR(xyzd[3], -10, 1e-6) << plane;
  }
}

TEST_F(GetXYZDTest, UnknownCellIsRefused)
{
  double xyzd[4];
  for (std::pair<unsigned int, unsigned int> pc : {std::pair<unsigned int, unsigned int>{16, 0}, {0, 100000}})
    EXPECT_THROW(calib::GetXYZD(*sGeom, pc, 0, xyzd), cet::exception);
}

}  // namespace
