// Geometry of shower axes: end points, distances of points and cell lines from an axis, and
// where an axis crosses a plane. Lengths in cm, detector coordinates.
#pragma once

#include <vector>

#include "RecoBase/Prong.h"
#include "TVector3.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace geo {
class GeometryBase;
}
namespace rb {
class Cluster;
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

/// Per-axis distances of the centre of cell (plane, cell) from p: (|Δx|, 0, |Δz|) on a kX plane,
/// (0, |Δy|, |Δz|) on a kY plane, (-99, -99, -99) on a plane of neither view.
TVector3 GetCellDistToPoint(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell, const TVector3& p);

/// The axis (direction, start, end) at the z of the centre of cell (plane, cell): (fibre distance
/// from there to the readout, not below 0; position along the cell; distance of the axis from the
/// cell centre across the cell). (-1000, -1000, -1000) on a plane of neither view. An axis with
/// Dir.z = 0 is taken at the middle of its start and end.
TVector3 GetTrkHitPos(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell, const TVector3& dir,
                      const TVector3& start, const TVector3& end);
TVector3 GetTrkHitPos(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell, const rb::Prong& prong);
inline TVector3 GetTrkHitPos(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell,
                             const art::Ptr<rb::Prong>& prong)
{
  return GetTrkHitPos(geom, plane, cell, *prong);
}

/// Cell of `plane` that the prong's axis crosses (at the point of GetTrkPlanePos), counted from
/// the plane's cell pitch; may lie outside 0..Ncells-1. 4294957297 (-9999 as unsigned) on a plane
/// of neither view or for a crossing that is not a finite number within the int range.
unsigned int GetTrkPlaneCell(const geo::GeometryBase& geom, unsigned int plane, const rb::Prong& prong);
inline unsigned int GetTrkPlaneCell(const geo::GeometryBase& geom, unsigned int plane, const art::Ptr<rb::Prong>& prong)
{
  return GetTrkPlaneCell(geom, plane, *prong);
}

/// Node of two cells of different views: x from the kX cell's centre, y from the kY cell's, z the
/// mean of the two centres' z; (-9999, -9999, -9999) for two planes of one view.
TVector3 GetCellNodePos(const geo::GeometryBase& geom, unsigned int plane1, unsigned int cell1, unsigned int plane2,
                        unsigned int cell2);

/// ADC-weighted centroid of the cells' centres: x from the kX hits, y from the kY hits, z from all;
/// a coordinate without ADC is 0.
TVector3 GetCentroid(const geo::GeometryBase& geom, const rb::Cluster& cells);

/// Photo-electron-weighted mean length of GetCellDistToPoint of the cells from their centroid;
/// the plain sum when the cells hold 0.001 PE or less.
double RadiusV(const geo::GeometryBase& geom, const rb::Cluster& cells);

/// Distance from the vertex to the prong's start.
double Gap(const rb::Prong& prong, const TVector3& vertex);

/// False when a prong spans more than 200 planes (both views together), true otherwise and for
/// no prongs; a prong without cells spans none.
bool PreSel(const std::vector<rb::Prong>& prongs);

}  // namespace qwshower
