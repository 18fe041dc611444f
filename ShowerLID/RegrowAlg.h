// Regrowth of one prong of a slice for the reclustering: the slice hits the prong does not hold
// (without the low-charge orphans when asked) are taken in when they lie within a narrow corridor
// around the prong's axis in its first planes and a wider one further on, within the prong's
// plane range; a three-dimensional prong whose far end is nearer the vertex is turned round first.
#pragma once

#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Vertex.h"

namespace geo {
class GeometryBase;
}

namespace slid {

struct RegrowConfig {
  float mipPlane = 0;   ///< planes from the start with the narrow corridor
  float mipRadius = 0;  ///< narrow corridor half-width, in cell widths
  float maxRadius = 0;  ///< wide corridor half-width, in cell widths
  bool removeOrphans = false;
};

void RegrowProng(const geo::GeometryBase& geom, rb::Prong& prong, const rb::Cluster& slice, const rb::Cluster& orphans,
                 const rb::Vertex& vtx, const RegrowConfig& config);

}  // namespace slid
