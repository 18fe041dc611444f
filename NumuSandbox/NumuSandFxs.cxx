/*
 * Computes containment, missing energy, edge distances and track-shape quantities from hits,
 * trajectory points and simulated particles. The methods share no results: the one member is a
 * geometry helper used for the cells beyond a track's end, and everything else comes from the
 * arguments and from services looked up during the call. Energy and timing methods first take one
 * position per view from a cluster and calibrate every hit there, leaving out hits that fail
 * calibration. The timing fit then hands its points to the two line-fit methods, which throw on
 * unequal sizes or fewer than two points.
 */
#include "NumuSandbox/NumuSandFxs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "Simulation/Particle.h"
#include "TrackFit/KalmanGeoHelper.h"
#include "Calibrator/Calibrator.h"
#include "RecoBaseHit/RecoHit.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace numusand {

namespace {

// Only the coordinate measured by the hit's view, together with z, locates the hit; callers choose
// x or y by view.
TVector3 CellCenter(const geo::Geometry& geom, const rb::CellHit& hit)
{
  TVector3 c;
  geom.Plane(hit.Plane())->Cell(hit.Cell())->GetCenter(c);
  return c;
}

// Keeps the n smallest values seen, smallest first.
template <std::size_t N>
void KeepSmallest(float (&m)[N], float v)
{
  // An equal value is placed behind its equals, so duplicates take separate places: 5 added to {2,
  // 5, 9999} gives {2, 5, 5}. A value not below the last entry is dropped.
  for (std::size_t i = 0; i < N; ++i)
    if (v < m[i]) {
      // Shifts from the back, so that no entry is overwritten before it has been copied.
      for (std::size_t j = N - 1; j > i; --j) m[j] = m[j - 1];
      m[i] = v;
      return;
    }
}

// The fixed box of the track-shape functions.
constexpr double kBoxXY = 762, kBoxZ = 5960;

// Points exactly on a face count as inside.
bool InFixedBox(const TVector3& p)
{
  return std::fabs(p.X()) <= kBoxXY && std::fabs(p.Y()) <= kBoxXY && p.Z() >= 0 && p.Z() <= kBoxZ;
}

// Positions along the cells of the cluster's first x-view and first y-view hit (0 without one).
void CellPositions(const rb::Cluster& c, double& wx, double& wy)
{
  // One position per view then serves for all hits calibrated with it, whatever their own place
  // along the track.
  wx = c.NXCell() > 0 ? c.W(c.XCell(0).get()) : 0;
  wy = c.NYCell() > 0 ? c.W(c.YCell(0).get()) : 0;
}

// The hit calibrated as simulated at the view's position along the cell.
rb::RecoHit Calibrate(const rb::CellHit& hit, double wx, double wy)
{
  // The flag is set on a copy, because the caller's hit is const and has to keep its own setting.
  rb::CellHit copy(hit);
  copy.SetMC();
  return art::ServiceHandle<calib::Calibrator>()->MakeRecoHit(copy, hit.View() == geo::kX ? wx : wy);
}

void Require(bool ok, const char* condition)
{
  // Throws instead of returning a code, so the fit methods below can index and divide by the size
  // without further checks.
  if (!ok) throw cet::exception("NumuSandFxs") << "failed: " << condition << "\n";
}

}  // namespace

bool CountsAsMissing(int pdg, double e, const TVector3& start, const TVector3& end, double front, double back)
{
  const int apdg = std::abs(pdg);
  // Only protons and photons are compared with their sign, which keeps antiprotons out.
  const bool kind = apdg == 11 || apdg == 13 || pdg == 2212 || apdg == 211 || pdg == 22;
  // Written as a negated comparison so that a NaN energy is rejected too.
  if (!kind || !(e >= 0.001)) return false;
  const bool startOutside =
    std::fabs(start.X()) > 762 || std::fabs(start.Y()) > 762 || start.Z() < front || start.Z() > back;
  // The limits differ at the face itself: a start at x = 762 is still inside, an end there is not.
  // A muon from (0, 0, 100) to (762, 0, 500) with z range 0 to 1000 therefore counts.
  const bool endInside = std::fabs(end.X()) < 762 && std::fabs(end.Y()) < 762 && front < end.Z() && end.Z() < back;
  return startOutside || !endInside;
}

