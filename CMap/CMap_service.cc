#include "CMap/CMap.h"

#include "CMap/ConfiguredGeometry.h"

#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "cetlib_except/exception.h"
#include "OnyxDAQConventions/DAQConventions.h"

namespace cmap {

CMap::CMap(fhicl::ParameterSet const& pset, art::ActivityRegistry& reg) : fRun(0), fDetID(0)
{
  reconfigure(pset);
  fFollowGeometry = ConfiguredGeometry() != nullptr;
  reg.sPreBeginRun.watch(this, &CMap::preBeginRun);
}

void CMap::reconfigure(fhicl::ParameterSet const& pset)
{
  const std::string detector = pset.get<std::string>("Detector", "");
  if (!detector.empty() && !onyxdaq::cnv::DetInfo::DetNameOk(detector))
    throw cet::exception("CMap") << "\"Detector\": unknown detector name \"" << detector << "\"\n";
  fDetID = detector.empty() ? 0 : onyxdaq::cnv::DetInfo::GetId(detector);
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
  if (fFollowGeometry) fDetID = art::ServiceHandle<geo::Geometry>()->DetId();
}

}  // namespace cmap

DEFINE_ART_SERVICE(cmap::CMap)
