#include "TrackFit/func/TrackMergeAlg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "TrackFit/LocatedChan.h"
#include "cetlib_except/exception.h"

namespace trk {

namespace {

void Require(bool ok, const char* condition)
{
  if (!ok) throw cet::exception("KalmanTrackMerge") << "Assertion failed: " << condition << "\n";
}

double MeasuredOf(const TVector3& p, geo::View_t view) { return view == geo::kY ? p.Y() : p.X(); }

}  // namespace

double PositionTable::Lookup(double z) const
{
  if (pos.empty()) return 0;
  if (z < zrange.front()[0]) return pos.front();
  if (z > zrange.back()[1]) return pos.back();
  for (std::size_t i = 0; i < pos.size(); ++i)
    if (zrange[i][0] <= z && z <= zrange[i][1]) return pos[i];
  return pos.front();
}

PositionTable BuildPositionTable(const geo::GeometryBase& geom, const art::PtrVector<rb::CellHit>& hits,
                                 geo::View_t view, double sliceMean)
{
  std::vector<LocatedChan> chans;
  double zmin = 100000, zmax = 0;
  for (const auto& hit : hits) {
    const geo::PlaneGeo* plane = geom.Plane(hit->Plane());
    if (plane->View() != view) continue;
    const geo::CellGeo* cell = plane->Cell(hit->Cell());
    if (!cell)
      throw cet::exception("KalmanTrackMerge") << "hit on plane " << hit->Plane() << " names cell " << hit->Cell()
                                               << ", which the plane does not have\n";
    double c[3];
    cell->GetCenter(c, 0);
    LocatedChan lc(hit->Plane(), hit->Cell());
    lc.SetHit(hit);
    lc.SetCenter(c[0], c[1], c[2]);
    lc.SetHalfWidths(view == geo::kX ? cell->HalfW() : cell->HalfL(), view == geo::kY ? cell->HalfW() : cell->HalfL(),
                     cell->HalfD());
    chans.push_back(lc);
    zmin = std::min(zmin, c[2]);
    zmax = std::max(zmax, c[2]);
  }
  std::vector<double> breaks{zmin};
  const int nbreak = static_cast<int>(std::floor((zmax - zmin) / 100));
  if (nbreak >= 1) {
    const double dz = (zmax - zmin) / nbreak;
    for (int k = 1; k <= nbreak; ++k) breaks.push_back(zmin + k * dz);
  }
  breaks.push_back(zmax);

  PositionTable table;
  for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
    const double lo = breaks[b], hi = breaks[b + 1];
    double sum = 0;
    int n = 0;
    for (const LocatedChan& lc : chans) {
      const double z = lc.fcenter.Z();
      if (lo <= z && z <= hi) sum += MeasuredOf(lc.fcenter, view), ++n;
    }
    table.zrange.push_back({lo, hi});
    table.pos.push_back(n > 0 ? sum / n : sliceMean);
  }
  return table;
}

