#include "RecoBase/HitList.h"

#include "RecoBase/detail/CellCenter.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace rb {

HitList::HitList(const rb::Cluster& clust, bool wbyq) : std::vector<rb::Hit2D>(clust.NCell())
{
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  for (unsigned int i = 0; i < clust.NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = clust.Cell(i);
    const geo::PlaneGeo& plane = *geom.Plane(hit->Plane());
    const geo::CellGeo& cell = detail::CellOf(plane, hit->Plane(), hit->Cell());
    double xyz[3];
    cell.GetCenter(xyz);
    const geo::View_t view = plane.View();
    const double xy = view == geo::kX ? xyz[0] : (view == geo::kY ? xyz[1] : 0);
    (*this)[i] = Hit2D(view, xy, xyz[2], hit->TNS(), cell.HalfW(), cell.HalfD(), wbyq ? hit->PE() : 1);
  }
}

void HitList::SetHit(unsigned int i, geo::View_t v, double xy, double z, double t, double cxy, double cz, double w)
{
  ONYX_ASSERT(i < size());
  (*this)[i] = Hit2D(v, xy, z, t, cxy, cz, w);
}

void HitMap::Add(const art::Ptr<rb::CellHit>& chit)
{
  auto [it, inserted] = fMap.emplace(Key(chit->Plane(), chit->Cell()), chit);
  if (!inserted && chit->PE() > it->second->PE()) it->second = chit;
}

void HitMap::Add(const art::PtrVector<rb::CellHit>& chits)
{
  for (const art::Ptr<rb::CellHit>& c : chits) Add(c);
}

void HitMap::Add(const rb::Cluster* clust)
{
  for (unsigned int i = 0; i < clust->NCell(); ++i) Add(clust->Cell(i));
}

art::Ptr<rb::CellHit> HitMap::Cell(unsigned int plane, unsigned int cell) const
{
  const auto it = fMap.find(Key(plane, cell));
  return it == fMap.end() ? art::Ptr<rb::CellHit>() : it->second;
}

}  // namespace rb
