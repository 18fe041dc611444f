#include "CalibrationUtil/PathEstimates.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace calib {

namespace {

using Cell = std::pair<unsigned, unsigned>;

// The rule over one set of cells; `cells` in the order the answer is wanted.
std::vector<double> Classify(const geo::GeometryBase& geom, const std::vector<Cell>& cells, const TVector3& dir,
                             std::vector<EPathQuality>& q)
{
  const std::set<Cell> listed(cells.begin(), cells.end());
  std::set<unsigned> planes;
  for (const Cell& c : cells) planes.insert(c.first);
  // A zero direction has no mean path either.
  const bool finite = std::isfinite(dir.X()) && std::isfinite(dir.Y()) && std::isfinite(dir.Z()) && dir.Mag() > 1e-6;

  std::vector<double> paths;
  paths.reserve(cells.size());
  q.clear();
  q.reserve(cells.size());
  for (const auto& [p, c] : cells) {
    const geo::PlaneGeo& plane = *geom.Plane(p);
    const geo::View_t view = plane.View();
    const geo::CellGeo& cell = *plane.Cell(static_cast<int>(c));
    EPathQuality quality;
    double length = 0, denom = 0;
    if (c > 0 && listed.count({p, c - 1}) && listed.count({p, c + 1})) {
      quality = kXYAdjacents;
      denom = std::fabs(view == geo::kX ? dir.X() : dir.Y());
      length = 2 * cell.HalfW();
    }
    else if (p > 0 && planes.count(p - 1) && planes.count(p + 1)) {
      quality = kZAdjacents;
      denom = std::fabs(dir.Z());
      length = 2 * cell.HalfD();
    }
    else {
      quality = kAverage;
      denom = 1;
    }
    if (!finite || denom < 1e-6) {
      q.push_back(kBadTrack);
      paths.push_back(0);
      continue;
    }
    q.push_back(quality);
    if (quality == kAverage) {
      const TVector3 u = dir.Unit();
      paths.push_back(geo::AverageCellPathLength(view, u.X(), u.Y(), u.Z()));
    }
    else
      paths.push_back(length / denom);
  }
  return paths;
}

double Transverse(const geo::CellGeo& cell, geo::View_t view)
{
  double xyz[3];
  cell.GetCenter(xyz);
  return view == geo::kX ? xyz[0] : xyz[1];
}

// The cells of `plane` whose transverse extent overlaps [lo, hi]; cell centres run monotonically
// with the cell number, so a binary search finds the first.
void CellsBetween(const geo::PlaneGeo& plane, double lo, double hi, unsigned p, std::vector<Cell>& out)
{
  const int n = static_cast<int>(plane.Ncells());
  if (n == 0) return;
  const geo::View_t view = plane.View();
  const bool rising = n < 2 || Transverse(*plane.Cell(n - 1), view) > Transverse(*plane.Cell(0), view);
  auto at = [&](int i) { return Transverse(*plane.Cell(rising ? i : n - 1 - i), view); };
  const double halfW = plane.Cell(0)->HalfW();
  int first = 0, last = n;
  while (first < last) {  // first cell whose upper edge reaches lo
    const int mid = (first + last) / 2;
    if (at(mid) + halfW < lo) first = mid + 1;
    else last = mid;
  }
  for (int i = first; i < n && at(i) - halfW <= hi; ++i) out.push_back({p, unsigned(rising ? i : n - 1 - i)});
}

}  // namespace

std::vector<double> BestPathEstimates(const geo::GeometryBase& geom, std::vector<Cell> pairs, const TVector3& dir,
                                      std::vector<EPathQuality>& q, const std::vector<geo::OfflineChan>& chans)
{
  if (pairs.empty())
    for (const geo::OfflineChan& c : chans) pairs.push_back({c.Plane(), c.Cell()});
  return Classify(geom, pairs, dir, q);
}

std::vector<double> BestPathEstimates(std::vector<Cell> pairs, const TVector3& dir, std::vector<EPathQuality>& q,
                                      const std::vector<geo::OfflineChan>& chans)
{
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  return BestPathEstimates(geom, std::move(pairs), dir, q, chans);
}

void FindBelowThresholdCalibCandidates(const geo::GeometryBase& geom, std::vector<Cell> pairs, const TVector3& dir,
                                       std::vector<EPathQuality>& q, std::vector<double>& paths,
                                       std::vector<geo::OfflineChan>& chans)
{
  q.clear();
  paths.clear();
  chans.clear();
  if (pairs.empty()) return;
  const std::set<Cell> hit(pairs.begin(), pairs.end());
  unsigned firstPlane = pairs.front().first, lastPlane = firstPlane;
  for (const Cell& c : pairs) {
    firstPlane = std::min(firstPlane, c.first);
    lastPlane = std::max(lastPlane, c.first);
  }

  std::vector<Cell> crossed;
  for (geo::View_t view : {geo::kX, geo::kY}) {
    std::vector<double> z, u, w;
    for (const Cell& c : hit) {
      const geo::PlaneGeo& plane = *geom.Plane(c.first);
      if (plane.View() != view) continue;
      double xyz[3];
      plane.Cell(static_cast<int>(c.second))->GetCenter(xyz);
      z.push_back(xyz[2]);
      u.push_back(view == geo::kX ? xyz[0] : xyz[1]);
      w.push_back(1);
    }
    if (std::none_of(z.begin(), z.end(), [&](double zi) { return zi != z.front(); })) continue;  // no line
    double m = 0, b = 0;
    util::LinFit(z, u, w, m, b);
    for (unsigned p : geom.GetPlanesByView(view)) {
      if (p < firstPlane || p > lastPlane) continue;
      const geo::PlaneGeo& plane = *geom.Plane(p);
      if (plane.Ncells() == 0) continue;
      double xyz[3];
      plane.Cell(0)->GetCenter(xyz);
      const double halfD = plane.Cell(0)->HalfD();
      const double u0 = m * (xyz[2] - halfD) + b, u1 = m * (xyz[2] + halfD) + b;
      CellsBetween(plane, std::min(u0, u1), std::max(u0, u1), p, crossed);
    }
  }
  std::vector<EPathQuality> allQ;
  const std::vector<double> allPaths = Classify(geom, crossed, dir, allQ);
  for (std::size_t i = 0; i < crossed.size(); ++i) {
    if (hit.count(crossed[i])) continue;
    q.push_back(allQ[i]);
    paths.push_back(allPaths[i]);
    chans.emplace_back(static_cast<unsigned short>(crossed[i].first), static_cast<unsigned short>(crossed[i].second));
  }
}

void FindBelowThresholdCalibCandidates(std::vector<Cell> pairs, const TVector3& dir, std::vector<EPathQuality>& q,
                                       std::vector<double>& paths, std::vector<geo::OfflineChan>& chans)
{
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  FindBelowThresholdCalibCandidates(geom, std::move(pairs), dir, q, paths, chans);
}

}  // namespace calib
