// Placing a true vertex on the image grid of a slice (detector planes and cells): the fallback
// from the slice alone, a cell lookup tolerant of gaps between cells, and the walk to the same
// transverse position in the next plane of the other view.
#pragma once

#include "GeometryObjects/GeometryBase.h"
#include "RecoBase/Cluster.h"

#include "TVector3.h"

namespace lem {

/// (smallest + largest cell) / 2 of the slice's hits in view; needs a hit in that view.
int MeanCell(geo::View_t view, const rb::Cluster& slice);

/// plane = the slice's first plane (0 when the detector has no such plane), cell = MeanCell of
/// its view, cellOtherView = MeanCell of the other view. Needs hits in both views.
void DefaultVertex(const geo::GeometryBase& geom, const rb::Cluster& slice, int& plane, int& cell, int& cellOtherView);
void DefaultVertex(const rb::Cluster& slice, int& plane, int& cell, int& cellOtherView);

/// The cell at (x, y, z), trying offsets of -2 cm in x and y; 0 when none.
geo::CellUniqueId FindCellRobust(const geo::GeometryBase& geom, double x, double y, double z);
geo::CellUniqueId FindCellRobust(double x, double y, double z);

/// Plane and cell of the vertex and the cell of the next other-view plane at its transverse
/// position; the DefaultVertex values stay where a step gives up. The walk towards the other-view
/// plane stops after kMaxVertexWalkSteps steps of 1 cm, keeping the fallback other-view cell.
constexpr int kMaxVertexWalkSteps = 20;
void VertexToPlaneAndCell(const geo::GeometryBase& geom, TVector3 vtx, const rb::Cluster& slice, int& plane, int& cell,
                          int& cellOtherView);
void VertexToPlaneAndCell(TVector3 vtx, const rb::Cluster& slice, int& plane, int& cell, int& cellOtherView);

}  // namespace lem
