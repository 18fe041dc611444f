// Path lengths of a track through its cells, with the quality of each estimate, and the cells a
// track crossed without a hit (below-threshold candidates). The rule and a worked figure are in
// docs/calibration.md.
#pragma once

#include <utility>
#include <vector>

#include "OnyxDAQConventions/OfflineChan.h"
#include "TVector3.h"

namespace geo {
class GeometryBase;
}

namespace calib {

enum EPathQuality { kXYAdjacents = 0, kZAdjacents = 1, kAverage = 2, kBadTrack = 3 };

/// With pairs: one path (cm) and one quality per (plane, cell) pair, in order. With no pairs: the
/// same rule over `chans`. A cell whose same-plane neighbours are both listed: kXYAdjacents, path
/// 2 HalfW / |d_v|; else when the planes before and after both hold a listed cell: kZAdjacents,
/// 2 HalfD / |d_z|; else kAverage, the geometry's mean path. kBadTrack (path 0) when the chosen
/// denominator is below 1e-6 or `dir` is not finite. O(n log n).
std::vector<double> BestPathEstimates(const geo::GeometryBase& geom, std::vector<std::pair<unsigned, unsigned>> pairs,
                                      const TVector3& dir, std::vector<EPathQuality>& q,
                                      const std::vector<geo::OfflineChan>& chans);
/// The same with the job's geometry service.
std::vector<double> BestPathEstimates(std::vector<std::pair<unsigned, unsigned>> pairs, const TVector3& dir,
                                      std::vector<EPathQuality>& q, const std::vector<geo::OfflineChan>& chans);

/// Per view, the straight line through the pairs' cell centres in (z, transverse), walked through
/// every plane of that view from the track's first to its last plane: each crossed cell without a
/// pair is a candidate, classified by the rule above over all crossed cells. Appends to the three
/// parallel lists (cleared first).
void FindBelowThresholdCalibCandidates(const geo::GeometryBase& geom, std::vector<std::pair<unsigned, unsigned>> pairs,
                                       const TVector3& dir, std::vector<EPathQuality>& q, std::vector<double>& paths,
                                       std::vector<geo::OfflineChan>& chans);
void FindBelowThresholdCalibCandidates(std::vector<std::pair<unsigned, unsigned>> pairs, const TVector3& dir,
                                       std::vector<EPathQuality>& q, std::vector<double>& paths,
                                       std::vector<geo::OfflineChan>& chans);

}  // namespace calib
