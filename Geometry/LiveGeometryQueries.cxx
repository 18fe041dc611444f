// geo::LiveGeometry: liveness of points, projected and axis distances to the live edge, and the
// muon-catcher queries.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "GeometryObjects/Geo.h"
#include "RunHistoryService/RunHistoryService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace geo {

namespace {
// Where a muon-catcher projection that should not happen is reported.
constexpr const char* kLiveGeometryContact = "onyx-offline-geometry@lists.onyx-experiment.org";

constexpr int kWalkSteps = 100000;
constexpr double kWalkStep = 0.1;

// The walk's thresholds along one axis: how many lie below, and at or below, the coordinate.
// Positions along the walk are monotone in each coordinate (a fixed increment added each step),
// so the two counts move one way only and every comparison of the live test with a threshold of
// this axis is known from them: the test's answer can change only when a count changes.
struct AxisSweep {
  std::vector<double> th;  // ascending
  std::size_t below = 0, atOrBelow = 0;
  void start(double x)
  {
    std::sort(th.begin(), th.end());
    below = std::lower_bound(th.begin(), th.end(), x) - th.begin();
    atOrBelow = std::upper_bound(th.begin(), th.end(), x) - th.begin();
  }
  /// Moves the counts to coordinate x (after a step of sign `sign`); true when either changed.
  bool advance(double x, int sign)
  {
    // Cheap gate first: nothing can change before x reaches the next threshold.
    if (sign > 0 ? (below == th.size() || x < th[below]) : sign < 0 ? (atOrBelow == 0 || x > th[atOrBelow - 1]) : true)
      return false;
    const std::size_t b = below, a = atOrBelow;
    if (sign > 0) {
      while (below < th.size() && th[below] < x) ++below;
      while (atOrBelow < th.size() && th[atOrBelow] <= x) ++atOrBelow;
    } else {
      while (below > 0 && th[below - 1] >= x) --below;
      while (atOrBelow > 0 && th[atOrBelow - 1] > x) --atOrBelow;
    }
    return b != below || a != atOrBelow;
  }
  /// True when no threshold lies ahead: the counts can no longer change.
  bool done(int sign) const { return sign > 0 ? below == th.size() : sign < 0 ? atOrBelow == 0 : true; }
};

int signOf(double v) { return (v > 0) - (v < 0); }

// Arguments of nearestBoxAhead: the axis of the distance and its sense.
constexpr bool kAlongZ = true, kAlongXY = false;
constexpr bool kUp = true, kDown = false;

/// How many of `n` equal slices of `span` fit in `d`, truncated towards zero.
int slices(int n, double d, double span) { return static_cast<int>(n * d / span); }
}  // namespace

bool LiveGeometry::insideDetector(const TVector3& v) const
{
  const double front = std::min(fEdgeFrontXZ, fEdgeFrontYZ), back = std::max(fEdgeBackXZ, fEdgeBackYZ);
  return !(v.X() > fEdgeXPlusXZ || v.X() < fEdgeXMinusXZ || v.Y() > fEdgeTopYZ || v.Y() < fEdgeBottomYZ ||
           v.Z() < front || v.Z() > back);
}

bool LiveGeometry::classify(const TVector3& v, int& info) const
{
  info = 0;
  if (!insideDetector(v)) return false;
  bool badXZ = false, edgeXZ = false, badYZ = false, edgeYZ = false;
  for (const BadBox& b : fBadBoxXZ)
    if (b.Z1 <= v.Z() && v.Z() <= b.Z2 && b.XY1 <= v.X() && v.X() <= b.XY2) {
      badXZ = true;
      edgeXZ = edgeXZ || b.edge;
    }
  for (const BadBox& b : fBadBoxYZ)
    if (b.Z1 <= v.Z() && v.Z() <= b.Z2 && b.XY1 <= v.Y() && v.Y() <= b.XY2) {
      badYZ = true;
      edgeYZ = edgeYZ || b.edge;
    }
  if (badXZ && badYZ) {
    info = edgeXZ && edgeYZ ? 5 : (edgeXZ || edgeYZ ? 4 : 3);
    return false;
  }
  if (badXZ || badYZ) {
    info = (badXZ ? edgeXZ : edgeYZ) ? 2 : 1;
    return false;
  }
  return true;
}

bool LiveGeometry::IsPointLiveInfo(TVector3 vertex, int& info)
{
  if (!fSetup) SetupLiveGeo();
  return classify(vertex, info);
}

