#include "CalibrationUtil/GetXYZD.h"

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace calib {

void GetXYZD(const geo::GeometryBase& geom, std::pair<unsigned int, unsigned int> planeCell, double w, double* xyzd)
{
  const auto [plane, cell] = planeCell;
  if (plane >= geom.NPlanes() || cell >= geom.Plane(plane)->Ncells())
    throw cet::exception("GetXYZD") << "no cell " << cell << " in plane " << plane << " of the geometry\n";
  const geo::PlaneGeo& p = *geom.Plane(plane);
  const geo::CellGeo& c = *p.Cell(static_cast<int>(cell));
  double centre[3];
  c.GetCenter(centre);
  // The world point of the cell's centre line at w, then its position along the cell's local z.
  double world[3] = {centre[0], centre[1], centre[2]};
  world[p.View() == geo::kX ? 1 : 0] = w;
  double local[3];
  c.WorldToLocal(world, local);
  const double onAxis[3] = {0, 0, local[2]};
  c.LocalToWorld(onAxis, xyzd);
  xyzd[3] = c.DistToReadOut(local[2]);
}

void GetXYZD(std::pair<unsigned int, unsigned int> planeCell, double w, double* xyzd)
{
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  GetXYZD(geom, planeCell, w, xyzd);
}

}  // namespace calib
