#include "RecoBase/Track.h"

#include <algorithm>
#include <cmath>

#include "RecoBase/detail/CellCenter.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace rb {

bool comp_z(const TVector3& a, const TVector3& b) { return a.Z() < b.Z(); }
bool compZ(TVector3 v, double z) { return v.Z() < z; }

Track::Track() = default;

Track::Track(const art::PtrVector<rb::CellHit>& cells, TVector3 start, TVector3 dir, int id)
  : Prong(cells, start, dir, id), fTraj{fStart}
{
}

Track::Track(const art::PtrVector<rb::CellHit>& cells, geo::View_t view, double v0, double z0, double dv, double dz,
             int id)
  : Prong(cells, view, v0, z0, dv, dz, id), fTraj{fStart}
{
}

Track::Track(const std::vector<art::Ptr<rb::CellHit>>& cells, geo::View_t view, double v0, double z0, double dv,
             double dz, int id)
  : Prong(cells, view, v0, z0, dv, dz, id), fTraj{fStart}
{
}

Track::Track(const rb::Cluster& clust, TVector3 start, TVector3 dir, int id)
  : Prong(clust, start, dir, id), fTraj{fStart}
{
}

Track::Track(const rb::Cluster& clust, double v0, double z0, double dv, double dz, int id)
  : Prong(clust, v0, z0, dv, dz, id), fTraj{fStart}
{
}

Track::Track(const rb::Prong& prong, int id) : Prong(prong), fTraj{prong.Start()} { SetID(id); }

Track::~Track() = default;

void Track::SetStart(TVector3 start)
{
  Prong::SetStart(start);
  if (fTraj.empty())
    fTraj.push_back(fStart);
  else
    fTraj[0] = fStart;
  TrajectoryChanged();
}

void Track::SetStart(double v0, double z0)
{
  Prong::SetStart(v0, z0);
  if (fTraj.empty())
    fTraj.push_back(fStart);
  else
    fTraj[0] = fStart;
  TrajectoryChanged();
}

void Track::AppendTrajectoryPoint(double pv, double pz)
{
  if (fView == geo::kXorY) throw cet::exception("Track") << "view is geo::kXorY, cannot add a 2D trajectroy point";
  fTraj.push_back(fView == geo::kX ? TVector3(pv, 0, pz) : TVector3(0, pv, pz));
  TrajectoryChanged();
}

void Track::PrependTrajectoryPoint(TVector3 pt)
{
  fTraj.insert(fTraj.begin(), pt);
  fStart = pt;
  TrajectoryChanged();
}

void Track::PrependTrajectoryPoint(double pv, double pz)
{
  if (fView == geo::kXorY) throw cet::exception("Track") << "view is geo::kXorY, cannot add a 2D trajectroy point";
  PrependTrajectoryPoint(fView == geo::kX ? TVector3(pv, 0, pz) : TVector3(0, pv, pz));
}

TVector3 Track::TrajectoryPoint(unsigned int i) const
{
  if (i >= fTraj.size())
    throw cet::exception("Track") << "attempt to get trajectory point " << i << " is out of range: " << fTraj.size();
  return fTraj[i];
}

void Track::RemoveTrajectoryPoint(unsigned int i)
{
  if (i >= fTraj.size())
    throw cet::exception("Track") << "attepmt to remove trajectory point " << i << " while there are only "
                                  << fTraj.size() << " trajectory points";
  fTraj.erase(fTraj.begin() + i);
  TrajectoryChanged();
}

TVector3 Track::Stop() const
{
  if (fTraj.empty()) throw cet::exception("Track") << "attempt to get the stop of a track without trajectory points";
  return fTraj.back();
}

TVector3 Track::StopDir() const
{
  const std::size_t n = fTraj.size();
  if (n < 2) return TVector3(0, 0, 0);
  return (fTraj[n - 1] - fTraj[n - 2]).Unit();
}

double Track::TotalLength() const
{
  double length = 0;
  for (std::size_t i = 1; i < fTraj.size(); ++i) length += (fTraj[i] - fTraj[i - 1]).Mag();
  return length;
}

void Track::InterpolatePts(double z, const TVector3& a, const TVector3& b, double& x, double& y) const
{
  const double dz = b.Z() - a.Z();
  const double t = dz == 0 ? 0.5 : (z - a.Z()) / dz;
  x = b.X() * t + a.X() * (1 - t);
  y = b.Y() * t + a.Y() * (1 - t);
}

