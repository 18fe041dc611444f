#include "RecoBase/Prong.h"

#include <algorithm>

#include "GeometryObjects/Geo.h"
#include "RecoBase/detail/CellCenter.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace rb {

Prong::Prong() = default;

Prong::Prong(const art::PtrVector<rb::CellHit>& cells, TVector3 start, TVector3 dir, int id) : Cluster(cells, id)
{
  Prong::SetStart(start);
  Prong::SetDir(dir);
}

Prong::Prong(const rb::Cluster& clust, TVector3 start, TVector3 dir, int id) : Cluster(clust)
{
  SetID(id);
  Prong::SetStart(start);
  Prong::SetDir(dir);
}

Prong::Prong(const art::PtrVector<rb::CellHit>& cells, geo::View_t view, double v0, double z0, double dv, double dz,
             int id)
  : Cluster(view, cells, id)
{
  Prong::SetStart(v0, z0);
  Prong::SetDir(dv, dz);
}

Prong::Prong(const std::vector<art::Ptr<rb::CellHit>>& cells, geo::View_t view, double v0, double z0, double dv,
             double dz, int id)
  : Cluster(view, cells, id)
{
  Prong::SetStart(v0, z0);
  Prong::SetDir(dv, dz);
}

Prong::Prong(const rb::Cluster& clust, double v0, double z0, double dv, double dz, int id) : Cluster(clust)
{
  SetID(id);
  Prong::SetStart(v0, z0);
  Prong::SetDir(dv, dz);
}

Prong::~Prong() = default;

void Prong::SetStart(TVector3 start)
{
  ONYX_ASSERT(fView == geo::kXorY);
  fStart = start;
}

void Prong::SetStart(double v0, double z0)
{
  ONYX_ASSERT(fView == geo::kX || fView == geo::kY);
  fStart = fView == geo::kX ? TVector3(v0, 0, z0) : TVector3(0, v0, z0);
}

void Prong::SetDir(TVector3 dir)
{
  ONYX_ASSERT(fView == geo::kXorY);
  fDir = dir.Unit();
}

void Prong::SetDir(double dv, double dz)
{
  ONYX_ASSERT(fView == geo::kX || fView == geo::kY);
  fDir = (fView == geo::kX ? TVector3(dv, 0, dz) : TVector3(0, dv, dz)).Unit();
}

double Prong::W(const rb::CellHit* chit) const
{
  if (chit->View() == fView) return 0;
  double xyz[3];
  detail::CellCenter(*art::ServiceHandle<geo::Geometry>(), chit->Plane(), chit->Cell(), xyz);
  const double t = (xyz[2] - fStart.Z()) / fDir.Z();
  return chit->View() == geo::kX ? fStart.Y() + fDir.Y() * t : fStart.X() + fDir.X() * t;
}

double Prong::TotalLength() const
{
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  double length = 0;
  for (unsigned int i = 0; i < NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = Cell(i);
    double xyz[3];
    detail::CellCenter(geom, hit->Plane(), hit->Cell(), xyz);
    const TVector3 centre(xyz);
    const TVector3 axis = hit->View() == geo::kX ? TVector3(0, 1, 0) : TVector3(1, 0, 0);
    double s = 0;
    geo::ClosestApproach(fStart, fStart + fDir, centre, centre + axis, &s, nullptr, nullptr, nullptr);
    length = std::max(length, s);
  }
  return length;
}

}  // namespace rb
