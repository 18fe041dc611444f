// The framework-free steps of turning one fuzzy cluster into prongs: cutting its member hits at
// gaps along the distance from the vertex, giving up hits shared with other clusters, and the
// start of a finished prong.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "TVector3.h"

namespace fuzz {

/// (distance from the vertex, index of the hit among the view's hits of the slice).
using DistEntry = std::pair<float, unsigned int>;

struct GapRule {
  int vertPlaneGap = 0;       ///< planes from the vertex plane where the near-vertex rule applies
  double vertGapSize = 0;     ///< near the vertex a gap above this (cm) ...
  int vertIntPGap = 0;        ///< ... across at least this many planes is cut
  double nonVertGapSize = 0;  ///< elsewhere a gap of at least this (cm) ...
  int nonVertIntPGap = 0;     ///< ... across at least this many planes is cut
};

/// Sorts the members by distance (ties by index) and cuts between neighbours where the rule says
/// so; the near-vertex rule is judged by the nearer hit's plane. planeOf[i] is hit i's plane.
inline std::vector<std::vector<DistEntry>> SegmentByGaps(std::vector<DistEntry> dist, const std::vector<int>& planeOf,
                                                         int vertPlane, const GapRule& rule)
{
  std::vector<std::vector<DistEntry>> segments;
  if (dist.empty()) return segments;
  std::sort(dist.begin(), dist.end());
  std::vector<DistEntry> current{dist[0]};
  for (std::size_t n = 1; n < dist.size(); ++n) {
    const DistEntry& p = dist[n - 1];
    const float gap = dist[n].first - p.first;
    const int planeP = planeOf[p.second];
    const int planeDiff = std::abs(planeOf[dist[n].second] - planeP);
    const bool cut = std::abs(planeP - vertPlane) <= rule.vertPlaneGap
                       ? gap > rule.vertGapSize && planeDiff >= rule.vertIntPGap
                       : gap >= rule.nonVertGapSize && planeDiff >= rule.nonVertIntPGap;
    if (cut) {
      segments.push_back(std::move(current));
      current.clear();
    }
    current.push_back(dist[n]);
  }
  segments.push_back(std::move(current));
  return segments;
}

/// A hit of the segment that belongs (u >= memb) to another cluster leaves cluster cindx (u = 0).
inline void ReleaseSharedHits(std::vector<std::vector<double>>& u, unsigned int cindx,
                              const std::vector<DistEntry>& segment, double memb)
{
  for (const DistEntry& e : segment) {
    for (std::size_t k = 0; k < u.size(); ++k) {
      if (k != cindx && u[k][e.second] >= memb) {
        u[cindx][e.second] = 0;
        break;
      }
    }
  }
}

/// z of a finished prong's start: forward, the larger of its lowest hit z and the start z;
/// backward, the smaller of its highest hit z and the start z; along the planes, its lowest z.
inline double FinishedStartZ(const TVector3& start, const TVector3& dir, double minZ, double maxZ)
{
  double zlo = minZ, zhi = maxZ;
  if (dir.Z() > 0 && start.Z() > zlo) zlo = start.Z();
  if (dir.Z() < 0 && start.Z() < zhi) zhi = start.Z();
  if (dir.Z() < 0) std::swap(zlo, zhi);
  return zlo;
}

/// The point of the line (start, dir) at z. A direction without z component has no such point:
/// the start is kept.
inline TVector3 PointAtZ(const TVector3& start, const TVector3& dir, double z)
{
  if (dir.Z() == 0) return start;
  return TVector3(dir.X() / dir.Z() * (z - start.Z()) + start.X(), dir.Y() / dir.Z() * (z - start.Z()) + start.Y(), z);
}

}  // namespace fuzz
