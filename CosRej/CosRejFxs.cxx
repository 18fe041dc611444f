/*
 * Computes the geometric, scattering and activity variables that describe a track inside its
 * slice. The edge distances of getCosmicVars and getCVVars both come from ToEdge on the box of the
 * loaded geometry, and getScatt and FScatterEstim share the angles of BendAngles, so a change in
 * either helper moves several variables together. The methods keep no state in the object;
 * geometry and calibration are fetched from the art services during the calls.
 */
#include "CosRej/CosRejFxs.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace cosrej {

namespace {

// The box is centred on zero in x and y, with w and h as half sizes, but runs from 0 to l in z.
// Points on a wall count as inside.
struct Box {
  double w, h, l;
  bool Inside(const TVector3& p) const
  {
    return std::fabs(p.X()) <= w && std::fabs(p.Y()) <= h && p.Z() >= 0 && p.Z() <= l;
  }
};

Box DetectorBox()
{
  art::ServiceHandle<geo::Geometry> geom;
  return {geom->DetHalfWidth(), geom->DetHalfHeight(), geom->DetLength()};
}

/// Distance from `end` along `dir` to the box and (when `cells` is not null) the cells crossed
/// on the way; -111 for both when `end` is outside the box.
void ToEdge(const Box& box, const TVector3& end, TVector3 dir, double& dist, int* cells)
{
  // A zero direction gets -111 as well, since it has no exit point to project to.
  if (!box.Inside(end) || dir.Mag() == 0) {
    dist = -111;
    if (cells) *cells = -111;
    return;
  }
  dir = dir.Unit();
  const double xyz[3] = {end.X(), end.Y(), end.Z()}, d[3] = {dir.X(), dir.Y(), dir.Z()};
  double out[3];
  geo::ProjectToBoxEdge(xyz, d, -box.w, box.w, -box.h, box.h, 0, box.l, out);
  const TVector3 edge(out[0], out[1], out[2]);
  dist = (edge - end).Mag();
  if (!cells) return;
  // Kept between calls: a line across the detector crosses some thousand cells.
  thread_local std::vector<geo::OfflineChan> xs, ys;
  xs.clear();
  ys.clear();
  art::ServiceHandle<geo::Geometry>()->CountCellsOnLineFast(end, edge, xs, ys);
  *cells = static_cast<int>(xs.size() + ys.size());
}

// Falls back to the start direction when the track has no usable stop direction, so that ToEdge
// still has a line to follow.
TVector3 StopDirection(const rb::Track& t)
{
  const TVector3 d = t.StopDir();
  return d.Mag() > 0 ? d : t.Dir();
}

/// Bend angles (degrees) at the interior trajectory points, zero-length segments skipped.
std::vector<double> BendAngles(const rb::Track& t)
{
  std::vector<double> angles;
  TVector3 prev;
  bool havePrev = false;
  for (std::size_t i = 0; i + 1 < t.NTrajectoryPoints(); ++i) {
    const TVector3 seg = t.TrajectoryPoint(static_cast<unsigned int>(i + 1)) - t.TrajectoryPoint(static_cast<unsigned int>(i));
    // Skipping leaves prev untouched, so a repeated point does not hide the bend between the real
    // segments on either side of it.
    if (seg.Mag() == 0) continue;
    const TVector3 dir = seg.Unit();
    // Rounding can push the product of two unit vectors just past 1, where acos would return NaN;
    // the clamp prevents that.
    if (havePrev) angles.push_back(std::acos(std::clamp(dir.Dot(prev), -1.0, 1.0)) * 180 / M_PI);
    prev = dir;
    havePrev = true;
  }
  return angles;
}

// Combines product id and key, because keys repeat between products. Collisions cost only time, as
// the set still compares the pointers themselves.
struct PtrHash {
  std::size_t operator()(const art::Ptr<rb::CellHit>& p) const
  {
    return std::hash<unsigned long long>()((static_cast<unsigned long long>(p.id().value()) << 32) ^ p.key());
  }
};

}  // namespace

float CosRejFxs::getAngle(TVector3 trackdir)
{
  return static_cast<float>(trackdir.Dot(art::ServiceHandle<geo::Geometry>()->TarnBeamDirection()));
}

void CosRejFxs::getCosmicVars(art::Ptr<rb::Track> track, double& fwdDist, double& bakDist, int& fwdCell,
                              int& bakCell, float& wallDist)
{
  const Box box = DetectorBox();
  // A track without trajectory points is measured from its start at both ends.
  const TVector3 stop = track->NTrajectoryPoints() ? track->Stop() : track->Start();
  ToEdge(box, stop, StopDirection(*track), fwdDist, &fwdCell);
  ToEdge(box, track->Start(), -track->Dir(), bakDist, &bakCell);
  // Negative when the stop lies beyond a side wall. With half sizes of 200, a stop at x = 150, y =
  // -180 gives min(50, 20) = 20. The z faces are not considered.
  wallDist = static_cast<float>(std::min(box.w - std::fabs(stop.X()), box.h - std::fabs(stop.Y())));
}