bool LiveGeometry::IsPointLive(TVector3 vertex)
{
  int info;
  return IsPointLiveInfo(vertex, info);
}

int LiveGeometry::ProjectedWall(TVector3 vertex, TVector3 dir)
{
  if (fBackDownstream == -5) SetInstrumentation();
  if (dir.Z() == 0) return 0;
  art::ServiceHandle<geo::Geometry> geom;
  const float D = static_cast<float>(fNumDiblocks);
  double best = 9999999;
  int wall = 0;
  const double zwall = dir.Z() > 0 ? geom->DetLength() * (static_cast<float>(fBackDownstream) / D)
                                   : geom->DetLength() * (static_cast<float>(fFrontDownstream) / D);
  const double tz = (zwall - vertex.Z()) / dir.Z();
  if (tz < best) {
    best = tz;
    wall = dir.Z() > 0 ? 6 : 5;
  }
  const double ty = dir.Y() > 0 ? (fEdgeTopYZ - vertex.Y()) / dir.Y()
                    : dir.Y() < 0 ? (fEdgeBottomYZ - vertex.Y()) / dir.Y() : 999999;
  if (best > ty) {
    best = ty;
    wall = dir.Y() > 0 ? 4 : 3;
  }
  const double tx = dir.X() > 0 ? (fEdgeXPlusXZ - vertex.X()) / dir.X()
                    : dir.X() < 0 ? (fEdgeXMinusXZ - vertex.X()) / dir.X() : 999999;
  if (best > tx) {
    best = tx;
    wall = dir.X() > 0 ? 2 : 1;
  }
  return wall;
}

bool LiveGeometry::ProjectedDistance(TVector3 vertex, TVector3 dir, double& distToEdge, double& distToNextBad,
                                     double& distDead)
{
  if (!fSetup) SetupLiveGeo();
  distDead = 0;
  fWall = 0;
  if (!insideDetector(vertex)) {
    distToEdge = distToNextBad = -5;
    distDead = 0;
    return false;
  }
  const double front = std::min(fEdgeFrontXZ, fEdgeFrontYZ), back = std::max(fEdgeBackXZ, fEdgeBackYZ);
  float edgeDist = 999999, badDist = 99999;
  double t;
  if (dir.Z() > 0) t = (back - vertex.Z()) / dir.Z();
  else if (dir.Z() < 0) t = (front - vertex.Z()) / dir.Z();
  else {
    distToEdge = distToNextBad = distDead = -9999;
    return false;
  }
  if (t < edgeDist) edgeDist = t;
  t = dir.Y() > 0 ? (fEdgeTopYZ - vertex.Y()) / dir.Y() : dir.Y() < 0 ? (fEdgeBottomYZ - vertex.Y()) / dir.Y() : 999999;
  if (t < edgeDist) edgeDist = t;
  t = dir.X() > 0 ? (fEdgeXPlusXZ - vertex.X()) / dir.X() : dir.X() < 0 ? (fEdgeXMinusXZ - vertex.X()) / dir.X() : 999999;
  if (t < edgeDist) edgeDist = t;

  const double xyz[3] = {vertex.X(), vertex.Y(), vertex.Z()}, dxyz[3] = {dir.X(), dir.Y(), dir.Z()};
  double q[3];
  const auto take = [&](bool edge) {
    const double tf = (q[2] - vertex.Z()) / dir.Z();
    float& best = edge ? edgeDist : badDist;
    if (0 < tf && tf < best) best = tf;
  };
  for (const BadBox& b : fBadBoxXZ) {
    for (const float zf : {b.Z1, b.Z2}) {
      ProjectToBoxEdgeFromOutside(xyz, dxyz, 2, zf, q);
      if (b.XY1 < q[0] && q[0] < b.XY2 && fEdgeBottomYZ < q[1] && q[1] < fEdgeTopYZ) take(b.edge);
    }
    for (const float xf : {b.XY1, b.XY2}) {
      ProjectToBoxEdgeFromOutside(xyz, dxyz, 0, xf, q);
      if (b.Z1 < q[2] && q[2] < b.Z2 && fEdgeBottomYZ < q[1] && q[1] < fEdgeTopYZ) take(b.edge);
    }
  }
  for (const BadBox& b : fBadBoxYZ) {
    if (!b.edge) continue;
    for (const float zf : {b.Z1, b.Z2}) {
      ProjectToBoxEdgeFromOutside(xyz, dxyz, 2, zf, q);
      if (fEdgeXMinusXZ < q[0] && q[0] < fEdgeXPlusXZ && b.XY1 < q[1] && q[1] < b.XY2) take(true);
    }
    for (const float yf : {b.XY1, b.XY2}) {
      ProjectToBoxEdgeFromOutside(xyz, dxyz, 1, yf, q);
      if (b.Z1 < q[2] && q[2] < b.Z2 && fEdgeXMinusXZ < q[0] && q[0] < fEdgeXPlusXZ) take(true);
    }
  }
  distToEdge = edgeDist;
  int info;
  const bool live = classify(vertex, info);
  if (!live) {
    distToNextBad = 0;
    badDist = 0;
  } else {
    distToNextBad = std::min(badDist, edgeDist);
  }
  if (distToNextBad >= distToEdge) {
    distDead = 0;
    return true;
  }
  const bool ok = walk(vertex, dir, badDist, distToEdge, distToNextBad, distDead);
  if (!ok) distToNextBad = -5;
  return ok;
}