signed char Track::ZOrder() const
{
  if (fZOrderPoints == fTraj.size()) return fZOrder;
  bool rises = true, falls = true;
  for (std::size_t i = 1; i < fTraj.size() && (rises || falls); ++i) {
    rises = rises && fTraj[i].Z() >= fTraj[i - 1].Z();
    falls = falls && fTraj[i].Z() <= fTraj[i - 1].Z();
  }
  // All points at one z count as rising, as they do for `reversed` below.
  fZOrder = rises ? 1 : falls ? -1 : 0;
  fZOrderPoints = fTraj.size();
  return fZOrder;
}

void Track::FindNeighbouringPoints(double z, TVector3& pt0, TVector3& pt1) const
{
  const std::size_t n = fTraj.size();
  if (n < 2)
    throw cet::exception("Track") << "attempting to find neighboring points with fewer than 2 trajectory points in track";
  const bool reversed = fTraj.front().Z() > fTraj.back().Z();
  const double firstZ = fTraj.front().Z();
  const double lastZ = fTraj.back().Z();
  if (reversed ? firstZ <= z : firstZ >= z) {
    pt0 = fTraj[0];
    pt1 = fTraj[1];
    return;
  }
  if (reversed ? lastZ >= z : lastZ <= z) {
    pt0 = fTraj[n - 2];
    pt1 = fTraj[n - 1];
    return;
  }
  // In a monotone trajectory with z strictly between its ends, the last segment that brackets z
  // starts at the last point on the near side of z: no later segment reaches back to z.
  const signed char order = ZOrder();
  if ((order == 1 && firstZ < z && z < lastZ) || (order == -1 && firstZ > z && z > lastZ)) {
    const auto nearSide = [z, order](const TVector3& p) { return order == 1 ? p.Z() <= z : p.Z() >= z; };
    const auto beyond = std::partition_point(fTraj.begin(), fTraj.end(), nearSide);
    pt0 = *(beyond - 1);
    pt1 = *beyond;
    return;
  }
  bool found = false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double z0 = fTraj[i].Z();
    const double z1 = fTraj[i + 1].Z();
    if (!((z0 <= z && z <= z1) || (z0 >= z && z >= z1))) continue;
    if (found && std::abs(z - z0) > 0.001 && std::abs(z - z1) > 0.001)
      mf::LogDebug("Track") << "Choice of neighbouring trajectory points is ambiguous";
    pt0 = fTraj[i];
    pt1 = fTraj[i + 1];
    found = true;
  }
  if (!found) throw cet::exception("Track") << "unable to find neighboring point";
}

void Track::InterpolateXY(double z, double& x, double& y) const
{
  TVector3 a, b;
  FindNeighbouringPoints(z, a, b);
  InterpolatePts(z, a, b, x, y);
}

TVector3 Track::InterpolateDir(double z) const
{
  TVector3 a, b;
  FindNeighbouringPoints(z, a, b);
  return (b - a).Unit();
}

double Track::W(const rb::CellHit* chit) const
{
  if (fTraj.empty()) return 0;
  if (fTraj.size() == 1) return Prong::W(chit);
  double xyz[3];
  detail::CellCenter(*art::ServiceHandle<geo::Geometry>(), chit->Plane(), chit->Cell(), xyz);
  double x, y;
  InterpolateXY(xyz[2], x, y);
  return chit->View() == geo::kX ? y : x;
}

namespace {
/// The direction along which the merged trajectory is extended: that of the segment nearest the end
/// (`fromBack`) or the start with an extent in z (points of the two views can share a z, so the
/// end segment itself may have none). Only a trajectory without any extent in z cannot be extended.
TVector3 ExtensionDirection(const std::vector<TVector3>& merged, bool fromBack, const char* where)
{
  const std::size_t n = merged.size();
  for (std::size_t k = 1; k < n; ++k) {
    const TVector3& a = fromBack ? merged[n - 1 - k] : merged[k];
    const TVector3& b = fromBack ? merged[n - k] : merged[k - 1];
    const TVector3 u = (b - a).Unit();
    if (u.Z() != 0) return u;
  }
  throw cet::exception("Track") << "ZipWith: the merged trajectory used for the " << where
                                << " has no extent in z; cannot extend the trajectory along it";
}
}  // namespace

