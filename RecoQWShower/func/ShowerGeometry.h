// Geometry of shower axes: end points, distances of points and cell lines from an axis, and
// where an axis crosses a plane. Lengths in cm, detector coordinates.
#pragma once

#include "TVector3.h"

namespace geo {
class GeometryBase;
}
namespace rb {
class Prong;
}

namespace qwshower {

/// Below this |Dir.z| an axis is taken as parallel to the planes.
constexpr double kParallelDirZ = 1e-4;

/// Start + Dir × TotalLength.
TVector3 GetShwStop(const rb::Prong& prong);

/// Distance of p from the line through a and b; |p - a| when a and b are closer than 1e-5.
double GetPointDoca(const TVector3& p, const TVector3& a, const TVector3& b);

/// Distance between the line of cell (plane, cell) and the axis from a to b. An axis parallel to
/// the cell gives the distance between the two parallel lines; coinciding ends give the distance
/// from a to the cell's line.
double GetCellDistToTrk(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell, const TVector3& a,
                        const TVector3& b);

/// Point of the axis (start, dir, end) at z; an axis with |dir.z| ≤ 1e-4 gives the mid-point of
/// start and end in x and y.
TVector3 AxisAtZ(const TVector3& start, const TVector3& dir, const TVector3& end, double z);

/// Where the prong's axis crosses `plane` (z of the plane's cell 0).
TVector3 GetTrkPlanePos(const geo::GeometryBase& geom, unsigned int plane, const rb::Prong& prong);

/// A coordinate that is not a number or beyond 10000 cm in magnitude.
bool IsBadCoordinate(double v);

}  // namespace qwshower
