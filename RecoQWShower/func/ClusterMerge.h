// Joining of one-view clusters that belong to the same straight object: per view, clusters in
// decreasing size order take turns as the base; a later cluster of the base's time window is
// absorbed when a straight-line fit of the union is not much worse than the parts' fits (two
// large clusters), when it lies near the base's line (small into large), or when it lies next to
// the base (two tiny clusters). Framework-free: the producer (QWClusterMerge) supplies positions.
#pragma once

#include <utility>
#include <vector>

#include "TVector3.h"

namespace qwshower {

struct MergeHit {
  unsigned int plane = 0;
  double z = 0, t = 0;  ///< cell centre: z and the coordinate the view measures
  int key = 0;          ///< the caller's reference to the hit
};

struct MergeCluster {
  std::vector<MergeHit> hits;  ///< hits of the pass's view, sorted by plane
  int nCellTotal = 0;          ///< hits of both views
  double minT = 0, maxT = 0;   ///< time range (ns)
};

struct MergeConfig {
  int minHit = 5;    ///< hit count from which a cluster is large
  int maxPlane = 3;  ///< largest plane gap between a large base and a candidate
};

/// A line fit of one view's points: t = slope·z + intercept (slope 999999 for a vertical line).
struct ViewFit {
  double chi2 = 0, z1 = 0, t1 = 0, z2 = 0, t2 = 0, slope = 999999, intercept = 0;
};
ViewFit FitView(const std::vector<MergeHit>& hits);

/// One base that was never absorbed and holds more than one hit after merging.
struct MergedGroup {
  int base = 0;                    ///< position in the pass's list
  std::vector<int> absorbed;       ///< positions it absorbed, in order
  std::vector<MergeHit> hits;      ///< its own hits, then the absorbed ones, sorted by plane
  std::vector<MergeHit> ownHits;   ///< its own hits
  ViewFit fit;                     ///< the base's final fit
};

/// The merge of one view's clusters (`clusters` in the pass's order: decreasing total hits).
/// `windows` are the non-noise slices' (min, max) times. A candidate is absorbed at most once
/// per base, also with minHit ≤ 2 (when the large- and tiny-cluster tests could both pass).
std::vector<MergedGroup> MergeView(const std::vector<MergeCluster>& clusters,
                                   const std::vector<std::pair<double, double>>& windows, const MergeConfig& config);

/// Start and end of a group's track: the fitted ends in z and the view's coordinate, widened to
/// the base's own hits, the other coordinate at the detector's half size, clamped to the box.
std::pair<TVector3, TVector3> TrackEnds(const MergedGroup& g, bool xView, double halfWidth, double halfHeight);

}  // namespace qwshower