rb::Track TrackMergeAlg::JoinTracks(rb::Track trka, rb::Track trkb) const
{
  Require(trka.View() == trkb.View(), "trka.View() == trkb.View()");
  Require(trka.View() != geo::kXorY, "trka.View() != geo::kXorY");
  Require(trka.NTrajectoryPoints() >= 2, "trka.NTrajectoryPoints() >= 2");
  Require(trkb.NTrajectoryPoints() >= 2, "trkb.NTrajectoryPoints() >= 2");
  const geo::View_t view = trka.View();

  // A hit that both pieces hold is listed once: twice would double its energy downstream.
  rb::Cluster joint(view, trka.ID());
  std::unordered_set<const rb::CellHit*> seen;
  for (const rb::Track* t : {&trka, &trkb})
    for (const auto& hit : t->AllCells())
      if (seen.insert(hit.get()).second) joint.Add(hit);

  const TVector3 start1 = trka.Start(), stop1 = trka.Stop(), start2 = trkb.Start(), stop2 = trkb.Stop();
  const double stst = (start1 - start2).Mag(), stsp = (start1 - stop2).Mag();
  const double spst = (stop1 - start2).Mag(), spsp = (stop1 - stop2).Mag();

  const auto planeOf = [&](const TVector3& p, const rb::Track& t) {
    return fKGeo->MatchTrajectoryToPlaneInView(p, view, static_cast<int>(t.MinPlane(geo::kXorY)),
                                               static_cast<int>(t.MaxPlane(geo::kXorY)));
  };
  const int zplanes[4] = {planeOf(start1, trka), planeOf(stop1, trka), planeOf(start2, trkb), planeOf(stop2, trkb)};
  double pe[4] = {0, 0, 0, 0};
  for (const auto& hit : trka.AllCells()) {
    if (hit->Plane() == zplanes[0]) pe[0] += hit->PE();
    if (hit->Plane() == zplanes[1]) pe[1] += hit->PE();
  }
  for (const auto& hit : trkb.AllCells()) {
    if (hit->Plane() == zplanes[2]) pe[2] += hit->PE();
    if (hit->Plane() == zplanes[3]) pe[3] += hit->PE();
  }

  // Which ends meet: strict comparisons, so ties (and NaN) fall to stop-stop.
  bool aMeetsAtStart, bMeetsAtStart;
  if (stst < stsp && stst < spst && stst < spsp)
    aMeetsAtStart = true, bMeetsAtStart = true;
  else if (stsp < stst && stsp < spst && stsp < spsp)
    aMeetsAtStart = true, bMeetsAtStart = false;
  else if (spst < stst && spst < stsp && spst < spsp)
    aMeetsAtStart = false, bMeetsAtStart = true;
  else
    aMeetsAtStart = false, bMeetsAtStart = false;
  const int endA = aMeetsAtStart ? 0 : 1, endB = bMeetsAtStart ? 2 : 3;
  const bool sameplane = zplanes[endA] == zplanes[endB];

  std::vector<TVector3> traja = trka.Trajectory(), trajb = trkb.Trajectory();
  const TVector3 meetA = aMeetsAtStart ? traja.front() : traja.back();
  const TVector3 meetB = bMeetsAtStart ? trajb.front() : trajb.back();
  const TVector3 farA = aMeetsAtStart ? traja.back() : traja.front();
  const TVector3 farB = bMeetsAtStart ? trajb.back() : trajb.front();

  // The joined trajectory ends at the far end of greater z (trkb's on a tie).
  const bool bFirst = farA.Z() > farB.Z();
  std::vector<TVector3>& first = bFirst ? trajb : traja;
  std::vector<TVector3>& second = bFirst ? traja : trajb;
  const bool firstMeetsAtStart = bFirst ? bMeetsAtStart : aMeetsAtStart;
  const bool secondMeetsAtStart = bFirst ? aMeetsAtStart : bMeetsAtStart;
  // The first piece must run into the meeting place, the second out of it.
  if (firstMeetsAtStart) std::reverse(first.begin(), first.end());
  if (!secondMeetsAtStart) std::reverse(second.begin(), second.end());

  std::vector<TVector3> trajpts(first.begin(), first.end() - 1);
  if (!sameplane) {
    trajpts.push_back(first.back());
    trajpts.push_back(second.front());
  }
  else {
    const double pa = pe[endA], pb = pe[endB];
    const TVector3 mean = (pa + pb) != 0 ? (pa * meetA + pb * meetB) * (1 / (pa + pb)) : meetA;
    const bool finite = !std::isnan(mean.X()) && !std::isnan(mean.Y()) && !std::isnan(mean.Z());
    trajpts.push_back(finite ? mean : meetA);
  }
  trajpts.insert(trajpts.end(), second.begin() + 1, second.end());

  // Two one-point tracks cannot reach here (at least two points each), so trajpts has two or more.
  const TVector3 dir = trajpts[1] - trajpts[0];
  rb::Track joined(joint, MeasuredOf(trajpts[0], view), trajpts[0].Z(), MeasuredOf(dir, view), dir.Z(), trka.ID());
  for (std::size_t i = 1; i < trajpts.size(); ++i)
    joined.AppendTrajectoryPoint(MeasuredOf(trajpts[i], view), trajpts[i].Z());
  return joined;
}

}  // namespace trk