int OutsideRegion(double x, double y, double z, double zlo, double zhi)
{
  // The order of the tests decides corner cases: a hit at x = 710, y = 670 counts as top only, so
  // no hit is counted twice.
  if (y > 660) return 0;
  if (y < -700) return 1;
  if (x > 700) return 2;
  if (x < -700) return 3;
  if (z < zlo) return 4;
  if (z > zhi) return 5;
  return -1;
}

NumuSandFxs::NumuSandFxs() : fKGeo(std::make_unique<trk::KalmanGeoHelper>(true)) {}

// Defined here, where KalmanGeoHelper is a complete type; the header only declares it, and
// unique_ptr cannot delete an incomplete type.
NumuSandFxs::~NumuSandFxs() = default;

void NumuSandFxs::getContainment(const art::Ptr<rb::Track>& track, float& vtxcontdist, float& mucontdist) const
{
  // Zeroed first, so each early return below leaves a defined result.
  vtxcontdist = 0;
  mucontdist = 0;
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const double hw = geom.DetHalfWidth(), hh = geom.DetHalfHeight(), len = geom.DetLength();
  const double voffset = 15;
  // Only x and y are shrunk. With a half width of 780 the start has to lie between -765 and 765,
  // while z runs over the full length.
  const double lo[3] = {voffset - hw, voffset - hh, 0};
  const double hi[3] = {hw - voffset, hh - voffset, len};

  const TVector3 start = track->Start();
  const TVector3 stop = track->Stop();
  bool startInside = true, stopOutside = false;
  for (int a = 0; a < 3; ++a) {
    if (!(start[a] > lo[a] && start[a] < hi[a])) startInside = false;
    if (stop[a] < lo[a] || stop[a] > hi[a]) stopOutside = true;
  }
  // lo and hi hold the six faces of the box, so the smallest coordinate difference is the distance
  // to the nearest one.
  if (startInside) {
    float mindist = 1e10f;
    for (const double* corner : {lo, hi})
      for (int a = 0; a < 3; ++a) {
        const double d = std::fabs(start[a] - corner[a]);
        if (d < mindist) mindist = static_cast<float>(d);
      }
    vtxcontdist = mindist;
  }
  if (stopOutside) vtxcontdist = 0;

  const std::size_t n = track->NTrajectoryPoints();
  // Needed before n - 2 below, which would wrap around for an unsigned count under two.
  if (n <= 1) return;
  TVector3 end = stop;
  TVector3 enddir = (stop - track->TrajectoryPoint(static_cast<unsigned int>(n - 2))).Unit();
  const geo::View_t view = track->View();
  // A single-view track has no measured second coordinate. Zeroing it in both point and direction
  // keeps the projection in the plane of the view.
  if (view == geo::kX) end.SetY(0), enddir.SetY(0);
  else if (view == geo::kY) end.SetX(0), enddir.SetX(0);
  // This box is the full one, not the shrunk one. A stop within the outer 15 cm thus gives
  // vtxcontdist 0 but can still give a muon distance.
  const bool inBox = std::fabs(end.X()) <= hw && std::fabs(end.Y()) <= hh && end.Z() >= 0 && end.Z() <= len;
  // A last segment of no length (or none in the track's view) points nowhere: no cells.
  if (!inBox || enddir.Mag2() == 0) return;
  const double xyz[3] = {end.X(), end.Y(), end.Z()};
  const double dir[3] = {enddir.X(), enddir.Y(), enddir.Z()};
  double edge[3];
  geo::ProjectToBoxEdge(xyz, dir, -hw, hw, -hh, hh, 0, len, edge);
  std::vector<geo::OfflineChan> cells;
  std::vector<double> dists;
  // A 3-D track is followed in both views, a single-view track only in its own.
  if (view == geo::kX || view == geo::kXorY) fKGeo->CountMissedCellsOnLine(geo::kX, end.X(), end.Z(), edge[0], edge[2], cells, dists);
  if (view == geo::kY || view == geo::kXorY) fKGeo->CountMissedCellsOnLine(geo::kY, end.Y(), end.Z(), edge[1], edge[2], cells, dists);
  float sum = 0;
  for (const double d : dists) sum += static_cast<float>(d);
  mucontdist = sum;
}