rb::Track Track::ZipWith(const rb::Track& trk) const
{
  if (View() == geo::kXorY || trk.View() == geo::kXorY)
    throw cet::exception("Track") << "attempting to zip a tracks with unknown dimensions; this track: " << View()
                                  << " zipping track: " << trk.View();
  if (NTrajectoryPoints() < 2 || trk.NTrajectoryPoints() < 2)
    throw cet::exception("Track") << "too few points to attempt ZipWith: " << NTrajectoryPoints() << " "
                                  << trk.NTrajectoryPoints();
  const rb::Track* xtrk = this;
  const rb::Track* ytrk = &trk;
  if (View() != geo::kX) std::swap(xtrk, ytrk);
  if (xtrk->View() != geo::kX || ytrk->View() != geo::kY)
    throw cet::exception("Track") << "views of 2D tracks are wrong";

  std::vector<TVector3> xpts = xtrk->fTraj;
  std::vector<TVector3> ypts = ytrk->fTraj;
  std::stable_sort(xpts.begin(), xpts.end(), comp_z);
  std::stable_sort(ypts.begin(), ypts.end(), comp_z);

  // The view that starts more than 8 cm earlier gives up its leading points (keeping one).
  std::vector<TVector3> extraPts;
  geo::View_t extraView = geo::kX;
  if (ypts[0].Z() > xpts[0].Z()) {
    while (float(ypts[0].Z() - xpts[0].Z()) > 8 && xpts.size() > 1) {
      extraPts.push_back(xpts.front());
      xpts.erase(xpts.begin());
    }
  }
  else if (xpts[0].Z() > ypts[0].Z()) {
    extraView = geo::kY;
    while (float(xpts[0].Z() - ypts[0].Z()) > 8 && ypts.size() > 1) {
      extraPts.push_back(ypts.front());
      ypts.erase(ypts.begin());
    }
  }
  // Interpolating in a view needs two of its points: a view left with one does not overlap the other.
  if (xpts.size() < 2 || ypts.size() < 2)
    throw cet::exception("Track") << "ZipWith: the views do not overlap in z; after the leading points the X view "
                                  << "keeps " << xpts.size() << " and the Y view " << ypts.size()
                                  << " trajectory points, at least 2 each are needed";

  std::vector<TVector3> merged;
  std::size_t curx = 0, cury = 0;
  while (curx < xpts.size() && cury < ypts.size()) {
    double x, y;
    if (ypts[cury].Z() > xpts[curx].Z()) {
      const std::size_t b = cury == 0 ? 1 : cury;
      InterpolatePts(xpts[curx].Z(), ypts[b - 1], ypts[b], x, y);
      merged.emplace_back(xpts[curx].X(), y, xpts[curx].Z());
      ++curx;
    }
    else {
      const std::size_t b = curx == 0 ? 1 : curx;
      InterpolatePts(ypts[cury].Z(), xpts[b - 1], xpts[b], x, y);
      merged.emplace_back(x, ypts[cury].Y(), ypts[cury].Z());
      ++cury;
    }
  }

  // The rest of the longer view continues along the last merged segment.
  if (curx < xpts.size() || cury < ypts.size()) {
    const TVector3 u = ExtensionDirection(merged, true, "remaining points");
    const double uz = u.Z();
    for (; curx < xpts.size(); ++curx) {
      const TVector3& last = merged.back();
      merged.emplace_back(xpts[curx].X(), last.Y() + u.Y() * (xpts[curx].Z() - last.Z()) / uz, xpts[curx].Z());
    }
    for (; cury < ypts.size(); ++cury) {
      const TVector3& last = merged.back();
      merged.emplace_back(last.X() + u.X() * (ypts[cury].Z() - last.Z()) / uz, ypts[cury].Y(), ypts[cury].Z());
    }
  }

  while (merged.size() >= 2 && (merged[merged.size() - 1] - merged[merged.size() - 2]).Mag() < 1) merged.pop_back();
  if (merged.size() < 2)
    throw cet::exception("Track") << "ZipWith: fewer than 2 merged trajectory points remain after dropping the "
                                  << "short tail segments; the merged direction is undefined";

  if (!extraPts.empty()) {
    const TVector3 u = ExtensionDirection(merged, false, "leading points");
    const double uz = u.Z();
    for (TVector3& p : extraPts) {
      if (extraView == geo::kX)
        p.SetY(merged[0].Y() + u.Y() * (p.Z() - merged[0].Z()) / uz);
      else
        p.SetX(merged[0].X() + u.X() * (p.Z() - merged[0].Z()) / uz);
    }
  }

  const TVector3 start = extraPts.empty() ? merged[0] : extraPts[0];
  rb::Track result(xtrk->AllCells(), start, merged[1] - merged[0], 0);
  for (std::size_t i = 1; i < extraPts.size(); ++i) result.AppendTrajectoryPoint(extraPts[i]);
  for (std::size_t i = extraPts.empty() ? 1 : 0; i < merged.size(); ++i) result.AppendTrajectoryPoint(merged[i]);
  result.Add(ytrk->AllCells(), std::vector<double>());
  return result;
}

std::vector<std::pair<unsigned int, unsigned int>> Track::PlaneCellPairs() const
{
  std::vector<std::pair<unsigned int, unsigned int>> pairs;
  pairs.reserve(NCell());
  for (unsigned int i = 0; i < NCell(); ++i) pairs.push_back(PlaneCellPair(i));
  return pairs;
}

}  // namespace rb
