#include "HoughTransform/ScrubHits.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"

namespace hough {

namespace {

// Good-channel prefix counts per plane, built when a plane is first needed: the good channels
// of cells [lo, hi] of plane p are prefix[hi + 1] - prefix[lo], so each pair's box costs one
// subtraction per counted plane instead of one bad-channel query per channel.
class GoodChannelCounts {
public:
  GoodChannelCounts(const geo::GeometryBase& geom, const BadChannelTest& isBad) : fGeom(geom), fIsBad(isBad) {}

  int Good(int plane, int lo, int hi)
  {
    auto it = fPrefix.find(plane);
    if (it == fPrefix.end()) {
      const int n = static_cast<int>(fGeom.Plane(plane)->Ncells());
      std::vector<int> prefix(n + 1, 0);
      for (int c = 0; c < n; ++c) prefix[c + 1] = prefix[c] + (fIsBad(plane, c) ? 0 : 1);
      it = fPrefix.emplace(plane, std::move(prefix)).first;
    }
    const std::vector<int>& p = it->second;
    const int n = static_cast<int>(p.size()) - 1;
    // Cells beyond the plane (a box spanning planes of different widths) are counted, never bad.
    const int clo = std::min(lo, n), chi = std::min(hi + 1, n);
    return (p[chi] - p[clo]) + std::max(0, hi + 1 - std::max(n, lo));
  }

private:
  const geo::GeometryBase& fGeom;
  const BadChannelTest& fIsBad;
  std::unordered_map<int, std::vector<int>> fPrefix;
};

}  // namespace

art::PtrVector<rb::CellHit> ScrubHits(const art::PtrVector<rb::CellHit>& hits, double maxGap,
                                      const geo::GeometryBase& geom, const BadChannelTest& isBad)
{
  const std::size_t n = hits.size();
  struct Pos {
    double x, y, z;
    int view, plane, cell;
  };
  std::vector<Pos> pos(n);
  for (std::size_t i = 0; i < n; ++i) {
    const rb::CellHit& h = *hits[i];
    double xyz[3];
    geom.Plane(h.Plane())->Cell(h.Cell())->GetCenter(xyz);
    pos[i] = {xyz[0], xyz[1], xyz[2], static_cast<int>(h.View()), h.Plane(), h.Cell()};
  }
  std::vector<int> neighbours(n, 0);
  GoodChannelCounts counts(geom, isBad);
  for (std::size_t i = 0; i < n; ++i) {
    if (neighbours[i] > 0) continue;
    const Pos& a = pos[i];
    double minDist2 = 9999.0 * 9999.0;
    std::size_t minCell = n;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i || pos[j].view != a.view) continue;
      const double dx = pos[j].x - a.x, dy = pos[j].y - a.y, dz = pos[j].z - a.z;
      const double d2 = dx * dx + dy * dy + dz * dz;
      if (d2 < minDist2) {
        minDist2 = d2;
        minCell = j;
      }
    }
    if (minCell == n) continue;
    const Pos& b = pos[minCell];
    const int iPlane = std::min(a.plane, b.plane), fPlane = std::max(a.plane, b.plane);
    const int iCell = std::min(a.cell, b.cell), fCell = std::max(a.cell, b.cell);
    double goodCh = 0, totCh = 0;
    for (int p = iPlane; p <= fPlane; p += 2) {
      totCh += fCell - iCell + 1;
      goodCh += counts.Good(p, iCell, fCell);
    }
    if (std::sqrt(minDist2) * goodCh / totCh < maxGap) {
      ++neighbours[i];
      ++neighbours[minCell];
    }
  }
  art::PtrVector<rb::CellHit> kept;
  for (std::size_t i = 0; i < n; ++i)
    if (neighbours[i] > 0) kept.push_back(hits[i]);
  return kept;
}

}  // namespace hough
