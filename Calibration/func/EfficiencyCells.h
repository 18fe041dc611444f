// The cells the hit-efficiency study counts on one track: the track's selection (three
// dimensions, hits per view, plane extent and range, both ends outside the fiducial box) and,
// for an accepted track, every cell on the straight line from its start to its stop that its
// hits bracket in the same plane, with the position along the cell, the path and whether it is
// hit. Shared by HitEfficiency and the efficiency figure of the fixture loop.
#pragma once

#include <vector>

#include "OnyxDAQConventions/GeoView.h"

namespace geo {
class GeometryBase;
}
namespace rb {
class Track;
}

namespace calib {

struct EfficiencyCuts {
  double nTrkHits = 0;   ///< minimum hits per view
  double nPlanes = 0;    ///< minimum plane extent
  unsigned planeMax = 0; ///< highest plane used
  double zMin = 0, zMax = 0;  ///< instrumented z range (cm)
  double dEdge = 0;      ///< depth of the edge region (cm)
};

struct EfficiencyCell {
  unsigned plane, cell;
  geo::View_t view;
  double w, path, apdDist;  ///< cm
  bool hit;
};

/// False when the track fails the selection. Otherwise fills `cells` (cleared first) and adds
/// to `degenerate` the bracketed cells whose W or path would divide by zero (not listed).
bool EfficiencyCellsOfTrack(const geo::GeometryBase& geom, const rb::Track& track, const EfficiencyCuts& cuts,
                            std::vector<EfficiencyCell>& cells, long& degenerate);

}  // namespace calib