namespace trk {

void TrackMergeAlg::CellBox(int plane, int cell, geo::View_t view, double& z, double& v, double& dz, double& dv) const
{
  const geo::CellGeo* c = fgeom->Plane(static_cast<unsigned>(plane))->Cell(cell);
  if (!c)
    throw cet::exception("KalmanTrackMerge") << "plane " << plane << " has no cell " << cell << "\n";
  double xyz[3];
  c->GetCenter(xyz, 0);
  z = xyz[2];
  v = view == geo::kY ? xyz[1] : xyz[0];
  dz = c->HalfD();
  dv = c->HalfW();
}

double TrackMergeAlg::MeanZByPE(const rb::Track& t) const
{
  double sum = 0, weight = 0;
  for (unsigned i = 0; i < t.NCell(); ++i) {
    const auto hit = t.Cell(i);
    const geo::CellGeo* c = fgeom->Plane(hit->Plane())->Cell(hit->Cell());
    if (!c) continue;
    double xyz[3];
    c->GetCenter(xyz, 0);
    const double w = t.Weight(i) * hit->PE();
    sum += w * xyz[2];
    weight += w;
  }
  return weight != 0 ? sum / weight : 0;
}

bool TrackMergeAlg::CanJoinTracks(rb::Track trka, rb::Track trkb) const
{
  const std::size_t n1 = trka.NTrajectoryPoints(), n2 = trkb.NTrajectoryPoints();
  if (n1 < 2 || n2 < 2) return false;
  const geo::View_t view = trka.View() == geo::kY ? geo::kY : geo::kX;

  const TVector3 start1 = trka.Start(), stop1 = trka.Stop(), start2 = trkb.Start(), stop2 = trkb.Stop();
  const double stst = (start1 - start2).Mag(), stsp = (start1 - stop2).Mag();
  const double spst = (stop1 - start2).Mag(), spsp = (stop1 - stop2).Mag();
  const auto pt = [](const rb::Track& t, std::size_t i) { return t.TrajectoryPoint(static_cast<unsigned>(i)); };
  TVector3 joint1, end1, joint2, end2;
  if (stst < stsp && stst < spst && stst < spsp)
    joint1 = start1, end1 = pt(trka, 1), joint2 = start2, end2 = pt(trkb, 1);
  else if (stsp < stst && stsp < spst && stsp < spsp)
    joint1 = start1, end1 = pt(trka, 1), joint2 = stop2, end2 = pt(trkb, n2 - 2);
  else if (spst < stst && spst < stsp && spst < spsp)
    joint1 = stop1, end1 = pt(trka, n1 - 2), joint2 = start2, end2 = pt(trkb, 1);
  else
    joint1 = stop1, end1 = pt(trka, n1 - 2), joint2 = stop2, end2 = pt(trkb, n2 - 2);
  const double jointv1 = MeasuredOf(joint1, view), jointv2 = MeasuredOf(joint2, view);
  const double endv1 = MeasuredOf(end1, view), endv2 = MeasuredOf(end2, view);

  const int plane1 = static_cast<int>(joint1.Z() == start1.Z() ? trka.MinPlane() : trka.MaxPlane());
  const int plane2 = static_cast<int>(joint2.Z() == start2.Z() ? trkb.MinPlane() : trkb.MaxPlane());

  // The first track must arrive at its joint moving towards the second, which must leave in the
  // same z direction.
  if (plane1 == plane2) {
    if ((joint1.Z() - end1.Z()) * (end2.Z() - joint1.Z()) < 0) return false;
  }
  else {
    if ((joint1.Z() - end1.Z()) * (joint2.Z() - joint1.Z()) < 0) return false;
    if ((joint2.Z() - joint1.Z()) * (end2.Z() - joint2.Z()) < 0) return false;
  }
  // A single-plane track joins only downstream of the other.
  if (trka.MinPlane() == trka.MaxPlane() && MeanZByPE(trkb) > MeanZByPE(trka)) return false;
  if (trkb.MinPlane() == trkb.MaxPlane() && MeanZByPE(trka) > MeanZByPE(trkb)) return false;
  if (joint1.Z() == end1.Z() && end2.Z() > joint1.Z()) return false;
  if (joint2.Z() == end2.Z() && end1.Z() > joint2.Z()) return false;

  int celllow1 = 9999, cellhigh1 = 0, celllow2 = 9999, cellhigh2 = 0;
  for (const auto& hit : trka.AllCells())
    if (hit->Plane() == plane1) celllow1 = std::min<int>(celllow1, hit->Cell()), cellhigh1 = std::max<int>(cellhigh1, hit->Cell());
  for (const auto& hit : trkb.AllCells())
    if (hit->Plane() == plane2) celllow2 = std::min<int>(celllow2, hit->Cell()), cellhigh2 = std::max<int>(cellhigh2, hit->Cell());
  int cellDiff;
  if (jointv1 > jointv2)
    cellDiff = (celllow1 <= cellhigh2 && cellhigh2 <= cellhigh1) ? 0 : celllow1 - cellhigh2;
  else
    cellDiff = (celllow2 <= cellhigh1 && cellhigh1 <= cellhigh2) ? 0 : celllow2 - cellhigh1;
  if (plane1 == plane2 && std::abs(cellDiff) > 1) return false;

  const TVector3 diff1 = joint1 - end1, jointdiff = joint2 - joint1, diff2 = end2 - joint2;
  double cos1 = diff1.Dot(jointdiff) / (diff1.Mag() * jointdiff.Mag());
  double cos2 = diff2.Dot(jointdiff) / (diff2.Mag() * jointdiff.Mag());
  const double slope1 = MeasuredOf(diff1, view) / diff1.Z();
  const double slope2 = MeasuredOf(diff2, view) / diff2.Z();
  const double slopediff = MeasuredOf(jointdiff, view) / jointdiff.Z();
  const double rotAngle1 = std::atan(slope1), rotAngle2 = std::atan(slopediff);
  const double joint2zrot = std::cos(rotAngle1) * (joint2.Z() - joint1.Z()) - std::sin(rotAngle1) * (jointv2 - jointv1);
  if (joint2zrot < 0) cos1 = -cos1;
  const double end2zrot = std::cos(rotAngle2) * (end2.Z() - joint2.Z()) - std::sin(rotAngle2) * (endv2 - jointv2);
  if (end2zrot < 0) cos2 = -cos2;

  double vint = 0, zint = 0;
  geo::LineIntersection(endv1, end1.Z(), jointv1, joint1.Z(), endv2, end2.Z(), jointv2, joint2.Z(), vint, zint);

  const double dx = jointv1 - endv1, dy = joint1.Z() - end1.Z();
  const double dX = jointv2 - endv2, dY = joint2.Z() - end2.Z();
  if (dX * dy - dY * dx == 0 && cellDiff > 1) return false;

  double c1z, c1v, c1dz, c1dv, c2z, c2v, c2dz, c2dv;
  CellBox(plane1, celllow1, view, c1z, c1v, c1dz, c1dv);
  CellBox(plane2, cellhigh2, view, c2z, c2v, c2dz, c2dv);
  double zlow = c1z - c1dz, vlow = c1v - c1dv, zhigh = c2z + c2dz, vhigh = c2v + c2dv;
  if (joint1.Z() > joint2.Z()) zlow = c2z - c2dz, zhigh = c1z + c1dz;

  const bool apart = plane1 != plane2 && std::abs(cellDiff) > 1;
  if (apart && slope1 * slope2 > 0) {
    if (jointv1 > jointv2) {
      double z, v, dz, dv;
      CellBox(plane2, celllow2, view, z, v, dz, dv);
      vlow = v - c2dv;
      CellBox(plane1, cellhigh1, view, z, v, dz, dv);
      vhigh = v + c1dv;
    }
    if (vlow > vint || vint > vhigh || zlow > zint || zint > zhigh) return false;
  }
  else if (apart) {
    const double H = view == geo::kY ? fgeom->DetHalfHeight() : fgeom->DetHalfWidth();
    if (zlow > zint || zint > zhigh || -H > vint || vint > H) return false;
  }
  else if (plane1 == plane2) {
    if (zlow - c1dz > zint || zint > zhigh + c1dz) return false;
  }

  std::vector<geo::OfflineChan> hitsOnline;
  std::vector<double> distance;
  if (plane1 != plane2) {
    fKGeo->CountMissedCellsOnLine(view, jointv1, joint1.Z(), vint, zint, hitsOnline, distance);
    fKGeo->CountMissedCellsOnLine(view, vint, zint, jointv2, joint2.Z(), hitsOnline, distance);
    // The tracks' own cells on the joint planes are not part of the gap.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < hitsOnline.size(); ++i) {
      const int p = hitsOnline[i].Plane(), c = hitsOnline[i].Cell();
      const bool own = (p == plane1 && celllow1 <= c && c <= cellhigh1) || (p == plane2 && celllow2 <= c && c <= cellhigh2);
      if (own) continue;
      hitsOnline[kept] = hitsOnline[i];
      distance[kept++] = distance[i];
    }
    hitsOnline.resize(kept);
    distance.resize(kept);
  }
  else {
    const int from = jointv1 <= jointv2 ? cellhigh1 + 1 : cellhigh2 + 1;
    const int to = jointv1 <= jointv2 ? celllow2 - 1 : celllow1 - 1;
    for (int c = from; c <= to; ++c) {
      double z, v, dz, dv;
      CellBox(plane1, c, view, z, v, dz, dv);
      hitsOnline.emplace_back(static_cast<unsigned short>(plane1), static_cast<unsigned short>(c));
      distance.push_back(2 * dv);
    }
  }

