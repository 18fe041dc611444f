// Prong regrowth on the far-detector geometry: the narrow corridor of the first planes is
// inclusive at its edge, the wide one applies further on, hits outside the prong's plane range
// are never taken, and a prong whose far end is nearer the vertex is turned round.
#include "ShowerLID/RegrowAlg.h"

#include <deque>

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "RecoBase/Shower.h"

namespace {

class RegrowAlgTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sGeom = new geo::GeometryBase(geotest::Config(geotest::Gdml("fardet-2013"))); }
  static void TearDownTestSuite()
  {
    delete sGeom;
    sGeom = nullptr;
  }

  art::Ptr<rb::CellHit> Hit(unsigned short plane, unsigned short cell)
  {
    rb::CellHit& h = fHits.emplace_back();
    h.SetPlane(plane);
    h.SetCell(cell);
    h.SetView(sGeom->Plane(plane)->View());
    h.SetChannel(1000u * plane + cell);
    h.SetPE(50);
    return art::Ptr<rb::CellHit>(art::ProductID(3), &h, fHits.size() - 1);
  }
  static TVector3 Centre(unsigned short plane, unsigned short cell)
  {
    TVector3 c;
    sGeom->Plane(plane)->Cell(cell)->GetCenter(c);
    return c;
  }
  static double CellWidth() { return 2 * sGeom->Plane(1)->Cell(1)->HalfW(); }
  // First X-view plane at or after p.
  static unsigned short XPlane(unsigned short p)
  {
    while (sGeom->Plane(p)->View() != geo::kX) ++p;
    return p;
  }

  static geo::GeometryBase* sGeom;
  std::deque<rb::CellHit> fHits;
};

geo::GeometryBase* RegrowAlgTest::sGeom = nullptr;

TEST_F(RegrowAlgTest, CorridorsAndPlaneRange)
{
  const unsigned short p0 = XPlane(100);
  // A 3-D prong along z over planes p0 .. p0 + 20, its axis x a little off cell 200's centre.
  art::PtrVector<rb::CellHit> cells;
  for (unsigned short p = p0; p <= p0 + 20; ++p) cells.push_back(Hit(p, 200));
  const double axisX = Centre(p0, 200).X() + 0.3;
  const double axisY = Centre(static_cast<unsigned short>(p0 + 1), 200).Y();
  const rb::Vertex vtx(axisX, axisY, Centre(p0, 200).Z() - 3, 0);

  struct Case {
    const char* what;
    unsigned short plane;  // offset from p0 (X-view planes: even offsets)
    unsigned short cell;
    double mipRadius;      // in units of the hit's distance from the axis / cell width
    bool taken;
  };
  const double d = std::fabs(Centre(p0, 201).X() - axisX) / CellWidth();
  const Case cases[] = {
    {"near plane, just inside the narrow corridor", 2, 201, d * 1.001, true},
    {"near plane, just outside the narrow corridor", 2, 201, d * 0.999, false},
    {"far plane, wide corridor", 10, 201, d * 0.999, true},
    {"beyond the last plane", 22, 200, 10, false},
    {"before the first plane", 0, 200, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rb::Shower prong(rb::Prong(cells, TVector3(axisX, axisY, Centre(p0, 200).Z()), TVector3(0, 0, 1), 0), 0, 120);
    rb::Cluster slice;
    for (unsigned int i = 0; i < prong.NCell(); ++i) slice.Add(prong.Cell(i));
    const unsigned short plane = c.plane == 0 ? static_cast<unsigned short>(p0 - 2) : static_cast<unsigned short>(p0 + c.plane);
    slice.Add(Hit(plane, c.cell));
    slid::RegrowConfig config;
    config.mipPlane = 4;
    config.mipRadius = static_cast<float>(c.mipRadius);
    config.maxRadius = 4;
    slid::RegrowProng(*sGeom, prong, slice, rb::Cluster(), vtx, config);
    EXPECT_EQ(prong.NCell(), cells.size() + (c.taken ? 1 : 0));
  }
}

TEST_F(RegrowAlgTest, ProngTurnedTowardsTheVertex)
{
  const unsigned short p0 = XPlane(100);
  art::PtrVector<rb::CellHit> cells;
  for (unsigned short p = p0; p <= p0 + 10; ++p) cells.push_back(Hit(p, 200));
  const TVector3 start(Centre(p0, 200).X(), 0, Centre(p0, 200).Z());
  rb::Shower prong(rb::Prong(cells, start, TVector3(0, 0, 1), 0), 0, 60);
  rb::Cluster slice;
  for (unsigned int i = 0; i < prong.NCell(); ++i) slice.Add(prong.Cell(i));
  const rb::Vertex vtx(start.X(), 0, start.Z() + 70, 0);  // beyond the far end
  slid::RegrowProng(*sGeom, prong, slice, rb::Cluster(), vtx, slid::RegrowConfig{4, 1.5, 4, false});
  EXPECT_EQ(prong.Dir(), TVector3(0, 0, -1));
  EXPECT_NEAR(prong.Start().Z(), start.Z() + 60, 1e-9);
}

}  // namespace
