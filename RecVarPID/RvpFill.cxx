#include "RecVarPID/RvpFill.h"

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"

namespace rvp {

namespace {
RvpHit Calibrated(const art::Ptr<rb::CellHit>& h, double w, const CalibrateHit& calibrate)
{
  const rb::RecoHit rh = calibrate(h, w);
  RvpHit hit;
  hit.plane = h->Plane();
  hit.cell = h->Cell();
  hit.isX = h->View() == geo::kX;
  hit.calibrated = rh.IsCalibrated();
  if (hit.calibrated) {
    hit.x = rh.X();
    hit.y = rh.Y();
    hit.z = rh.Z();
    hit.gev = rh.GeV();
    hit.peCorr = rh.PECorr();
  }
  return hit;
}

// The cluster's own calibration positions: W of its first hit of each view, 0 without one.
void Positions(const rb::Cluster& c, double& wx, double& wy)
{
  wx = c.NXCell() ? c.W(c.XCell(0).get()) : 0;
  wy = c.NYCell() ? c.W(c.YCell(0).get()) : 0;
}
}  // namespace

RvpSlice MakeRvpSlice(const rb::Cluster& slice, const CalibrateHit& calibrate, const geo::GeometryBase* geom)
{
  RvpSlice s;
  s.nCells = slice.NCell();
  if (s.nCells == 0) return s;
  s.minPlane = slice.MinPlane(geo::kXorY);
  s.nPlanes = slice.ExtentPlane(geo::kXorY);
  double wx, wy;
  Positions(slice, wx, wy);
  s.hits.reserve(s.nCells);
  for (unsigned int k = 0; k < slice.NCell(); ++k) {
    const art::Ptr<rb::CellHit> h = slice.Cell(k);
    RvpHit hit = Calibrated(h, h->View() == geo::kX ? wx : wy, calibrate);
    if (geom && h->Plane() < geom->NPlanes()) {
      const geo::CellGeo* cell = geom->Plane(h->Plane())->Cell(h->Cell());
      if (cell) hit.depth = 2 * cell->HalfD();
    }
    s.hits.push_back(hit);
  }
  return s;
}

RvpProng MakeRvpProng(const rb::Prong& prong, const CalibrateHit& calibrate, const VariableOptions& o)
{
  RvpProng p;
  p.noise = prong.IsNoise();
  p.is3D = prong.Is3D();
  p.inXView = prong.View() == geo::kX;
  const TVector3 dir = prong.Dir(), start = prong.Start();
  p.phi = dir.Phi();
  p.theta = dir.Theta();
  for (int i = 0; i < 3; ++i) {
    p.dir[i] = dir[i];
    p.start[i] = start[i];
  }
  p.length = prong.TotalLength();
  p.nCells = prong.NCell();
  p.nCellsX = prong.NXCell();
  p.nCellsY = prong.NYCell();
  double wx, wy;
  Positions(prong, wx, wy);
  p.hits.reserve(p.nCells);
  for (unsigned int k = 0; k < prong.NCell(); ++k) {
    const art::Ptr<rb::CellHit> h = prong.Cell(k);
    p.hits.push_back(Calibrated(h, h->View() == geo::kX ? wx : wy, calibrate));
  }
  SumProngEnergies(p, o);
  return p;
}

RvpTrack MakeRvpTrack(const rb::Track& t)
{
  RvpTrack r;
  r.length = t.TotalLength();
  r.nCells = t.NCell();
  r.nCellsX = t.NXCell();
  r.nCellsY = t.NYCell();
  r.energy = t.TotalGeV();
  r.nPlanes = t.NCell() ? int(t.ExtentPlane(geo::kXorY)) : 0;
  r.is3D = t.Is3D();
  const TVector3 dir = t.Dir(), start = t.Start(), stop = t.Stop();
  r.phi = dir.Phi();
  r.theta = dir.Theta();
  for (int i = 0; i < 3; ++i) {
    r.start[i] = start[i];
    r.stop[i] = stop[i];
  }
  return r;
}

}  // namespace rvp