  const double zave = 0.5 * joint1.Z() + 0.5 * joint2.Z();
  const double w = (view == geo::kX ? fYTable : fXTable).Lookup(zave);
  double probMiss = 1;
  for (double d : distance) probMiss *= fKGeo->CalcMissFrac(d, w, view);

  if (probMiss > kMinProb) {
    if (cos1 + cos2 <= 0) return false;
    if (2 * kMinProb / (cos1 + cos2) > probMiss) return false;
    return !(probMiss < kMinScatProb);
  }
  if (std::abs(cellDiff) > 1) return false;
  const double trkcos1 = std::cos(std::atan(slope1)), trkcos2 = std::cos(std::atan(slope2));
  const double cosmax = std::max(trkcos1, trkcos2), cosmin = std::min(trkcos1, trkcos2);
  return !(cosmin < 0.98 || cosmax < 0.995);
}

}  // namespace trk

namespace trk {

TrackMergeAlg::EndPlanes TrackMergeAlg::FindEndPlanes(const rb::Track& t) const
{
  EndPlanes e;
  for (const TVector3& p : t.Trajectory())
    if (std::isnan(p.X()) || std::isnan(p.Y()) || std::isnan(p.Z())) return e;
  if (t.View() != geo::kX && t.View() != geo::kY) return e;
  TVector3 a = t.Start(), b = t.Stop();
  if (b.Z() < a.Z()) std::swap(a, b);
  const int pmin = static_cast<int>(t.MinPlane()), pmax = static_cast<int>(t.MaxPlane());
  e.lo = fKGeo->MatchTrajectoryToPlaneInView(a, t.View(), pmin, pmax);
  e.hi = fKGeo->MatchTrajectoryToPlaneInView(b, t.View(), pmin, pmax);
  e.valid = true;
  return e;
}

double TrackMergeAlg::CalcMatchScore(rb::Track trka, rb::Track trkb) const
{
  return MatchScore(trka, FindEndPlanes(trka), trkb, FindEndPlanes(trkb));
}

double TrackMergeAlg::MatchScore(const rb::Track& trka, const EndPlanes& ea, const rb::Track& trkb,
                                 const EndPlanes& eb) const
{
  const rb::Track* x = trka.View() == geo::kX ? &trka : (trkb.View() == geo::kX ? &trkb : nullptr);
  const rb::Track* y = trka.View() == geo::kY ? &trka : (trkb.View() == geo::kY ? &trkb : nullptr);
  if (!x || !y || x == y) return -1;
  if (!ea.valid || !eb.valid) return -1;  // a NaN point
  const EndPlanes& xe = x == &trka ? ea : eb;
  const EndPlanes& ye = y == &trka ? ea : eb;
  const int ixPlane = xe.lo, fxPlane = xe.hi, iyPlane = ye.lo, fyPlane = ye.hi;

  if (fxPlane < iyPlane || fyPlane < ixPlane) {
    const bool singles = ixPlane == fxPlane && iyPlane == fyPlane;
    return singles && std::abs(iyPlane - ixPlane) == 1 ? 1 : -1;
  }
  if (x->ExtentPlane() > 1 && y->ExtentPlane() > 1) {
    const int minOverlap = std::max(ixPlane, iyPlane), maxOverlap = std::min(fxPlane, fyPlane);
    std::unordered_set<int> planes;
    for (const rb::Track* t : {x, y})
      for (const auto& hit : t->AllCells()) planes.insert(hit->Plane());
    int overlap = 0;
    for (int p = minOverlap; p <= maxOverlap; ++p)
      if (planes.count(p) && planes.count(p - 1) && planes.count(p + 1)) ++overlap;
    const double ends = std::abs(iyPlane - ixPlane) + std::abs(fyPlane - fxPlane);
    // No usable overlap: a score no acceptance window reaches.
    return overlap > 0 ? ends / overlap : std::numeric_limits<double>::infinity();
  }
  if (y->ExtentPlane() == 1) return ixPlane == iyPlane - 1 && fxPlane == iyPlane + 1 ? 1 : -1;
  return iyPlane == ixPlane - 1 && fyPlane == ixPlane + 1 ? 1 : -1;
}

}  // namespace trk

