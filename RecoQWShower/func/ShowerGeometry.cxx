#include "RecoQWShower/func/ShowerGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"

namespace qwshower {

TVector3 GetShwStop(const rb::Prong& prong) { return prong.Start() + prong.Dir() * prong.TotalLength(); }

double GetPointDoca(const TVector3& p, const TVector3& a, const TVector3& b)
{
  const double l = (a - b).Mag();
  if (l < 1e-5) return (p - a).Mag();
  return (p - a).Cross(p - b).Mag() / l;
}

double GetCellDistToTrk(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell, const TVector3& a,
                        const TVector3& b)
{
  const geo::PlaneGeo& p = *geom.Plane(plane);
  double c[3];
  p.Cell(static_cast<int>(cell))->GetCenter(c);
  const TVector3 centre(c[0], c[1], c[2]);
  const TVector3 v = p.View() == geo::kX ? TVector3(0, 1, 0) : TVector3(1, 0, 0);
  const TVector3 ac = centre - a;
  const TVector3 axis = b - a;
  // Coinciding ends: no axis direction, so the distance of the start from the cell's line.
  if (axis.Mag() < 1e-9) return ac.Cross(v).Mag();
  const TVector3 u = axis.Unit();
  const TVector3 n = u.Cross(v);
  // Parallel lines: the distance of the start from the cell's line.
  if (n.Mag() < 1e-9) return ac.Cross(v).Mag();
  return std::abs(ac.Dot(n)) / n.Mag();
}

TVector3 AxisAtZ(const TVector3& start, const TVector3& dir, const TVector3& end, double z)
{
  if (std::abs(dir.Z()) <= kParallelDirZ) return TVector3(0.5 * (start.X() + end.X()), 0.5 * (start.Y() + end.Y()), z);
  const double t = (z - start.Z()) / dir.Z();
  return TVector3(start.X() + dir.X() * t, start.Y() + dir.Y() * t, z);
}

TVector3 GetTrkPlanePos(const geo::GeometryBase& geom, unsigned int plane, const rb::Prong& prong)
{
  double c[3];
  geom.Plane(plane)->Cell(0)->GetCenter(c);
  return AxisAtZ(prong.Start(), prong.Dir(), GetShwStop(prong), c[2]);
}

bool IsBadCoordinate(double v) { return std::isnan(v) || std::abs(v) > 10000; }

namespace {

TVector3 CellCentre(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell)
{
  double c[3];
  geom.Plane(plane)->Cell(static_cast<int>(cell))->GetCenter(c);
  return TVector3(c[0], c[1], c[2]);
}

}  // namespace

TVector3 GetCellDistToPoint(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell, const TVector3& p)
{
  const TVector3 c = CellCentre(geom, plane, cell);
  switch (geom.Plane(plane)->View()) {
  case geo::kX: return TVector3(std::abs(c.X() - p.X()), 0, std::abs(c.Z() - p.Z()));
  case geo::kY: return TVector3(0, std::abs(c.Y() - p.Y()), std::abs(c.Z() - p.Z()));
  default: return TVector3(-99, -99, -99);
  }
}

TVector3 GetTrkHitPos(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell, const TVector3& dir,
                      const TVector3& start, const TVector3& end)
{
  const geo::PlaneGeo& p = *geom.Plane(plane);
  const geo::View_t view = p.View();
  if (view != geo::kX && view != geo::kY) return TVector3(-1000, -1000, -1000);
  const TVector3 c = CellCentre(geom, plane, cell);
  double x = 0.5 * (start.X() + end.X()), y = 0.5 * (start.Y() + end.Y());
  if (dir.Z() != 0) {
    const double t = (c.Z() - start.Z()) / dir.Z();
    x = start.X() + dir.X() * t;
    y = start.Y() + dir.Y() * t;
  }
  // A kX cell runs along y, a kY cell along x.
  const double along = view == geo::kX ? y : x;
  const double across = view == geo::kX ? std::abs(c.X() - x) : std::abs(c.Y() - y);
  const double readout = geom.DistToElectronics(along, *p.Cell(static_cast<int>(cell)));
  return TVector3(std::max(readout, 0.0), along, across);
}

TVector3 GetTrkHitPos(const geo::GeometryBase& geom, unsigned int plane, unsigned int cell, const rb::Prong& prong)
{
  return GetTrkHitPos(geom, plane, cell, prong.Dir(), prong.Start(), GetShwStop(prong));
}

unsigned int GetTrkPlaneCell(const geo::GeometryBase& geom, unsigned int plane, const rb::Prong& prong)
{
  constexpr unsigned int kNone = static_cast<unsigned int>(-9999);
  const geo::PlaneGeo& p = *geom.Plane(plane);
  const geo::View_t view = p.View();
  if (view != geo::kX && view != geo::kY) return kNone;
  const unsigned int n = p.Ncells();
  const TVector3 c0 = CellCentre(geom, plane, 0), cn = CellCentre(geom, plane, n - 1);
  const double w = 2 * p.Cell(0)->HalfW();
  const TVector3 at = GetTrkPlanePos(geom, plane, prong);
  const double pitch = view == geo::kX ? (cn.X() - c0.X() + w) / n : (cn.Y() - c0.Y() + w) / n;
  const double pos = view == geo::kX ? at.X() - c0.X() : at.Y() - c0.Y();
  const double cell = (pitch / 2 + pos) / pitch;
  // Truncation of a value beyond the int range (or not a number) is undefined.
  if (!(std::abs(cell) < double(std::numeric_limits<int>::max()))) return kNone;
  return static_cast<unsigned int>(static_cast<int>(cell));
}

TVector3 GetCellNodePos(const geo::GeometryBase& geom, unsigned int plane1, unsigned int cell1, unsigned int plane2,
                        unsigned int cell2)
{
  const geo::View_t v1 = geom.Plane(plane1)->View(), v2 = geom.Plane(plane2)->View();
  if (v1 == v2) return TVector3(-9999, -9999, -9999);
  const TVector3 a = CellCentre(geom, plane1, cell1), b = CellCentre(geom, plane2, cell2);
  const double z = 0.5 * (a.Z() + b.Z());
  return v1 == geo::kX ? TVector3(a.X(), b.Y(), z) : TVector3(b.X(), a.Y(), z);
}

TVector3 GetCentroid(const geo::GeometryBase& geom, const rb::Cluster& cells)
{
  double sx = 0, ax = 0, sy = 0, ay = 0, sz = 0, az = 0;
  for (unsigned int i = 0; i < cells.NCell(); ++i) {
    const auto c = cells.Cell(i);
    const TVector3 centre = CellCentre(geom, c->Plane(), c->Cell());
    const double a = c->ADC();
    if (c->View() == geo::kX) {
      sx += a * centre.X();
      ax += a;
    }
    else if (c->View() == geo::kY) {
      sy += a * centre.Y();
      ay += a;
    }
    sz += a * centre.Z();
    az += a;
  }
  return TVector3(ax > 0 ? sx / ax : 0, ay > 0 ? sy / ay : 0, az > 0 ? sz / az : 0);
}

double RadiusV(const geo::GeometryBase& geom, const rb::Cluster& cells)
{
  const TVector3 centroid = GetCentroid(geom, cells);
  double r = 0, e = 0;
  for (unsigned int i = 0; i < cells.NCell(); ++i) {
    const auto c = cells.Cell(i);
    r += GetCellDistToPoint(geom, c->Plane(), c->Cell(), centroid).Mag() * c->PE();
    e += c->PE();
  }
  return e > 0.001 ? r / e : r;
}

double Gap(const rb::Prong& prong, const TVector3& vertex) { return (vertex - prong.Start()).Mag(); }

bool PreSel(const std::vector<rb::Prong>& prongs)
{
  for (const rb::Prong& p : prongs)
    if (p.NCell() > 0 && p.ExtentPlane(geo::kXorY) > 200) return false;
  return true;
}

}  // namespace qwshower
