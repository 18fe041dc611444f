#include "CMap/CMap.h"

#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"

namespace cmap {

CMap::CMap(fhicl::ParameterSet const& pset, art::ActivityRegistry& reg) : fRun(0), fDetID(0)
{
  reconfigure(pset);
  reg.sPreBeginRun.watch(this, &CMap::preBeginRun);
}

void CMap::reconfigure(fhicl::ParameterSet const& pset)
{
  fDetID = pset.get<int>("DetectorId", 0);
  fXMLFile = pset.get<std::string>("XMLFile", "");
}

bool CMap::TestDetID(int det, bool update)
{
  const bool same = det == fDetID;
  if (update) fDetID = det;
  return same;
}

void CMap::preBeginRun(art::Run const& run)
{
  fRun = static_cast<int>(run.run());
}

}  // namespace cmap

DEFINE_ART_SERVICE(cmap::CMap)
