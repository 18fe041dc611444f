// Cells crossed by segments, distances to the walls, masses and materials, on the tiny detector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CLHEP/Random/JamesRandom.h"
#include "GeometryFixture.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "TGeoMaterial.h"
#include "cetlib_except/exception.h"

namespace {

using geotest::Config;
using geotest::Gdml;
using geotest::Model;

class TinyLines : public testing::Test {
protected:
  static void SetUpTestSuite() { sModel = std::make_unique<Model>(Config(Gdml("far-tiny16"))); }
  static void TearDownTestSuite() { sModel.reset(); }
  static std::unique_ptr<Model> sModel;
  const Model& g = *sModel;

  // Centre of x-plane cell 10 in x and of y-plane cell 20 in y: a line along z there crosses
  // exactly those cells, away from every cell edge.
  const double fX = -125.055 + 3.97 * 10;
  const double fY = -125.055 + 3.97 * 20;
};
std::unique_ptr<Model> TinyLines::sModel;

std::vector<geo::OfflineChan> Expected(geo::View_t view, unsigned short cell)
{
  std::vector<geo::OfflineChan> v;
  for (unsigned short p = view == geo::kX ? 1 : 0; p < 16; p += 2) v.emplace_back(p, cell);
  return v;
}

TEST_F(TinyLines, SegmentAlongZCrossesOneCellPerPlane)
{
  std::vector<geo::OfflineChan> x, y, fx, fy;
  g.CountCellsOnLine(fX, fY, -1, fX, fY, 110, x, y);
  EXPECT_EQ(x, Expected(geo::kX, 10));
  EXPECT_EQ(y, Expected(geo::kY, 20));
  g.CountCellsOnLineFast(fX, fY, -1, fX, fY, 110, fx, fy);
  EXPECT_EQ(fx, x);
  EXPECT_EQ(fy, y);
  // The vectors are appended to, never cleared.
  g.CountCellsOnLine(TVector3(fX, fY, -1), TVector3(fX, fY, 110), x, y);
  EXPECT_EQ(x.size(), 16u);
  EXPECT_EQ(y.size(), 16u);
  // Either order of the end points gives the same fast lists.
  std::vector<geo::OfflineChan> rx, ry;
  g.CountCellsOnLineFast(fX, fY, 110, fX, fY, -1, rx, ry);
  EXPECT_EQ(rx, fx);
  EXPECT_EQ(ry, fy);
}

TEST_F(TinyLines, EntryAndExitPoints)
{
  std::vector<geo::CellOnLine> x, y;
  // Starts inside plane 1's cell and ends inside plane 4's cell.
  const double z1 = 4.57 + 6.654, z2 = 4.57 + 4 * 6.654 + 1;
  g.CountCellsOnLine(TVector3(fX, fY, z1), TVector3(fX, fY, z2), x, y);
  ASSERT_EQ(x.size(), 2u);
  ASSERT_EQ(y.size(), 2u);
  EXPECT_EQ(x[0].chan, geo::OfflineChan(1, 10));
  EXPECT_DOUBLE_EQ(x[0].entry.Z(), z1);  // starts in the cell: entry is the start point
  EXPECT_NEAR(x[0].exit.Z(), z1 + 2.95, 1e-6);
  EXPECT_EQ(y[0].chan, geo::OfflineChan(2, 20));
  EXPECT_NEAR(y[0].entry.Z(), 4.57 + 2 * 6.654 - 2.95, 1e-6);
  EXPECT_NEAR(y[0].exit.Z(), 4.57 + 2 * 6.654 + 2.95, 1e-6);
  EXPECT_EQ(y[1].chan, geo::OfflineChan(4, 20));
  EXPECT_DOUBLE_EQ(y[1].exit.Z(), z2);  // ends in the cell: exit is the end point
}

TEST_F(TinyLines, FastCountsCellEdgesAndOneView)
{
  // A line along z on the upper edge of x-plane cell 10 counts that cell and not cell 11.
  std::vector<geo::OfflineChan> x, y;
  g.CountCellsOnLineFast(fX + 1.8, fY, 0, fX + 1.8, fY, 110, x, y);
  EXPECT_EQ(x, Expected(geo::kX, 10));
  // A slanted segment: plane by plane, the cells under its projection.
  std::vector<geo::OfflineChan> x6, y6, one;
  g.CountCellsOnLineFast(-100, 0, 5, 100, 0, 100, x6, y6);
  g.CountCellsOnLineFast(geo::kX, -100, 5, 100, 100, one);
  EXPECT_EQ(one, x6);
  EXPECT_GT(x6.size(), 8u);
  for (std::size_t i = 1; i < x6.size(); ++i) EXPECT_FALSE(x6[i] < x6[i - 1]);
}

// Every cell of each plane whose width overlaps the segment's span across that plane's slab,
// found by looking at all of them.
std::vector<geo::OfflineChan> OverlappedCells(const Model& g, geo::View_t view, const TVector3& a, const TVector3& b)
{
  const TVector3& r1 = a.Z() <= b.Z() ? a : b;
  const TVector3& r2 = a.Z() <= b.Z() ? b : a;
  std::vector<geo::OfflineChan> out;
  for (unsigned int p = 0; p < g.NPlanes(); ++p) {
    const geo::PlaneGeo* plane = g.Plane(p);
    if (plane->View() != view) continue;
    double c0[3];
    plane->Cell(0)->GetCenter(c0);
    const double dz = plane->Cell(0)->HalfD();
    if (r1.Z() > c0[2] + dz || r2.Z() < c0[2] - dz) continue;
    const int axis = view == geo::kX ? 0 : 1;
    const double slope = (r2[axis] - r1[axis]) / (r2.Z() - r1.Z());
    double vlo = r1[axis] + (std::max(c0[2] - dz, r1.Z()) - r1.Z()) * slope;
    double vhi = r1[axis] + (std::min(c0[2] + dz, r2.Z()) - r1.Z()) * slope;
    if (vlo > vhi) std::swap(vlo, vhi);
    for (unsigned int c = 0; c < plane->Ncells(); ++c) {
      double ctr[3];
      plane->Cell(c)->GetCenter(ctr);
      const double hw = plane->Cell(c)->HalfW();
      if (ctr[axis] + hw >= vlo && ctr[axis] - hw <= vhi) out.emplace_back(p, c);
    }
  }
  return out;
}

TEST_F(TinyLines, FastCountsMatchAScanOfEveryCell)
{
  // Shallow, steep and reversed segments inside the detector, so that each plane's search starts
  // near, far above and far below where the previous plane's ended.
  CLHEP::HepJamesRandom engine(11);
  const auto u = [&](double lo, double hi) { return lo + (hi - lo) * engine.flat(); };
  for (int i = 0; i < 400; ++i) {
    const TVector3 a(u(-120, 120), u(-120, 120), u(1, 105)), b(u(-120, 120), u(-120, 120), u(1, 105));
    if (std::abs(b.Z() - a.Z()) < 1e-3) continue;
    std::vector<geo::OfflineChan> x, y;
    g.CountCellsOnLineFast(a, b, x, y);
    EXPECT_EQ(x, OverlappedCells(g, geo::kX, a, b)) << "segment " << i;
    EXPECT_EQ(y, OverlappedCells(g, geo::kY, a, b)) << "segment " << i;
  }
}

TEST_F(TinyLines, NavigationRefusesPointsOutsideTheWorld)
{
  std::vector<geo::OfflineChan> x, y;
  try {
    g.CountCellsOnLine(0, 0, -500, 0, 0, 50, x, y);
    FAIL();
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "Geo");
    EXPECT_NE(e.message().find("(0, 0, -500) to (0, 0, 50)"), std::string::npos) << e.message();
  }
  EXPECT_THROW(g.CountCellsOnLine(0, 0, 50, 0, 0, 500, x, y), cet::exception);
  double p1[3] = {0, 0, 50}, p2[3] = {0, 0, 400};
  EXPECT_THROW(g.MassBetweenPoints(p1, p2), cet::exception);
  // A zero-length segment in a cell lists that cell.
  std::vector<geo::OfflineChan> zx, zy;
  g.CountCellsOnLine(fX, fY, 4.57 + 6.654, fX, fY, 4.57 + 6.654, zx, zy);
  EXPECT_EQ(zx, std::vector<geo::OfflineChan>{geo::OfflineChan(1, 10)});
}

