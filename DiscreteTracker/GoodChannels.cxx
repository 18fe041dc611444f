#include "DiscreteTracker/GoodChannels.h"

#include "BadChanList/BadChanList.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"

namespace dt {

unsigned int GoodChannelCount::Count(const geo::GeometryBase& geom, const chaninfo::BadChanList& bad)
{
  unsigned int good = 0;
  for (unsigned int p = 0; p < geom.NPlanes(); ++p) {
    const unsigned int ncells = geom.Plane(p)->Ncells();
    for (unsigned int c = 0; c < ncells; ++c)
      if (!bad.IsBad(static_cast<int>(p), static_cast<int>(c))) ++good;
  }
  return good;
}

unsigned int GoodChannelCount::Get(const geo::GeometryBase& geom, const chaninfo::BadChanList& bad)
{
  if (bad.RunNumber() != fRun || &geom != fGeom || geom.NPlanes() != fNPlanes) {
    fCount = Count(geom, bad);
    fRun = bad.RunNumber();
    fGeom = &geom;
    fNPlanes = geom.NPlanes();
  }
  return fCount;
}

}  // namespace dt
