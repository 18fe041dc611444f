// Points along a cell for calibration studies: the position on the cell's axis at a detector
// coordinate along the cell, and the fibre distance from there to the cell's readout end.
#pragma once

#include <utility>

namespace geo {
class GeometryBase;
}

namespace calib {

/// For the cell (plane, cell) of `geom` and w, the detector coordinate along the cell (y of a kX
/// cell, x of a kY cell): xyzd[0..2] the point of the cell's axis there, xyzd[3] the distance
/// along the cell from that point to the readout end, without the pigtail; negative for a point
/// beyond that end. The readout end is taken from the cell's own frame, so planes read out at
/// either end come out right. Throws cet::exception "GetXYZD" for a plane or cell not in `geom`.
void GetXYZD(const geo::GeometryBase& geom, std::pair<unsigned int, unsigned int> planeCell, double w, double* xyzd);

/// The same with the job's geometry service.
void GetXYZD(std::pair<unsigned int, unsigned int> planeCell, double w, double* xyzd);

}  // namespace calib