bool LiveGeometry::walk(const TVector3& vertex, const TVector3& dir, float badDist, double& distToEdge,
                        double distToNextBad, double& distDead) const
{
  int code;
  bool liveYet = classify(vertex, code);
  TVector3 pos = vertex + static_cast<double>(badDist) * dir;
  const TVector3 step = kWalkStep * dir;
  const int sign[3] = {signOf(step.X()), signOf(step.Y()), signOf(step.Z())};
  // Thresholds of every comparison the live test makes, per axis.
  AxisSweep axis[3];
  axis[0].th = {fEdgeXMinusXZ, fEdgeXPlusXZ};
  axis[1].th = {fEdgeBottomYZ, fEdgeTopYZ};
  axis[2].th = {std::min(fEdgeFrontXZ, fEdgeFrontYZ), std::max(fEdgeBackXZ, fEdgeBackYZ)};
  for (const BadBox& b : fBadBoxXZ) axis[0].th.insert(axis[0].th.end(), {b.XY1, b.XY2});
  for (const BadBox& b : fBadBoxYZ) axis[1].th.insert(axis[1].th.end(), {b.XY1, b.XY2});
  for (const auto* list : {&fBadBoxXZ, &fBadBoxYZ})
    for (const BadBox& b : *list) axis[2].th.insert(axis[2].th.end(), {b.Z1, b.Z2});
  // A NaN coordinate compares false with everything, which the counts cannot express: test
  // every step then.
  const bool everyStep = std::isnan(pos.X() + step.X()) || std::isnan(pos.Y() + step.Y()) ||
                         std::isnan(pos.Z() + step.Z());
  axis[0].start(pos.X());
  axis[1].start(pos.Y());
  axis[2].start(pos.Z());
  bool known = false, live = false;
  double dead = distDead;  // summed in a local, not through the reference at every step
  const auto finish = [&](bool result) {
    distDead = dead;
    return result;
  };
  for (int i = 0; i < kWalkSteps; ++i) {
    pos += step;
    bool changed = everyStep || !known;
    changed = axis[0].advance(pos.X(), sign[0]) || changed;
    changed = axis[1].advance(pos.Y(), sign[1]) || changed;
    changed = axis[2].advance(pos.Z(), sign[2]) || changed;
    if (changed) {
      live = classify(pos, code);
      known = true;
    }
    if (!everyStep && known && axis[0].done(sign[0]) && axis[1].done(sign[1]) && axis[2].done(sign[2])) {
      // The answer is fixed for the remaining steps: finish them without moving.
      if (live) break;
      const bool ends = liveYet && (code == 0 || code == 2 || code == 4 || code == 5);
      if (ends) {
        if (distToNextBad == 0) distToEdge = static_cast<double>(badDist) + i * kWalkStep;
        return finish(true);
      }
      const double add = liveYet ? (code == 3 ? kWalkStep : code == 1 ? kWalkStep / 2 : 0)
                                 : (code >= 3 ? kWalkStep : kWalkStep / 2);
      for (; i < kWalkSteps; ++i) dead += add;
      break;
    }
    if (live) {
      liveYet = true;
    } else if (liveYet) {
      if (code == 0 || code == 2 || code == 4 || code == 5) {
        if (distToNextBad == 0) distToEdge = static_cast<double>(badDist) + i * kWalkStep;
        return finish(true);
      }
      if (code == 3) dead += kWalkStep;
      else if (code == 1) dead += kWalkStep / 2;
    } else {
      dead += (code >= 3) ? kWalkStep : kWalkStep / 2;
    }
  }
  distToEdge = -5;
  return finish(false);
}

