// Free line and box functions of the geometry: projections to box walls, line crossings, closest
// approaches, straight-line fits, distances to the detector walls and the mean path length through
// one cell. Unit-agnostic (callers pass cm). Errors are cet::exception of category "Geo".
#pragma once

#include <map>
#include <vector>

#include "OnyxDAQConventions/GeoView.h"
#include "TVector3.h"

namespace geo {

class GeometryBase;

/// Mean path (cm) through the cell section by direction component dx, ascending keys; filled once
/// per process on the first GetAvgPath2D call and unchanged afterwards.
extern std::map<double, double> gPathTable;

/// Writes to xyzout the point where the ray from xyz along dxyz leaves the box. Throws "Geo" when
/// xyz lies outside the box (a point on a face is inside).
void ProjectToBoxEdge(const double* xyz, const double* dxyz, double xlo, double xhi, double ylo, double yhi,
                      double zlo, double zhi, double* xyzout);

/// The wall on which xyz lies within 0.01: 0 none, 1 xlo, 2 xhi, 3 ylo, 4 yhi, 5 zlo, 6 zhi (the
/// highest number wins on edges and corners).
int WhichWallofBox(const double* xyz, double xlo, double xhi, double ylo, double yhi, double zlo, double zhi);

/// True when the whole line through xyz along dxyz crosses a face of the box.
bool IntersectsBox(const double* xyz, const double* dxyz, double xlo, double xhi, double ylo, double yhi,
                   double zlo, double zhi);

/// Point where the line through xyz along dxyz meets coordinate[axis] = edge; xyzout untouched for
/// a direction shorter than 1e-9 (with a message on stderr) or parallel to that plane.
void ProjectToBoxEdgeFromOutside(const double* xyz, const double* dxyz, int axis, double edge, double* xyzout);

/// Intersection (x, y) of the lines through two 2-D segments; true when it lies on both.
/// Parallel lines: false with (x, y) = (x1, y1).
bool LineIntersection(double x0, double y0, double x1, double y1, double X0, double Y0, double X1, double Y1,
                      double& x, double& y);

/// Distance from point to the line intercept + t * slopes; its nearest point goes to closest.
double ClosestApproach(const double* point, const double* intercept, const double* slopes, double* closest);
double ClosestApproach(TVector3 point, TVector3 intercept, TVector3 slopes, TVector3& closest);

/// Squared distance of closest approach of the lines P0-P1 and Q0-Q1 (unbounded). Optional outputs
/// (null to skip): s and t, distances along the unit directions from P0 and Q0; PC and QC, the points.
double ClosestApproach(const TVector3& P0, const TVector3& P1, const TVector3& Q0, const TVector3& Q1, double* s,
                       double* t, TVector3* PC, TVector3* QC);

/// Squared 2-D distance from (x0, y0) to the line through (x1, y1) and (x2, y2).
double DsqrToLine(double x0, double y0, double x1, double y1, double x2, double y2);

/// Weighted least-squares line through the points; its end points at the extreme x (or, for a set
/// taller than wide, x fitted against y, end points at the extreme y). Returns the chi2. Throws
/// "Geo" for vectors of different sizes or fewer than two points.
double LinFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w, double* x1,
              double* y1, double* x2, double* y2);

/// Line minimising the weighted perpendicular distances (or the LinFit line when its chi2 is
/// smaller); returns the weighted sum of squared distances. Throws "Geo" for bad sizes or a zero
/// sum of weights.
double LinFitMinDperp(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
                      double* x1, double* y1, double* x2, double* y2);

/// Distance from point to the nearest wall of the box +-detHalfWidth, +-detHalfHeight, 0..detLength.
double DistToEdge(double* point, double detHalfWidth, double detHalfHeight, double detLength);

/// Moves p0 and p1 along their segment into the detector box of geom; false when that fails.
bool ClampRayToDetectorVolume(TVector3* p0, TVector3* p1, const GeometryBase* geom);

/// Fills the process-wide path table; throws "Geo" when it is already filled.
void InitializePathTable();

/// Mean 2-D path (cm) through the 5.94 x 3.84 cm cell section for a direction of component dx,
/// interpolated in the path table (filled on first use). Throws "Geo" above the table.
double GetAvgPath2D(double dx);

/// Mean path length (cm) through one cell of a plane of `view` for the unit direction (dx, dy, dz).
/// Throws "Geo" when the direction is not a unit vector within 1e-4.
double AverageCellPathLength(geo::View_t view, double dx, double dy, double dz);

}  // namespace geo
