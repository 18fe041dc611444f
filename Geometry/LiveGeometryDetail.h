// Helpers shared by the live-geometry sources.
#pragma once

#include <sstream>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "TVector3.h"
#include "cetlib_except/exception.h"

namespace geo::live_detail {

/// World centre of cell `cell` of plane `plane`. The geometry throws for a bad plane; a cell the
/// plane lacks is a cet::exception "LiveGeometry" naming both.
inline TVector3 Center(const GeometryBase& g, unsigned plane, int cell)
{
  const CellGeo* c = g.Plane(plane)->Cell(cell);
  if (c == nullptr)
    throw cet::exception("LiveGeometry") << "plane " << plane << " of the geometry has no cell " << cell;
  double xyz[3];
  c->GetCenter(xyz, 0);
  return TVector3(xyz[0], xyz[1], xyz[2]);
}

}  // namespace geo::live_detail