// Adds up the full initial energy of each particle that CountsAsMissing accepts, not only what it
// left in the slice. A true return with missE1 = 0 means that nothing was missing, as opposed to
// the untouched value after false.
bool NumuSandFxs::getMissingE(const art::Ptr<rb::Cluster>& slice, float& missE1, float& /*missE2*/) const
{
  const art::ServiceHandle<cheat::BackTracker> bt;
  if (!bt->HaveTruthInfo()) return false;
  const std::vector<const sim::Particle*> parts = bt->HitsToParticle(slice->AllCells());
  art::ServiceHandle<geo::LiveGeometry> live;
  const float endZ = static_cast<float>(live->InstrumentedDetBack());
  const double front = live->InstrumentedDetFront();
  if (parts.empty()) return false;
  float sum = 0;
  for (const sim::Particle* p : parts)
    if (CountsAsMissing(p->PdgCode(), p->E(), TVector3(p->Vx(), p->Vy(), p->Vz()), TVector3(p->EndX(), p->EndY(), p->EndZ()),
                        front, endZ))
      sum = static_cast<float>(sum + p->E());
  missE1 = sum;
  return true;
}

bool NumuSandFxs::getNewContain(const art::Ptr<rb::Cluster>& slice, int& bbc, float& dfe2, float& dfe3, float& dfeY2,
                                float& dfeY3, float& dfeth1, float& dfeth2, float& dfeYth1, float& dfeYth2) const
{
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  double zlo = 50, zhi = geom.DetLength() - 50;
  // The far detector's z limits follow its instrumented part, other detectors use their whole
  // length. Both keep a 50 cm margin, used for the region counts only.
  if (geom.DetId() == onyxdaq::cnv::kFARDET) {
    art::ServiceHandle<geo::LiveGeometry> live;
    zlo = live->InstrumentedDetFront() + 50;
    zhi = live->InstrumentedDetBack() - 50;
  }
  int counts[6] = {0, 0, 0, 0, 0, 0};  // top, bottom, x high, x low, front, back
  float ot[3] = {9999, 9999, 9999}, yt[3] = {9999, 9999, 9999};
  float otBright[2] = {9999, 9999}, ytBright[2] = {9999, 9999};
  for (unsigned int i = 0; i < slice->NCell(); ++i) {
    const rb::CellHit& hit = *slice->Cell(i);
    const TVector3 c = CellCenter(geom, hit);
    const double x = c.X(), y = c.Y(), z = c.Z();
    float o, t;
    if (hit.View() == geo::kX) {
      // Distance to the nearest of the front, back and side faces: x = 700, z = 1000 gives
      // min(997, 4959, 62) = 62. A hit beyond a face gives a negative distance, which sorts first.
      o = static_cast<float>(std::min({z - 3, 5959 - z, 762 - std::fabs(x)}));
      // An x-view hit says nothing about height. The value 9999 is not below any starting entry,
      // so it never displaces a top distance.
      t = 9999;
    }
    else {
      // The top is left out here because it has its own list: y = -700 gives a bottom distance of
      // 62 and a top distance of 1462.
      o = static_cast<float>(std::min({z - 3, 5959 - z, y + 762}));
      t = static_cast<float>(762 - y);
    }
    KeepSmallest(ot, o);
    KeepSmallest(yt, t);
    if (hit.PE() > 100) {
      KeepSmallest(otBright, o);
      KeepSmallest(ytBright, t);
    }
    const int region = OutsideRegion(x, y, z, zlo, zhi);
    if (region >= 0) ++counts[region];
  }
  // The largest count of any one region, not the total: {3, 0, 5, 0, 0, 1} gives 5.
  bbc = *std::max_element(counts, counts + 6);
  dfe2 = ot[1];
  dfe3 = ot[2];
  dfeY2 = yt[1];
  dfeY3 = yt[2];
  dfeth1 = otBright[0];
  dfeth2 = otBright[1];
  dfeYth1 = ytBright[0];
  dfeYth2 = ytBright[1];
  return true;
}

float NumuSandFxs::getAngle(TVector3 trackdir) const
{
  // A plain dot product without normalising, so a direction that is not of unit length scales the
  // result.
  return static_cast<float>(trackdir.Dot(art::ServiceHandle<geo::Geometry>()->TarnBeamDirection()));
}

