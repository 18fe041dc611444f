#include "CalibrationUtil/PathEstimates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace calib {

namespace {

using Cell = std::pair<unsigned, unsigned>;

// Cell positions of one geometry, read once: the candidate walk asks for thousands per track.
struct PlaneTable {
  geo::View_t view;
  double z, halfD, halfW;
  std::vector<double> u;  ///< transverse centre by cell number
  bool rising;            ///< u grows with the cell number
};

const std::vector<PlaneTable>& Tables(const geo::GeometryBase& geom)
{
  static const geo::GeometryBase* owner = nullptr;
  static std::string file;
  static std::vector<PlaneTable> tables;
  if (owner == &geom && file == geom.GDMLFile() && tables.size() == geom.NPlanes()) return tables;
  owner = &geom;
  file = geom.GDMLFile();
  tables.assign(geom.NPlanes(), PlaneTable{});
  for (unsigned p = 0; p < geom.NPlanes(); ++p) {
    const geo::PlaneGeo& plane = *geom.Plane(p);
    PlaneTable& t = tables[p];
    t.view = plane.View();
    t.u.resize(plane.Ncells());
    for (unsigned c = 0; c < plane.Ncells(); ++c) {
      double xyz[3];
      plane.Cell(int(c))->GetCenter(xyz);
      t.u[c] = t.view == geo::kX ? xyz[0] : xyz[1];
      if (c == 0) {
        t.z = xyz[2];
        t.halfD = plane.Cell(0)->HalfD();
        t.halfW = plane.Cell(0)->HalfW();
      }
    }
    t.rising = t.u.size() < 2 || t.u.back() > t.u.front();
  }
  return tables;
}

std::uint64_t Key(unsigned p, unsigned c) { return (std::uint64_t(p) << 32) | c; }

// The rule over one set of cells; `cells` in the order the answer is wanted. O(n log n).
std::vector<double> Classify(const geo::GeometryBase& geom, const std::vector<Cell>& cells, const TVector3& dir,
                             std::vector<EPathQuality>& q)
{
  std::vector<std::uint64_t> listed;
  listed.reserve(cells.size());
  std::vector<unsigned> planes;
  planes.reserve(cells.size());
  for (const Cell& c : cells) {
    listed.push_back(Key(c.first, c.second));
    planes.push_back(c.first);
  }
  std::sort(listed.begin(), listed.end());
  std::sort(planes.begin(), planes.end());
  planes.erase(std::unique(planes.begin(), planes.end()), planes.end());
  auto has = [&](unsigned p, unsigned c) { return std::binary_search(listed.begin(), listed.end(), Key(p, c)); };
  auto hasPlane = [&](unsigned p) { return std::binary_search(planes.begin(), planes.end(), p); };
  // A zero direction has no mean path either.
  const bool finite = std::isfinite(dir.X()) && std::isfinite(dir.Y()) && std::isfinite(dir.Z()) && dir.Mag() > 1e-6;
  const TVector3 unit = finite ? dir.Unit() : TVector3();
  double avg[2] = {-1, -1};  // the mean path per view, computed once

  std::vector<double> paths;
  paths.reserve(cells.size());
  q.clear();
  q.reserve(cells.size());
  const std::vector<PlaneTable>& tables = Tables(geom);
  for (const auto& [p, c] : cells) {
    if (p >= tables.size() || c >= tables[p].u.size())
      throw cet::exception("BestPathEstimates") << "no cell " << c << " in plane " << p << " of the geometry\n";
    const PlaneTable& t = tables[p];
    const geo::View_t view = t.view;
    EPathQuality quality;
    double length = 0, denom = 0;
    if (c > 0 && has(p, c - 1) && has(p, c + 1)) {
      quality = kXYAdjacents;
      denom = std::fabs(view == geo::kX ? dir.X() : dir.Y());
      length = 2 * t.halfW;
    }
    else if (p > 0 && hasPlane(p - 1) && hasPlane(p + 1)) {
      quality = kZAdjacents;
      denom = std::fabs(dir.Z());
      length = 2 * t.halfD;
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
      double& a = avg[view == geo::kX ? 0 : 1];
      if (a < 0) a = geo::AverageCellPathLength(view, unit.X(), unit.Y(), unit.Z());
      paths.push_back(a);
    }
    else
      paths.push_back(length / denom);
  }
  return paths;
}

// The cells of plane `p` whose transverse extent overlaps [lo, hi].
void CellsBetween(const PlaneTable& t, double lo, double hi, unsigned p, std::vector<Cell>& out)
{
  const int n = int(t.u.size());
  auto at = [&](int i) { return t.u[t.rising ? i : n - 1 - i]; };
  int first = 0, last = n;
  while (first < last) {  // first cell whose upper edge reaches lo
    const int mid = (first + last) / 2;
    if (at(mid) + t.halfW < lo) first = mid + 1;
    else last = mid;
  }
  for (int i = first; i < n && at(i) - t.halfW <= hi; ++i) out.push_back({p, unsigned(t.rising ? i : n - 1 - i)});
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

  const std::vector<PlaneTable>& tables = Tables(geom);
  std::vector<Cell> crossed;
  for (geo::View_t view : {geo::kX, geo::kY}) {
    std::vector<double> z, u, w;
    for (const Cell& c : hit) {
      const PlaneTable& t = tables[c.first];
      if (t.view != view) continue;
      z.push_back(t.z);
      u.push_back(t.u[c.second]);
      w.push_back(1);
    }
    if (std::none_of(z.begin(), z.end(), [&](double zi) { return zi != z.front(); })) continue;  // no line
    double m = 0, b = 0;
    util::LinFit(z, u, w, m, b);
    for (unsigned p = firstPlane; p <= lastPlane; ++p) {
      const PlaneTable& t = tables[p];
      if (t.view != view || t.u.empty()) continue;
      const double u0 = m * (t.z - t.halfD) + b, u1 = m * (t.z + t.halfD) + b;
      CellsBetween(t, std::min(u0, u1), std::max(u0, u1), p, crossed);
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