namespace trk {

namespace {

double& Coord(TVector3& p, int axis) { return axis == 0 ? p[0] : p[1]; }

/// v at z on the line through p1 and p2 (axis 0 = x, 1 = y); two points of one z give p1's v.
double LineAt(const TVector3& p1, const TVector3& p2, int axis, double z)
{
  const double v1 = p1[axis], v2 = p2[axis];
  if (p2.Z() == p1.Z()) return v1;
  return v1 + (v2 - v1) * (z - p1.Z()) / (p2.Z() - p1.Z());
}

/// The direction of the two angle formulas; NaN components fall back to first -> second point.
TVector3 DirectionFrom(double tanThetax, double tanThetay, const std::vector<TVector3>& pts)
{
  // A zero tangent makes the formula 1/0 * 0: no direction, as NaN would say.
  if ((tanThetax == 0 || tanThetay == 0) && pts.size() > 1) return pts[1] - pts[0];
  const double n = std::sqrt(1 / (tanThetay * tanThetay) + (1 + 1 / (tanThetax * tanThetax)));
  const double cx = 1 / (n * tanThetax), cy = 1 / (n * tanThetay);
  TVector3 dir(cx, cy, std::sqrt(1 - cx * cx - cy * cy));
  if ((std::isnan(dir.X()) || std::isnan(dir.Y()) || std::isnan(dir.Z())) && pts.size() > 1) dir = pts[1] - pts[0];
  return dir;
}

/// tan(acos(c)) without dividing by zero: c = 1 gives 0, c = 0 gives infinity.
double TanOfAcos(double c)
{
  const double s = std::sqrt(std::max(0.0, 1 - c * c));
  if (std::isnan(c) || c < -1 || c > 1) return std::nan("");
  if (c == 0) return std::numeric_limits<double>::infinity();
  return s / c;
}

}  // namespace

void TrackMergeAlg::ShiftInterpolationPoints(TVector3 endtraj, TVector3 nexttraj, unsigned int plane, rb::Track track,
                                             TVector3& lowztraj, TVector3& highztraj) const
{
  unsigned mincell = 10000, maxcell = 0;
  for (const auto& hit : track.AllCells()) {
    if (hit->Plane() != plane) continue;
    if (hit->Cell() > maxcell) maxcell = hit->Cell();
    if (hit->Cell() < mincell) mincell = hit->Cell();
  }
  const geo::PlaneGeo* p = fgeom->Plane(plane);
  const geo::CellGeo* low = p->Cell(static_cast<int>(mincell));
  const geo::CellGeo* high = p->Cell(static_cast<int>(maxcell));
  if (!low || !high) throw cet::exception("KalmanTrackMerge") << "plane " << plane << " holds no hit of the track\n";
  double xyzLow[3], xyzHigh[3];
  low->GetCenter(xyzLow, 0);
  high->GetCenter(xyzHigh, 0);
  const double deltaz = low->HalfD(), zmid = 0.5 * xyzLow[2] + 0.5 * xyzHigh[2];
  lowztraj.SetZ(zmid - deltaz);
  highztraj.SetZ(zmid + deltaz);
  if (track.View() != geo::kX && track.View() != geo::kY) return;
  const int a = track.View() == geo::kX ? 0 : 1;
  const bool atStart = (endtraj - track.Stop()).Mag() >= (endtraj - track.Start()).Mag();
  const bool rising = nexttraj[a] >= endtraj[a];
  const bool lowGetsLow = atStart ? rising : !rising;
  Coord(lowztraj, a) = lowGetsLow ? xyzLow[a] : xyzHigh[a];
  Coord(highztraj, a) = lowGetsLow ? xyzHigh[a] : xyzLow[a];
}

rb::Track TrackMergeAlg::ViewMergeTracks(rb::Track xTrack, rb::Track yTrack) const
{
  rb::Track newtrack;
  for (const auto& hit : xTrack.AllCells()) newtrack.Add(hit, 1.0);
  for (const auto& hit : yTrack.AllCells()) newtrack.Add(hit, 1.0);
  newtrack.SetID(xTrack.ID());

  if (xTrack.ExtentPlane() > 1 && yTrack.ExtentPlane() > 1) {
    // C1: thin runs of points in one plane to their first and last.
    std::vector<TVector3> kept[2];
    double minz[2] = {99999, 99999}, maxz[2] = {0, 0};
    rb::Track* tracks[2] = {&xTrack, &yTrack};
    for (int v = 0; v < 2; ++v) {
      const rb::Track& t = *tracks[v];
      const int lo = static_cast<int>(t.MinPlane()), hi = static_cast<int>(t.MaxPlane());
      const std::size_t n = t.NTrajectoryPoints();
      std::vector<int> planes(n);
      for (std::size_t i = 0; i < n; ++i) planes[i] = fKGeo->MatchTrajectoryToPlane(t.Trajectory()[i], lo, hi);
      for (std::size_t i = 0; i < n; ++i)
        if (i == 0 || i + 1 == n || planes[i] != planes[i - 1] || planes[i] != planes[i + 1]) {
          kept[v].push_back(t.Trajectory()[i]);
          maxz[v] = std::max(maxz[v], t.Trajectory()[i].Z());
          minz[v] = std::min(minz[v], t.Trajectory()[i].Z());
        }
    }
    // C2: an end pair within one plane's depth is spread onto the plane's faces so that
    // extrapolation from it has a usable slope.
    for (bool lowEnd : {true, false}) {
      const int v = lowEnd ? (minz[0] > minz[1] ? 0 : 1) : (maxz[1] > maxz[0] ? 0 : 1);
      std::vector<TVector3>& pts = kept[v];
      if (pts.size() < 2) continue;
      const unsigned plane = lowEnd ? tracks[v]->MinPlane() : tracks[v]->MaxPlane();
      const bool firstIsEnd = lowEnd ? pts.back().Z() >= pts.front().Z() : pts.front().Z() >= pts.back().Z();
      const std::size_t e = firstIsEnd ? 0 : pts.size() - 1, nx = firstIsEnd ? 1 : pts.size() - 2;
      const double deltaz = fgeom->Plane(plane)->Cell(0)->HalfD();
      if (2 * deltaz < std::fabs(pts[e].Z() - pts[nx].Z())) continue;
      TVector3 low(0, 0, 0), high(0, 0, 0);
      ShiftInterpolationPoints(pts[e], pts[nx], plane, *tracks[v], low, high);
      pts[e] = lowEnd ? low : high;
      pts[nx] = lowEnd ? high : low;
    }
    // C3: the working copies carry only the kept points.
    for (int v = 0; v < 2; ++v) {
      rb::Track& t = *tracks[v];
      t.ClearTrajectoryPoints();
      for (std::size_t i = 0; i < kept[v].size(); ++i) {
        const double m = kept[v][i][v], z = kept[v][i].Z();
        if (i == 0) t.SetStart(m, z);
        else t.AppendTrajectoryPoint(m, z);
      }
    }
    // C4: folds back in z.
    std::vector<std::size_t> folds[2];
    for (int v = 0; v < 2; ++v)
      for (std::size_t i = 1; i + 1 < kept[v].size(); ++i)
        if ((kept[v][i].Z() - kept[v][i - 1].Z()) * (kept[v][i + 1].Z() - kept[v][i].Z()) < 0) folds[v].push_back(i);

    std::vector<TVector3> trjpoints;
    const auto fillOther = [&](int v) {
      // The other view's coordinate of each kept point of view v, from the other working copy.
      for (TVector3& p : kept[v]) {
        double x, y;
        tracks[1 - v]->InterpolateXY(p.Z(), x, y);
        Coord(p, 1 - v) = v == 0 ? y : x;
      }
    };
    if (folds[0].empty() == folds[1].empty()) {
      fillOther(0);
      fillOther(1);
      trjpoints = kept[0];
      trjpoints.insert(trjpoints.end(), kept[1].begin(), kept[1].end());
      std::sort(trjpoints.begin(), trjpoints.end(), sort_traj);
    }
    else {
      // C6: the folding view f is cut into sections; the other view's points are spread over
      // them and take f's coordinate from their section.
      const int f = folds[0].empty() ? 1 : 0, o = 1 - f;
      fillOther(f);
      const std::vector<TVector3>& fp = kept[f];
      std::vector<std::size_t> breaks{0};
      breaks.insert(breaks.end(), folds[f].begin(), folds[f].end());
      breaks.push_back(fp.size() - 1);
      const std::size_t nback = breaks.size();
      std::vector<std::vector<TVector3>> sections(nback);
      for (const TVector3& q : kept[o]) {
        const double zq = q.Z();
        bool placed = false;
        for (std::size_t k = 0; k + 1 < nback; ++k) {
          const double za = fp[breaks[k]].Z(), zb = fp[breaks[k + 1]].Z();
          if ((za < zq && zq < zb) || (zb < zq && zq < za)) sections[k].push_back(q), placed = true;
        }
        if (placed) continue;
        std::size_t best = 0;
        for (std::size_t j = 1; j < nback; ++j)
          if (std::fabs(fp[breaks[j]].Z() - zq) < std::fabs(fp[breaks[best]].Z() - zq)) best = j;
        sections[best].push_back(q);
      }
      for (std::size_t k = 0; k < nback; ++k) {
        const bool closing = k + 1 == nback;
        const std::vector<TVector3> sect = closing ? std::vector<TVector3>{fp[fp.size() - 2], fp.back()}
                                                   : std::vector<TVector3>(fp.begin() + static_cast<long>(breaks[k]),
                                                                           fp.begin() + static_cast<long>(breaks[k + 1]) + 1);
        std::vector<TVector3> others = sections[k];
        for (TVector3& q : others) {
          const double zq = q.Z();
          bool done = false;
          for (std::size_t i = 0; i + 1 < sect.size() && !done; ++i) {
            const double za = sect[i].Z(), zb = sect[i + 1].Z();
            if ((za < zq && zq < zb) || (zb < zq && zq < za)) Coord(q, f) = LineAt(sect[i], sect[i + 1], f, zq), done = true;
          }
          if (done) continue;
          const bool useFirst = std::fabs(sect.back().Z() - zq) > std::fabs(sect.front().Z() - zq);
          Coord(q, f) = useFirst ? LineAt(sect[0], sect[1], f, zq) : LineAt(sect.back(), sect[sect.size() - 2], f, zq);
        }
        std::vector<TVector3> all(closing ? sect.begin() + 1 : sect.begin(), closing ? sect.end() : sect.end() - 1);
        all.insert(all.end(), others.begin(), others.end());
        std::sort(all.begin(), all.end(), sort_traj);
        if (sect.back().Z() - sect.front().Z() < 0) std::reverse(all.begin(), all.end());
        trjpoints.insert(trjpoints.end(), all.begin(), all.end());
      }
    }
    newtrack.SetStart(trjpoints[0]);
    for (std::size_t i = 1; i < trjpoints.size(); ++i) newtrack.AppendTrajectoryPoint(trjpoints[i]);
    newtrack.SetDir(DirectionFrom(TanOfAcos(xTrack.Dir().X()), TanOfAcos(yTrack.Dir().Y()), trjpoints));
    return newtrack;
  }

  // D: at least one track in a single plane; a cell-span line stands for it.
  struct Span {
    double zlow, vlow, zhigh, vhigh, slope;
  };
  const auto span = [this](const rb::Track& t, geo::View_t view) {
    const geo::CellGeo* lowCell = fgeom->Plane(t.MinPlane())->Cell(static_cast<int>(t.MinCell(view)));
    const geo::CellGeo* highCell = fgeom->Plane(t.MaxPlane())->Cell(static_cast<int>(t.MaxCell(view)));
    double lo[3], hi[3];
    lowCell->GetCenter(lo, 0);
    highCell->GetCenter(hi, 0);
    const double d = lowCell->HalfD();
    const int a = view == geo::kX ? 0 : 1;
    Span s{lo[2] - d, lo[a], hi[2] + d, hi[a], 0};
    s.slope = (s.vhigh - s.vlow) / (s.zhigh - s.zlow);
    return s;
  };
  const Span xs = span(xTrack, geo::kX), ys = span(yTrack, geo::kY);
  const bool xSingle = xTrack.ExtentPlane() == 1, ySingle = yTrack.ExtentPlane() == 1;
  std::vector<TVector3> pts;
  double tanThetax, tanThetay;
  if (xSingle && ySingle) {
    TVector3 start, stop;
    if (xs.zlow > ys.zlow) {
      start.SetXYZ(xs.vlow + (ys.zlow - xs.zlow) * xs.slope, ys.vlow, ys.zlow);
      stop.SetXYZ(xs.vhigh, ys.vhigh + (xs.zhigh - ys.zhigh) * ys.slope, xs.zhigh);
    }
    else {
      start.SetXYZ(xs.vlow, ys.vlow + (xs.zlow - ys.zlow) * ys.slope, xs.zlow);
      stop.SetXYZ(xs.vhigh + (ys.zhigh - xs.zhigh) * xs.slope, ys.vhigh, ys.zhigh);
    }
    newtrack.SetStart(start);
    newtrack.AppendTrajectoryPoint(stop);
    newtrack.SetDir(stop - start);
    return newtrack;
  }
  if (xSingle) {
    for (const TVector3& p : yTrack.Trajectory()) pts.emplace_back(xs.vlow + (p.Z() - xs.zlow) * xs.slope, p.Y(), p.Z());
    tanThetax = TanOfAcos(xs.slope / std::sqrt(xs.slope * xs.slope + 1));
    tanThetay = TanOfAcos(yTrack.Dir().Y());
  }
  else {
    for (const TVector3& p : xTrack.Trajectory()) pts.emplace_back(p.X(), ys.vlow + (p.Z() - ys.zlow) * ys.slope, p.Z());
    tanThetay = TanOfAcos(ys.slope / std::sqrt(ys.slope * ys.slope + 1));
    tanThetax = TanOfAcos(xTrack.Dir().X());
  }
  newtrack.SetStart(pts[0]);
  for (std::size_t i = 1; i < pts.size(); ++i) newtrack.AppendTrajectoryPoint(pts[i]);
  newtrack.SetDir(DirectionFrom(tanThetax, tanThetay, pts));
  return newtrack;
}

}  // namespace trk