double LiveGeometry::ProjectedDistanceToEdge(TVector3 vertex, TVector3 dir)
{
  double edge, bad, dead;
  return ProjectedDistance(vertex, dir, edge, bad, dead) ? edge : -5;
}

double LiveGeometry::ProjectedLiveDistanceToEdge(TVector3 vertex, TVector3 dir)
{
  double edge, bad, dead;
  return ProjectedDistance(vertex, dir, edge, bad, dead) ? edge - dead : -5;
}

double LiveGeometry::ProjectedDistanceToNextBadRegion(TVector3 vertex, TVector3 dir)
{
  if (!IsPointLive(vertex)) return 0;
  double edge, bad, dead;
  return ProjectedDistance(vertex, dir, edge, bad, dead) ? bad : -5;
}

int LiveGeometry::cellsOnLine(const TVector3& a, const TVector3& b) const
{
  std::vector<OfflineChan> xcells, ycells;
  art::ServiceHandle<geo::Geometry>()->CountCellsOnLineFast(a, b, xcells, ycells);
  return static_cast<int>(xcells.size() + ycells.size());
}

int LiveGeometry::ProjectedCellsToEdge(TVector3 vertex, TVector3 dir)
{
  double edge, bad, dead;
  if (!ProjectedDistance(vertex, dir, edge, bad, dead)) return -5;
  return cellsOnLine(vertex, vertex + edge * dir);
}

int LiveGeometry::ProjectedCellsToNextBadRegion(TVector3 vertex, TVector3 dir)
{
  if (!IsPointLive(vertex)) return 0;
  double edge, bad, dead;
  if (!ProjectedDistance(vertex, dir, edge, bad, dead)) return -5;
  return cellsOnLine(vertex, vertex + bad * dir);
}

int LiveGeometry::ProjectedLiveCellsToEdge(TVector3 vertex, TVector3 dir)
{
  double edge, bad, dead;
  if (!ProjectedDistance(vertex, dir, edge, bad, dead)) return -5;
  const int n = cellsOnLine(vertex, vertex + edge * dir);
  return static_cast<int>(n * (1 - dead / edge) + 1);
}

double LiveGeometry::nearestBoxAhead(const std::vector<BadBox>& boxes, bool alongZ, double at, double across,
                                     bool up, double limit)
{
  double d = limit;
  for (const BadBox& b : boxes) {
    const float lo = alongZ ? b.Z1 : b.XY1, hi = alongZ ? b.Z2 : b.XY2;
    const float acrossLo = alongZ ? b.XY1 : b.Z1, acrossHi = alongZ ? b.XY2 : b.Z2;
    if (!(acrossLo <= across && across <= acrossHi)) continue;
    if (up && at <= lo) d = std::min<double>(d, lo - at);
    else if (!up && at >= hi) d = std::min<double>(d, at - hi);
  }
  return d;
}

double LiveGeometry::DistToFront(TVector3 v)
{
  if (!IsPointLive(v)) return 0;
  const double edge = v.Z() - std::min(fEdgeFrontXZ, fEdgeFrontYZ);
  const double d = nearestBoxAhead(fBadBoxXZ, kAlongZ, v.Z(), v.X(), kDown, edge);
  return nearestBoxAhead(fBadBoxYZ, kAlongZ, v.Z(), v.Y(), kDown, d);
}

double LiveGeometry::DistToBack(TVector3 v)
{
  if (!IsPointLive(v)) return 0;
  const double edge = std::max(fEdgeBackXZ, fEdgeBackYZ) - v.Z();
  const double d = nearestBoxAhead(fBadBoxXZ, kAlongZ, v.Z(), v.X(), kUp, edge);
  return nearestBoxAhead(fBadBoxYZ, kAlongZ, v.Z(), v.Y(), kUp, d);
}

double LiveGeometry::DistToTop(TVector3 v)
{
  if (!IsPointLive(v)) return 0;
  return nearestBoxAhead(fBadBoxYZ, kAlongXY, v.Y(), v.Z(), kUp, fEdgeTopYZ - v.Y());
}

