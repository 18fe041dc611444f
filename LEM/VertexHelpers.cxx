/*
 * Finds the plane and the two cells, one per view, that mark a vertex on a slice.
 * VertexToPlaneAndCell first fills in the slice's own midpoint through DefaultVertex, then
 * replaces those values as the geometry lookups succeed, so an early return still leaves usable
 * output. The overloads without a geometry argument fetch the art geometry service and forward to
 * the others.
 */
#include "LEM/VertexHelpers.h"

#include <algorithm>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"

#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace lem {

namespace {
const geo::GeometryBase& Service() {
  art::ServiceHandle<geo::Geometry> geom;
  return *geom;
}
geo::View_t Other(geo::View_t v) { return v == geo::kX ? geo::kY : geo::kX; }
}  // namespace

int MeanCell(geo::View_t view, const rb::Cluster& slice) {
  // Integer division rounds down: cells 10 and 13 give 11.
  return int(slice.MinCell(view) + slice.MaxCell(view)) / 2;
}

void DefaultVertex(const geo::GeometryBase& geom, const rb::Cluster& slice, int& plane, int& cell, int& cellOtherView) {
  plane = int(slice.MinPlane(geo::kXorY));
  // The unsigned comparison also catches a negative plane, which turns into a huge number.
  if (unsigned(plane) >= geom.NPlanes()) plane = 0;
  const geo::View_t view = geom.Plane(unsigned(plane))->View();
  cell = MeanCell(view, slice);
  cellOtherView = MeanCell(Other(view), slice);
}

void DefaultVertex(const rb::Cluster& slice, int& plane, int& cell, int& cellOtherView) {
  DefaultVertex(Service(), slice, plane, cell, cellOtherView);
}

geo::CellUniqueId FindCellRobust(const geo::GeometryBase& geom, double x, double y, double z) {
  // The unshifted point comes first, so an offset is used only when the exact position hits no
  // cell.
  static const double kOffsets[4][2] = {{0, 0}, {-2, 0}, {0, -2}, {-2, -2}};
  for (const auto& d : kOffsets)
    if (geo::CellUniqueId id = geom.CellId(x + d[0], y + d[1], z, 0, 0, 1, 3)) return id;
  return 0;
}

geo::CellUniqueId FindCellRobust(double x, double y, double z) { return FindCellRobust(Service(), x, y, z); }

void VertexToPlaneAndCell(const geo::GeometryBase& geom, TVector3 vtx, const rb::Cluster& slice, int& plane, int& cell,
                          int& cellOtherView) {
  DefaultVertex(geom, slice, plane, cell, cellOtherView);
  const geo::CellUniqueId id = FindCellRobust(geom, vtx.X(), vtx.Y(), vtx.Z());
  if (!id) return;
  geom.IdToCell(id, &plane, &cell);
  const unsigned nextPlane = geom.NextPlaneOtherView(unsigned(plane), +1);
  if (nextPlane == geo::kPLANE_NOT_FOUND) return;
  const geo::PlaneGeo* next = geom.Plane(nextPlane);
  // The fallback cell comes from the slice and may exceed this plane's cell count; it serves here
  // only to read the plane's z.
  cellOtherView = std::min(cellOtherView, int(next->Ncells()) - 1);
  double xyz[3];
  next->Cell(cellOtherView)->GetCenter(xyz);
  double z = xyz[2];
  // The walk can swing back and forth where the other-view plane has no cell at (x, y): bounded.
  for (int step = 0; step < kMaxVertexWalkSteps; ++step) {
    const geo::CellUniqueId other = FindCellRobust(geom, vtx.X(), vtx.Y(), z);
    if (!other) return;
    int checkPlane = 0, otherCell = 0;
    geom.IdToCell(other, &checkPlane, &otherCell);
    cellOtherView = otherCell;
    if (unsigned(checkPlane) == nextPlane) return;
    // Moves towards the target plane, taking plane numbers to grow with z: found 10 with target 11
    // steps +1.
    z += unsigned(checkPlane) < nextPlane ? 1 : -1;
  }
}

void VertexToPlaneAndCell(TVector3 vtx, const rb::Cluster& slice, int& plane, int& cell, int& cellOtherView) {
  VertexToPlaneAndCell(Service(), vtx, slice, plane, cell, cellOtherView);
}

}  // namespace lem