namespace trk {

namespace {

struct IndexListHash {
  std::size_t operator()(const std::vector<int>& v) const
  {
    std::size_t h = v.size();
    for (int i : v) h = h * 1000003u ^ static_cast<std::size_t>(i);
    return h;
  }
};

bool Share(const std::vector<int>& a, const std::vector<int>& b)
{
  for (int i : a)
    if (std::find(b.begin(), b.end(), i) != b.end()) return true;
  return false;
}

rb::Track PassThrough(const rb::Track& in, geo::View_t view)
{
  const int a = view == geo::kX ? 0 : 1;
  rb::Track out(rb::Cluster(view, 0), in.Start()[a], in.Start().Z(), in.Dir()[a], in.Dir().Z(), 0);
  for (std::size_t i = 1; i < in.NTrajectoryPoints(); ++i)
    out.AppendTrajectoryPoint(in.Trajectory()[i][a], in.Trajectory()[i].Z());
  for (const auto& hit : in.AllCells()) out.Add(hit, 1);
  out.SetID(in.ID());
  return out;
}

}  // namespace

void TrackMergeAlg::MatchTracks(std::vector<rb::Track> xTracks, std::vector<rb::Track> yTracks,
                                std::vector<rb::Track>& matchedtracks, std::vector<rb::Track>& unmatchedtracks) const
{
  // Joining within one view: candidate i < number of inputs is input i; each candidate keeps the
  // input indices it is made of. A pass pairs every older candidate with the previous pass's.
  const auto join = [this](const std::vector<rb::Track>& inputs, std::vector<rb::Track>& cands,
                           std::vector<std::vector<int>>& ids) {
    cands = inputs;
    ids.clear();
    for (std::size_t i = 0; i < inputs.size(); ++i) ids.push_back({static_cast<int>(i)});
    std::unordered_set<std::vector<int>, IndexListHash> made;
    std::size_t ixmaxold = 0, ixmax = cands.size(), ixmin = 0;
    while (ixmaxold != ixmax && cands.size() < kMaxCandidates) {
      ixmaxold = ixmax;
      for (std::size_t ix = 0; ix < ixmaxold; ++ix)
        for (std::size_t jx = ixmin; jx < ixmaxold; ++jx) {
          if (Share(ids[ix], ids[jx])) continue;
          std::vector<int> joint = ids[ix];
          joint.insert(joint.end(), ids[jx].begin(), ids[jx].end());
          std::vector<int> key = joint;
          std::sort(key.begin(), key.end());
          if (made.count(key)) continue;
          if (!CanJoinTracks(cands[ix], cands[jx])) continue;
          rb::Track joined = JoinTracks(cands[ix], cands[jx]);
          cands.push_back(std::move(joined));
          ids.push_back(std::move(joint));
          made.insert(std::move(key));
        }
      ixmax = cands.size();
      ixmin = ixmaxold;
    }
  };
  std::vector<rb::Track> xc, yc;
  std::vector<std::vector<int>> xids, yids;
  join(xTracks, xc, xids);
  join(yTracks, yc, yids);

  // Each candidate's end planes once: the plane matching probes cells, and every x candidate
  // meets every y candidate.
  std::vector<EndPlanes> xEnds, yEnds;
  for (const rb::Track& t : xc) xEnds.push_back(FindEndPlanes(t));
  for (const rb::Track& t : yc) yEnds.push_back(FindEndPlanes(t));
  std::vector<std::vector<double>> score(xc.size(), std::vector<double>(yc.size(), -1));
  for (std::size_t ix = 0; ix < xc.size(); ++ix)
    for (std::size_t iy = 0; iy < yc.size(); ++iy) score[ix][iy] = MatchScore(xc[ix], xEnds[ix], yc[iy], yEnds[iy]);
  std::vector<int> xMatched(xc.size(), 0), yMatched(yc.size(), 0);
  while (true) {
    double best = -1;
    std::size_t xbest = 0, ybest = 0;
    bool found = false;
    for (std::size_t ix = 0; ix < xc.size(); ++ix)
      for (std::size_t iy = 0; iy < yc.size(); ++iy) {
        const double s = score[ix][iy];
        if (s >= 0 && s <= 5 && (best == -1 || s <= best)) best = s, xbest = ix, ybest = iy, found = true;
      }
    if (!found) break;
    matchedtracks.push_back(ViewMergeTracks(xc[xbest], yc[ybest]));
    const std::vector<int> xUsed = xids[xbest], yUsed = yids[ybest];
    for (std::size_t ix = 0; ix < xc.size(); ++ix)
      if (!xMatched[ix] && Share(xids[ix], xUsed)) {
        xMatched[ix] = 1;
        std::fill(score[ix].begin(), score[ix].end(), -1);
      }
    for (std::size_t iy = 0; iy < yc.size(); ++iy)
      if (!yMatched[iy] && Share(yids[iy], yUsed)) {
        yMatched[iy] = 1;
        for (auto& row : score) row[iy] = -1;
      }
  }
  for (std::size_t i = 0; i < xTracks.size(); ++i)
    if (!xMatched[i]) unmatchedtracks.push_back(PassThrough(xTracks[i], geo::kX));
  for (std::size_t i = 0; i < yTracks.size(); ++i)
    if (!yMatched[i]) unmatchedtracks.push_back(PassThrough(yTracks[i], geo::kY));
}

}  // namespace trk