double LiveGeometry::DistToBottom(TVector3 v)
{
  if (!IsPointLive(v)) return 0;
  return nearestBoxAhead(fBadBoxYZ, kAlongXY, v.Y(), v.Z(), kDown, v.Y() - fEdgeBottomYZ);
}

double LiveGeometry::DistToEdgeXPlus(TVector3 v)
{
  if (!IsPointLive(v)) return 0;
  return nearestBoxAhead(fBadBoxXZ, kAlongXY, v.X(), v.Z(), kUp, fEdgeXPlusXZ - v.X());
}

double LiveGeometry::DistToEdgeXMinus(TVector3 v)
{
  if (!IsPointLive(v)) return 0;
  return nearestBoxAhead(fBadBoxXZ, kAlongXY, v.X(), v.Z(), kDown, v.X() - fEdgeXMinusXZ);
}

double LiveGeometry::DistToEdgeZ(TVector3 v) { return std::min(DistToFront(v), DistToBack(v)); }
double LiveGeometry::DistToEdgeY(TVector3 v) { return std::min(DistToBottom(v), DistToTop(v)); }
double LiveGeometry::DistToEdgeX(TVector3 v) { return std::min(DistToEdgeXMinus(v), DistToEdgeXPlus(v)); }
double LiveGeometry::DistToEdgeXY(TVector3 v) { return std::min(DistToEdgeY(v), DistToEdgeX(v)); }

int LiveGeometry::CellsToEdgeXPlus(TVector3 v)
{
  return slices(fNumCells + 1, DistToEdgeXPlus(v), fEdgeXPlusXZ - fEdgeXMinusXZ);
}

int LiveGeometry::CellsToEdgeXMinus(TVector3 v)
{
  return slices(fNumCells + 1, DistToEdgeXMinus(v), fEdgeXPlusXZ - fEdgeXMinusXZ);
}

int LiveGeometry::CellsToTop(TVector3 v) { return slices(fNumCells + 1, DistToTop(v), fEdgeTopYZ - fEdgeBottomYZ); }

int LiveGeometry::CellsToBottom(TVector3 v)
{
  return slices(fNumCells + 1, DistToBottom(v), fEdgeTopYZ - fEdgeBottomYZ);
}

int LiveGeometry::PlanesToFront(TVector3 v)
{
  return slices(64 * fNumDiblocks, DistToFront(v), fEdgeBackXZ - fEdgeFrontXZ);
}

int LiveGeometry::PlanesToBack(TVector3 v)
{
  return slices(64 * fNumDiblocks, DistToBack(v), fEdgeBackXZ - fEdgeFrontXZ);
}

int LiveGeometry::CellsToEdgeX(TVector3 v) { return std::min(CellsToEdgeXPlus(v), CellsToEdgeXMinus(v)); }
int LiveGeometry::CellsToEdgeY(TVector3 v) { return std::min(CellsToBottom(v), CellsToTop(v)); }
int LiveGeometry::CellsToEdgeXY(TVector3 v) { return std::min(CellsToEdgeX(v), CellsToEdgeY(v)); }
int LiveGeometry::PlanesToEdge(TVector3 v) { return std::min(PlanesToBack(v), PlanesToFront(v)); }

double LiveGeometry::LiveDetectorVolume()
{
  if (!fSetup) SetupLiveGeo();
  art::ServiceHandle<onyx::dbi::RunHistoryService> rh;
  return fMassKtons * rh->NActiveChannels() / fNumChannels;
}

// ---- muon catcher ----

bool LiveGeometry::requireNearDetector() const
{
  if (art::ServiceHandle<geo::Geometry>()->DetId() == onyxdaq::cnv::kNEARDET) return true;
  std::cout << "You are trying to use a near detector only function, but this isn't a near detector file!"
            << std::endl;
  return false;
}

bool LiveGeometry::InMuonCatcher(TVector3 v)
{
  if (!requireNearDetector()) return false;
  return -fMCEdge < v.X() && v.X() < fMCEdge && -fMCEdge < v.Y() && v.Y() < fMCTop && fMCFront < v.Z() &&
         v.Z() < fMCBack;
}

double LiveGeometry::XPositionAtTransition(TVector3 v, TVector3 dir)
{
  if (!requireNearDetector()) return 0;
  return v.X() + (fMCFront - v.Z()) * dir.X() / dir.Z();
}

