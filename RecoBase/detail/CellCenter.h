// Cell centres from the geometry service, shared by the reconstruction objects.
#pragma once

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "cetlib_except/exception.h"

namespace rb::detail {

/// The cell of (plane, cell). The geometry throws "BAD_PLANE_NUMBER" for a bad plane; a bad cell
/// throws "BAD_CELL_NUMBER" here rather than reaching a null cell.
inline const geo::CellGeo& CellOf(const geo::PlaneGeo& plane, unsigned int planeIdx, unsigned int cell)
{
  const geo::CellGeo* c = plane.Cell(static_cast<int>(cell));
  if (__builtin_expect(c == nullptr, 0))
    throw cet::exception("BAD_CELL_NUMBER") << "plane " << planeIdx << " has no cell " << cell;
  return *c;
}

/// Centre (cm) of cell `cell` of plane `plane`, offset 0 along the cell.
inline void CellCenter(const geo::Geometry& geom, unsigned int plane, unsigned int cell, double* xyz)
{
  CellOf(*geom.Plane(plane), plane, cell).GetCenter(xyz);
}

}  // namespace rb::detail