TEST_F(TinyLines, DistanceToTheWalls)
{
  const double centre[3] = {0, 0, 53.232}, z[3] = {0, 0, 1}, diag[3] = {1, 1, 0};
  double exitp[3];
  EXPECT_NEAR(g.DEdge(centre, z, exitp), 53.232, 1e-9);
  EXPECT_NEAR(exitp[2], 106.464, 1e-9);
  EXPECT_NEAR(g.DEdge(centre, diag, nullptr), std::sqrt(2.0) * 130, 1e-9);
  const double outside[3] = {0, 0, -1};
  EXPECT_THROW(g.DEdge(outside, z, nullptr), cet::exception);
}

TEST_F(TinyLines, ClosestApproachOfACellAxis)
{
  double c[3];
  g.Plane(3)->Cell(10)->GetCenter(c);
  double w, s;
  TVector3 inCell, onTrack;
  EXPECT_NEAR(g.ClosestApproach(3, 10, TVector3(c[0], c[1], c[2]), TVector3(0, 0, 1), 0, 0, &w, &s, &inCell, &onTrack),
              0, 1e-12);
  EXPECT_NEAR(w, 128, 1e-9);
  EXPECT_NEAR(s, 0, 1e-9);
  // Shifted 2 cm across (x for an x plane) and 1 cm along z.
  EXPECT_NEAR(g.ClosestApproach(3, 10, TVector3(c[0], c[1], c[2]), TVector3(0, 0, 1), 2, 1), 4, 1e-9);
  EXPECT_THROW(g.ClosestApproach(16, 0, TVector3(), TVector3(0, 0, 1)), cet::exception);
}