float NumuSandFxs::getERemain(const rb::Cluster& clus1, const rb::Cluster& clus2) const
{
  double wx = 0, wy = 0;
  CellPositions(clus1, wx, wy);
  double e[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const rb::Cluster& c = k == 0 ? clus1 : clus2;
    for (unsigned int i = 0; i < c.NCell(); ++i) {
      const rb::RecoHit rh = Calibrate(*c.Cell(i), wx, wy);
      // Uncalibrated hits add nothing, so a cluster with none calibrated counts as 0 GeV and the
      // result is the other one's energy.
      if (rh.IsCalibrated()) e[k] += rh.GeV();
    }
  }
  return static_cast<float>(std::fabs(e[0] - e[1]));
}

void NumuSandFxs::getCosmicVars(const art::Ptr<rb::Track>& track, double& fwddist, double& bakdist, int& fwdcell,
                                int& bakcell) const
{
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const TVector3 dirfor = track->Dir().Unit();
  // Used for both ends of the track. The -111 also marks a track without direction, for which
  // there is no face to project to.
  auto toEdge = [&](const TVector3& from, const TVector3& dir, double& dist, int& cells) {
    if (!InFixedBox(from) || dir.Mag2() == 0) {
      dist = -111;
      cells = -111;
      return;
    }
    const double xyz[3] = {from.X(), from.Y(), from.Z()}, d[3] = {dir.X(), dir.Y(), dir.Z()};
    double edge[3];
    geo::ProjectToBoxEdge(xyz, d, -kBoxXY, kBoxXY, -kBoxXY, kBoxXY, 0, kBoxZ, edge);
    const TVector3 to(edge[0], edge[1], edge[2]);
    // A stop at z = 5000 heading along +z reaches the face at 5960, so the distance is 960 cm.
    dist = (to - from).Mag();
    std::vector<geo::OfflineChan> xcells, ycells;
    geom.CountCellsOnLineFast(from, to, xcells, ycells);
    cells = static_cast<int>(xcells.size() + ycells.size());
  };
  toEdge(track->Stop(), dirfor, fwddist, fwdcell);
  // The direction is reversed, so the line leaves the track at its start instead of running back
  // along it.
  toEdge(track->Start(), -dirfor, bakdist, bakcell);
}

void NumuSandFxs::getFits(const art::Ptr<rb::Track>& track, double& slope, double& chisq, double& chisqdiff) const
{
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const TVector3 tdir = track->Dir(), tstart = track->Start(), tend = track->Stop();
  double wx = 0, wy = 0;
  CellPositions(*track, wx, wy);
  std::vector<double> zs, ts, qs;
  for (unsigned int i = 0; i < track->NCell(); ++i) {
    const rb::CellHit& hit = *track->Cell(i);
    if (!hit.GoodTiming()) continue;
    const rb::RecoHit rh = Calibrate(hit, wx, wy);
    if (!rh.IsCalibrated()) continue;
    const TVector3 c = CellCenter(geom, hit);
    const bool xview = hit.View() == geo::kX;
    const double dv = xview ? tdir.X() : tdir.Y();
    // A track without extent in the hit's view has no perpendicular: its hits cannot be placed.
    if (dv == 0) continue;
    // Perpendicular to the track in the view's plane: with direction 0.6 in x and 0.8 in z this
    // normalises to (-0.8, 0.6), whose product with the direction is 0.
    double pv = -tdir.Z() / dv, pz = 1;
    const double norm = std::hypot(pv, pz);
    pv /= norm;
    pz /= norm;
    const double sv = xview ? tstart.X() : tstart.Y(), ev = xview ? tend.X() : tend.Y();
    const double cv = xview ? c.X() : c.Y();
    double iv = 0, iz = 0;
    // Finds the foot of the perpendicular from the cell centre on the line from start to stop.
    geo::LineIntersection(sv, tstart.Z(), ev, tend.Z(), cv, c.Z(), cv + 50 * pv, c.Z() + 50 * pz, iv, iz);
    // Turns the z step into path length along the track: a foot 80 cm beyond the start in z, at a
    // z direction of 0.8, lies 100 cm along it.
    zs.push_back((iz - tstart.Z()) / tdir.Z());
    ts.push_back(rh.T());
    const double pe = rh.PECorr();
    double error = 87.3 - 0.377 * pe + 7.72e-4 * pe * pe - 7.2e-7 * pe * pe * pe + 2.486e-10 * pe * pe * pe * pe;
    // The error shrinks with light at first, from 87.3 at 0 PE to about 56.6 at 100 PE. The floor
    // keeps the polynomial from reaching zero or below and limits a hit's weight to 1.
    if (error < 1) error = 1;
    qs.push_back(1 / (error * error));
  }
  // Tested here because fitslope would throw for so few points.
  if (zs.size() < 2) {
    slope = chisq = chisqdiff = -5;
    return;
  }
  double inter = 0;
  slope = fitslope(zs, ts, qs, chisq, inter, true);
  chisqdiff = fitchisq(zs, ts, 0, 30) - fitchisq(zs, ts, 1, 30);
}

