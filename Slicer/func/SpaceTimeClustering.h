// Density-based clustering of the hits held by a PointManager (whose neighbour lists are built),
// and the assembly of its clusters into slices: the noise slice first, then one slice per
// surviving cluster in the order the clusters were started.
#pragma once

#include <vector>

#include "RecoBase/Cluster.h"
#include "Slicer/PointManager.h"
#include "Slicer/func/PartitionAlg.h"

namespace slicer {

/// Expands the cluster clID from `point`. Returns false (and marks the point as noise, id 0)
/// when its neighbour list, itself included, holds fewer than minPts entries.
bool GenerateCluster(PointManager& pm, unsigned int point, int clID, unsigned int minPts);

/// Visits every unvisited hit in index order; returns one more than the last cluster number
/// (so 1 when there is no cluster). Afterwards every id is 0 or a cluster number.
int ClusterAll(PointManager& pm, unsigned int minPts);

/// Slices from time-ordered hits and their cluster ids (0 noise, 1 .. nIDs - 1 clusters):
/// clusters with fewer than minHitsPerView hits in either view join the noise slice, which comes
/// first and is the only flagged slice; a surviving cluster in one view only takes that view.
std::vector<rb::Cluster> AssembleSlices(const HitList& hits, const std::vector<int>& ids, int nIDs,
                                        unsigned int minHitsPerView);

}  // namespace slicer
