#include "NumuSandbox/NumuSandFxs.h"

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
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace numusand {

namespace {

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
  for (std::size_t i = 0; i < N; ++i)
    if (v < m[i]) {
      for (std::size_t j = N - 1; j > i; --j) m[j] = m[j - 1];
      m[i] = v;
      return;
    }
}

}  // namespace

NumuSandFxs::NumuSandFxs() : fKGeo(std::make_unique<trk::KalmanGeoHelper>(true)) {}

NumuSandFxs::~NumuSandFxs() = default;

void NumuSandFxs::getContainment(const art::Ptr<rb::Track>& track, float& vtxcontdist, float& mucontdist) const
{
  vtxcontdist = 0;
  mucontdist = 0;
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const double hw = geom.DetHalfWidth(), hh = geom.DetHalfHeight(), len = geom.DetLength();
  const double voffset = 15;
  const double lo[3] = {voffset - hw, voffset - hh, 0};
  const double hi[3] = {hw - voffset, hh - voffset, len};

  const TVector3 start = track->Start();
  const TVector3 stop = track->Stop();
  bool startInside = true, stopOutside = false;
  for (int a = 0; a < 3; ++a) {
    if (!(start[a] > lo[a] && start[a] < hi[a])) startInside = false;
    if (stop[a] < lo[a] || stop[a] > hi[a]) stopOutside = true;
  }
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
  if (n <= 1) return;
  TVector3 end = stop;
  TVector3 enddir = (stop - track->TrajectoryPoint(static_cast<unsigned int>(n - 2))).Unit();
  const geo::View_t view = track->View();
  if (view == geo::kX) end.SetY(0), enddir.SetY(0);
  else if (view == geo::kY) end.SetX(0), enddir.SetX(0);
  const bool inBox = std::fabs(end.X()) <= hw && std::fabs(end.Y()) <= hh && end.Z() >= 0 && end.Z() <= len;
  // A last segment of no length (or none in the track's view) points nowhere: no cells.
  if (!inBox || enddir.Mag2() == 0) return;
  const double xyz[3] = {end.X(), end.Y(), end.Z()};
  const double dir[3] = {enddir.X(), enddir.Y(), enddir.Z()};
  double edge[3];
  geo::ProjectToBoxEdge(xyz, dir, -hw, hw, -hh, hh, 0, len, edge);
  std::vector<geo::OfflineChan> cells;
  std::vector<double> dists;
  if (view == geo::kX || view == geo::kXorY) fKGeo->CountMissedCellsOnLine(geo::kX, end.X(), end.Z(), edge[0], edge[2], cells, dists);
  if (view == geo::kY || view == geo::kXorY) fKGeo->CountMissedCellsOnLine(geo::kY, end.Y(), end.Z(), edge[1], edge[2], cells, dists);
  float sum = 0;
  for (const double d : dists) sum += static_cast<float>(d);
  mucontdist = sum;
}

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
  for (const sim::Particle* p : parts) {
    const int pdg = p->PdgCode();
    const int apdg = std::abs(pdg);
    const bool kind = apdg == 11 || apdg == 13 || pdg == 2212 || apdg == 211 || pdg == 22;
    if (!kind || !(p->E() >= 0.001)) continue;
    const bool startOutside = std::fabs(p->Vx()) > 762 || std::fabs(p->Vy()) > 762 || p->Vz() < front || p->Vz() > endZ;
    const bool endInside = std::fabs(p->EndX()) < 762 && std::fabs(p->EndY()) < 762 && front < p->EndZ() && p->EndZ() < endZ;
    if (startOutside || !endInside) sum = static_cast<float>(sum + p->E());
  }
  missE1 = sum;
  return true;
}

bool NumuSandFxs::getNewContain(const art::Ptr<rb::Cluster>& slice, int& bbc, float& dfe2, float& dfe3, float& dfeY2,
                                float& dfeY3, float& dfeth1, float& dfeth2, float& dfeYth1, float& dfeYth2) const
{
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  double zlo = 50, zhi = geom.DetLength() - 50;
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
      o = static_cast<float>(std::min({z - 3, 5959 - z, 762 - std::fabs(x)}));
      t = 9999;
    }
    else {
      o = static_cast<float>(std::min({z - 3, 5959 - z, y + 762}));
      t = static_cast<float>(762 - y);
    }
    KeepSmallest(ot, o);
    KeepSmallest(yt, t);
    if (hit.PE() > 100) {
      KeepSmallest(otBright, o);
      KeepSmallest(ytBright, t);
    }
    if (y > 660) ++counts[0];
    else if (y < -700) ++counts[1];
    else if (x > 700) ++counts[2];
    else if (x < -700) ++counts[3];
    else if (z < zlo) ++counts[4];
    else if (z > zhi) ++counts[5];
  }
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

}  // namespace numusand