float NumuSandFxs::fitslope(const std::vector<double>& l, const std::vector<double>& t, const std::vector<double>& q,
                            double& chisq, double& inter, bool linflag) const
{
  Require(t.size() == l.size(), "t.size()==l.size()");
  Require(t.size() >= 2, "t.size()>=2");
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  chisq = linflag ? geo::LinFitMinDperp(t, l, q, &x1, &y1, &x2, &y2) : geo::LinFit(t, l, q, &x1, &y1, &x2, &y2);
  // The fit returns two points on the line, with t horizontal: (1, 35) and (3, 95) give slope 30
  // and intercept 5.
  const double slope = (y2 - y1) / (x2 - x1);
  inter = y1 - x1 * slope;
  return static_cast<float>(slope);
}

float NumuSandFxs::fitchisq(const std::vector<double>& t, const std::vector<double>& l, int flag, double c) const
{
  Require(t.size() == l.size(), "t.size()==l.size()");
  Require(t.size() >= 2, "t.size()>=2");
  Require(flag == 0 || flag == 1, "flag == 0 || flag == 1");
  double mt = 0, ml = 0;
  for (std::size_t i = 0; i < t.size(); ++i) mt += t[i], ml += l[i];
  mt /= static_cast<double>(t.size());
  ml /= static_cast<double>(t.size());
  const double sign = flag == 0 ? 1 : -1;
  double sum = 0;
  for (std::size_t i = 0; i < t.size(); ++i)
    sum += geo::DsqrToLine(t[i], l[i], mt - 500, ml - sign * 500 * c, mt + 500, ml + sign * 500 * c);
  return static_cast<float>(sum);
}

// Compares each segment's direction with the previous one and adds the angle between them. The
// first segment only sets the reference, so a turn from +z to +x contributes 90 degrees and a
// track with fewer than three points gives 0.
float NumuSandFxs::getScatt(const art::Ptr<rb::Track>& track) const
{
  double total = 0;
  TVector3 prev(0, 0, 0);
  const std::size_t n = track->NTrajectoryPoints();
  for (std::size_t p = 0; p + 1 < n; ++p) {
    const TVector3 dir =
      (track->TrajectoryPoint(static_cast<unsigned int>(p + 1)) - track->TrajectoryPoint(static_cast<unsigned int>(p))).Unit();
    if ((dir - prev).Mag() < 1e-7) continue;
    if (p > 0 && dir.Mag() <= 1 && prev.Mag() <= 1) {
      // Rounding can put the cosine of unit vectors just outside [-1, 1].
      const double cosine = std::clamp(dir.Dot(prev), -1.0, 1.0);
      total += 180 * std::acos(cosine) / 3.14159265;
    }
    prev = dir;
  }
  return static_cast<float>(total);
}

void NumuSandFxs::getActivity(const art::Ptr<rb::Track>& track, double& startact, double& endact) const
{
  startact = 0;
  endact = 0;
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  double wx = 0, wy = 0;
  CellPositions(*track, wx, wy);
  const TVector3 start = track->Start(), stop = track->Stop();
  for (unsigned int i = 0; i < track->NCell(); ++i) {
    const rb::CellHit& hit = *track->Cell(i);
    const rb::RecoHit rh = Calibrate(hit, wx, wy);
    if (!rh.IsCalibrated()) continue;
    const TVector3 c = CellCenter(geom, hit);
    const bool xview = hit.View() == geo::kX;
    // Measured in the hit's own view: 30 cm off in both x and z is 42.4 cm and counts, 40 cm in
    // both is 56.6 cm and does not. On a short track one hit can count for both ends.
    auto dist = [&](const TVector3& p) { return std::hypot((xview ? c.X() - p.X() : c.Y() - p.Y()), c.Z() - p.Z()); };
    if (dist(start) < 50) startact += rh.GeV();
    if (dist(stop) < 50) endact += rh.GeV();
  }
}

}  // namespace numusand