TEST_F(TinyLines, MaterialsAndMasses)
{
  // 10 cm inside the granite below the hall (2.7 g/cm3).
  const double r1[3] = {0, -200, 0}, r2[3] = {0, -200, 10};
  std::vector<double> ds;
  std::vector<const TGeoMaterial*> m;
  g.MaterialsBetweenPoints(r1, r2, ds, m);
  g.MaterialsBetweenPoints(TVector3(0, -200, 0), TVector3(0, -200, 10), ds, m);
  ASSERT_EQ(ds.size(), 2u);
  EXPECT_NEAR(ds[0], 10, 1e-9);
  EXPECT_STREQ(m[1]->GetName(), "Granite");
  double p1[3] = {0, -200, 0}, p2[3] = {0, -200, 10};
  EXPECT_NEAR(g.MassBetweenPoints(p1, p2), 27.0, 1e-9);

  // Along a whole x-plane cell (scintillator, 0.86) from one end to the other.
  double a[3], b[3];
  g.Plane(3)->Cell(10)->GetCenter(a, -100);
  g.Plane(3)->Cell(10)->GetCenter(b, 100);
  EXPECT_NEAR(g.MassBetweenPoints(a, b), 0.86 * 200, 1e-6);
  // Across the detector along z: scintillator, PVC and air pieces add up to the length.
  ds.clear();
  m.clear();
  const double f1[3] = {fX, fY, -1}, f2[3] = {fX, fY, 110};
  g.MaterialsBetweenPoints(f1, f2, ds, m);
  double total = 0, scint = 0;
  for (std::size_t i = 0; i < ds.size(); ++i) {
    total += ds[i];
    if (std::string(m[i]->GetName()) == "Scintillator") scint += ds[i];
  }
  EXPECT_NEAR(total, 111, 1e-6);
  EXPECT_NEAR(scint, 16 * 5.9, 1e-6);
}

TEST_F(TinyLines, MassCensus)
{
  EXPECT_EQ(g.TotalMass("vWorld"), 0);  // no superblocks directly inside
  EXPECT_GT(g.TotalMass("vDetEnclosure"), 0);
  CLHEP::HepJamesRandom engine(7);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(g.calculateMassesLong(0, engine));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Calculated masses, volumes etc.:\n");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(g.calculateMassesLong(2000, engine));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\t\tMaterial=        Scintillator  density=       860 kg/m3"), std::string::npos) << out;
  // The volumes of all materials add up to the detector box: 2.6 m x 2.6 m x 1.06464 m.
  double sum = 0;
  for (std::size_t pos = out.find(" volume="); pos != std::string::npos; pos = out.find(" volume=", pos + 1))
    sum += std::stod(out.substr(pos + 8, 10));
  EXPECT_NEAR(sum, 2.6 * 2.6 * 1.06464, 1e-3);
}

TEST(FarMass, SuperblocksWeighTheDocumentedMass)
{
  Model g(Config(Gdml("fardet-2013")));
  EXPECT_NEAR(g.TotalMass("vDetEnclosure") / 1e3, 13704, 1);
}

}  // namespace
