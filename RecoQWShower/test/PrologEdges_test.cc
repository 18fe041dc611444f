// The per-detector builder prologs carry every key, and their edge numbers and coordinates are
// those of the generated geometries: first and last cell of each view (outer faces of those
// cells), first and last plane (outer faces of those planes).
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "fhiclcpp/ParameterSet.h"

#ifndef RECOQWSHOWER_PROLOG
#error "RECOQWSHOWER_PROLOG names the prolog file"
#endif

namespace {

fhicl::ParameterSet Prologs()
{
  std::ifstream in(RECOQWSHOWER_PROLOG);
  std::stringstream text;
  for (std::string line; std::getline(in, line);)
    if (line != "BEGIN_PROLOG" && line != "END_PROLOG") text << line << "\n";
  return fhicl::ParameterSet::make(text.str());
}

struct Edges {
  int id[3][2];
  double at[3][2];
};

Edges FromGeometry(const geo::GeometryBase& g)
{
  Edges e{};
  for (int axis = 0; axis < 2; ++axis) {
    // The first plane of the view measuring this axis (x: kX, y: kY).
    unsigned int p = 0;
    while (g.Plane(p)->View() != (axis == 0 ? geo::kX : geo::kY)) ++p;
    const geo::PlaneGeo& plane = *g.Plane(p);
    const unsigned int last = plane.Ncells() - 1;
    double c0[3], cn[3];
    plane.Cell(0)->GetCenter(c0);
    plane.Cell(last)->GetCenter(cn);
    const double hw = plane.Cell(0)->HalfW();
    e.id[axis][0] = 0;
    e.id[axis][1] = int(last);
    e.at[axis][0] = std::min(c0[axis], cn[axis]) - hw;
    e.at[axis][1] = std::max(c0[axis], cn[axis]) + hw;
  }
  const unsigned int lastPlane = g.NPlanes() - 1;
  double z0[3], zn[3];
  g.Plane(0)->Cell(0)->GetCenter(z0);
  g.Plane(lastPlane)->Cell(0)->GetCenter(zn);
  e.id[2][0] = 0;
  e.id[2][1] = int(lastPlane);
  e.at[2][0] = z0[2] - g.Plane(0)->Cell(0)->HalfD();
  e.at[2][1] = zn[2] + g.Plane(lastPlane)->Cell(0)->HalfD();
  return e;
}

TEST(RecoQWShowerPrologTest, EdgesMatchTheGeometries)
{
  const fhicl::ParameterSet prologs = Prologs();
  const struct {
    const char* table;
    const char* gdml;
  } cases[] = {{"standard_recoqwshower", "fardet-2013"},
               {"standard_recoqwshower_nd", "neardet-2013"},
               {"standard_recoqwshower_rozi", "rozi-2010"}};
  const char axes[3] = {'X', 'Y', 'Z'};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const fhicl::ParameterSet p = prologs.get<fhicl::ParameterSet>(c.table);
    EXPECT_EQ(p.get_names().size(), 47u);  // 46 keys and module_type
    const geo::GeometryBase g(geotest::Config(geotest::Gdml(c.gdml)));
    const Edges e = FromGeometry(g);
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < 4; ++i) {
        const std::string n = std::string(1, axes[a]) + "Edge";
        EXPECT_EQ(p.get<int>(n + "Id" + std::to_string(i + 1)), e.id[a][i % 2]) << n << i + 1;
        EXPECT_NEAR(p.get<double>(n + std::to_string(i + 1)), e.at[a][i % 2], 0.005) << n << i + 1;
      }
  }
}

}  // namespace