void CosRejFxs::getCVVars(art::Ptr<rb::Track> track, int nSliceHits, bool& strongAngle, bool& weakAngle,
                          bool& contained, float& fwdDist, float& bakDist)
{
  const Box box = DetectorBox();
  const TVector3 dir = track->Dir().Mag() > 0 ? track->Dir().Unit() : track->Dir();
  // Both flags use the absolute value, so upward and downward tracks count alike. A y component of
  // 0.8 sets the weak flag alone, and 0.95 sets both.
  strongAngle = std::fabs(dir.Y()) > kStrongAngle;
  weakAngle = std::fabs(dir.Y()) > kWeakAngle;
  double fwd, bak;
  const TVector3 stop = track->NTrajectoryPoints() ? track->Stop() : track->Start();
  ToEdge(box, stop, StopDirection(*track), fwd, nullptr);
  ToEdge(box, track->Start(), -track->Dir(), bak, nullptr);
  fwdDist = static_cast<float>(fwd);
  bakDist = static_cast<float>(bak);
  // An end outside the box has distance -111 and so fails the margin without a separate test.
  // Exactly 50 cm fails too.
  contained = nSliceHits > 0 && fwd > kContainMargin && bak > kContainMargin;
}

float CosRejFxs::getScatt(art::Ptr<rb::Track> track)
{
  double total = 0;
  for (const double a : BendAngles(*track)) total += a;
  return static_cast<float>(total);
}

bool CosRejFxs::FScatterEstim(art::Ptr<rb::Track> track, bool& anyBend, double& ext, double& sig, double& max,
                              double& sum)
{
  anyBend = false;
  // Two points make one segment and no bend. The outputs other than anyBend are left unwritten
  // here.
  if (track->NTrajectoryPoints() < 3) return false;
  const std::vector<double> angles = BendAngles(*track);
  ext = (track->Stop() - track->Start()).Mag();
  sum = 0;
  max = 0;
  double sum2 = 0;
  for (const double a : angles) sum += a, sum2 += a * a, max = std::max(max, a);
  const double n = static_cast<double>(angles.size());
  // Angles of 3 and 5 give sum 8 and sum2 34, so the spread is sqrt(34/2 - 16) = 1. The max guards
  // against a tiny negative variance from rounding.
  sig = n > 0 ? std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n))) : 0;
  anyBend = max > 0;
  return true;
}

float CosRejFxs::getActivity(const art::PtrVector<rb::CellHit>& trackHits, const art::PtrVector<rb::CellHit>& sliceHits)
{
  art::ServiceHandle<geo::Geometry> geom;
  auto center = [&](const rb::CellHit& h) {
    TVector3 c;
    geom->Plane(h.Plane())->Cell(h.Cell())->GetCenter(c);
    return c;
  };
  // Reference: the first track hit of each view; position along the cell: the slice's mean
  // coordinate of the other view (the cluster convention).
  bool haveRef[2] = {false, false};
  TVector3 ref[2];
  for (const auto& h : trackHits) {
    const int v = h->View() == geo::kX ? 0 : 1;
    if (!haveRef[v]) ref[v] = center(*h), haveRef[v] = true;
  }
  double meanV[2] = {0, 0};
  int n[2] = {0, 0};
  for (const auto& h : sliceHits) {
    const int v = h->View() == geo::kX ? 0 : 1;
    const TVector3 c = center(*h);
    meanV[v] += v == 0 ? c.X() : c.Y();
    ++n[v];
  }
  for (int v = 0; v < 2; ++v) meanV[v] = n[v] ? meanV[v] / n[v] : 0;

  const std::unordered_set<art::Ptr<rb::CellHit>, PtrHash> onTrack(trackHits.begin(), trackHits.end());
  art::ServiceHandle<calib::Calibrator> cal;
  double act = 0;
  for (const auto& h : sliceHits) {
    const int v = h->View() == geo::kX ? 0 : 1;
    // A view without any track hit has no reference point, so its slice hits add nothing.
    if (!haveRef[v] || onTrack.count(h)) continue;
    const TVector3 c = center(*h);
    const double dv = v == 0 ? c.X() - ref[v].X() : c.Y() - ref[v].Y(), dz = c.Z() - ref[v].Z();
    // The limit itself is excluded: offsets of 30 and 40 cm give exactly 50 and are skipped.
    if (std::hypot(dv, dz) >= kActivityRadius) continue;
    // A cell measures only its own view's coordinate, so the position along it comes from the mean
    // of the other view, or 0 if that view has no hits.
    const rb::RecoHit rh = cal->MakeRecoHit(*h, meanV[1 - v]);
    if (rh.IsCalibrated()) act += rh.GeV();
  }
  return static_cast<float>(act);
}

}  // namespace cosrej