double LiveGeometry::YPositionAtTransition(TVector3 v, TVector3 dir)
{
  if (!requireNearDetector()) return 0;
  return v.Y() + (fMCFront - v.Z()) * dir.Y() / dir.Z();
}

int LiveGeometry::DoWeEnterMC(TVector3 v, TVector3 dir)
{
  if (!requireNearDetector()) return 0;
  if (dir.Z() <= 0) return 0;
  const double xyz[3] = {v.X(), v.Y(), v.Z()}, dxyz[3] = {dir.X(), dir.Y(), dir.Z()};
  if (!IntersectsBox(xyz, dxyz, -fMCEdge, fMCEdge, -fMCEdge, fMCTop, fMCFront, fMCBack)) return 0;
  return YPositionAtTransition(v, dir) > fMCTop ? 2 : 1;
}

double LiveGeometry::ProjectedDistanceInMC(TVector3 v, TVector3 dir)
{
  if (!requireNearDetector()) return 0;
  if (InMuonCatcher(v)) {
    double best;
    if (dir.Z() > 0) best = (fMCBack - v.Z()) / dir.Z();
    else if (dir.Z() < 0) best = (fMCFront - v.Z()) / dir.Z();
    else return 0;
    const double ty = dir.Y() > 0 ? (fMCTop - v.Y()) / dir.Y() : dir.Y() < 0 ? (-fMCEdge - v.Y()) / dir.Y() : 999999;
    const double tx = dir.X() > 0 ? (fMCEdge - v.X()) / dir.X() : dir.X() < 0 ? (-fMCEdge - v.X()) / dir.X() : 999999;
    return std::min({best, ty, tx});
  }
  if (v.Z() > fMCFront || dir.Z() < 0) return 0;
  const double x = XPositionAtTransition(v, dir), y = YPositionAtTransition(v, dir);
  if (!(std::fabs(x) < fMCEdge && -fMCEdge < y && y < fMCTop)) return 0;
  const TVector3 q(x, y, fMCFront + 0.01);
  if (!InMuonCatcher(q)) {
    std::cout << "Something weird with muon catcher distance projection in LiveGeometry... email this situation to "
              << kLiveGeometryContact << std::endl;
    return 0;
  }
  return ProjectedDistanceInMC(q, dir);
}

int LiveGeometry::ProjectedCellsInMC(TVector3 v, TVector3 dir)
{
  if (!requireNearDetector()) return 0;
  if (InMuonCatcher(v)) {
    const double d = ProjectedDistanceInMC(v, dir);
    return cellsOnLine(v, v + d * dir);
  }
  if (v.Z() > fMCFront || dir.Z() < 0) return 0;
  const double x = XPositionAtTransition(v, dir), y = YPositionAtTransition(v, dir);
  if (!(std::fabs(x) < fMCEdge && -fMCEdge < y && y < fMCTop)) return 0;
  const TVector3 q(x, y, fMCFront + 0.01);
  if (!InMuonCatcher(q)) {
    std::cout << "Something weird with muon catcher distance projection in LiveGeometry... email this situation to "
              << kLiveGeometryContact << std::endl;
    return 0;
  }
  return ProjectedCellsInMC(q, dir);
}

double LiveGeometry::DistanceToEdgeInMC(TVector3 v, int& wall)
{
  if (!requireNearDetector()) return 0;
  wall = 0;
  if (!InMuonCatcher(v)) return 0;
  double d = 9999;
  const double candidates[5] = {v.X() + fMCEdge, fMCEdge - v.X(), v.Y() + fMCEdge, fMCTop - v.Y(), fMCBack - v.Z()};
  const int codes[5] = {1, 2, 3, 4, 6};
  for (int i = 0; i < 5; ++i)
    if (candidates[i] < d) {
      d = candidates[i];
      wall = codes[i];
    }
  return d;
}

int LiveGeometry::CellsToEdgeInMC(TVector3 v, int& wall)
{
  if (!requireNearDetector()) return 0;
  const double d = DistanceToEdgeInMC(v, wall);
  if (wall == 0) return 0;
  TVector3 other = v;
  switch (wall) {
  case 1: other.SetX(v.X() + d); break;
  case 2: other.SetX(v.X() - d); break;
  case 3: other.SetY(v.Y() + d); break;
  case 4: other.SetY(v.Y() - d); break;
  default: other.SetZ(v.Z() + d); break;
  }
  return cellsOnLine(v, other);
}

}  // namespace geo
