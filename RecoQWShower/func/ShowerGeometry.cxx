#include "RecoQWShower/func/ShowerGeometry.h"

#include <cmath>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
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

}  // namespace qwshower
