#include "RunHistoryService/RunHistoryService.h"

#include "CMap/ConfiguredGeometry.h"

#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace onyx::dbi {

RunHistoryService::RunHistoryService(fhicl::ParameterSet const& pset, art::ActivityRegistry& reg)
{
  reconfigure(pset);
  fFollowGeometry = cmap::ConfiguredGeometry() != nullptr;
  reg.sPreBeginRun.watch(this, &RunHistoryService::preBeginRun);
}

void RunHistoryService::reconfigure(fhicl::ParameterSet const& pset)
{
  const std::string detector = pset.get<std::string>("Detector", "");
  if (!detector.empty() && !onyxdaq::cnv::DetInfo::DetNameOk(detector))
    throw cet::exception("RunHistoryService")
        << "\"Detector\": unknown detector name \"" << detector << "\"\n";
  fDetector = static_cast<onyxdaq::cnv::DetId>(
      detector.empty() ? 0 : onyxdaq::cnv::DetInfo::GetId(detector));

  SetIfAnyMasking(pset.get<bool>("UseMasking", false));
  SetAnalysisDiBlockMasking(pset.get<bool>("AnalysisDiBlockMasking", false));
  SetIfCustomMasking(pset.get<bool>("CustomMasking", false));
  SetCustomMask(pset.get<std::vector<bool>>("CustomMask", {}));
  SetBadChanVersion(pset.get<std::string>("BadChanVersion", ""));
  SetDBInfo(pset.get<std::string>("DBName", ""), pset.get<std::string>("DBHost", ""),
            pset.get<std::string>("DBUser", ""), pset.get<std::string>("DBPort", ""));
  SetTimeQueries(pset.get<bool>("TimeQueries", false));
  SetTimeParsing(pset.get<bool>("TimeParsing", false));
}

void RunHistoryService::BeginRun(int run, onyxdaq::cnv::DetId det)
{
  SetRunNumber(run);
  SetDetector(det);
  SetDataType(run >= 10000 && run <= 999999 ? kDataOnly : kMCOnly);
}

void RunHistoryService::preBeginRun(art::Run const& run)
{
  const auto det = fFollowGeometry ? art::ServiceHandle<geo::Geometry>()->DetId() : fDetector;
  BeginRun(static_cast<int>(run.run()), det);
}

}  // namespace onyx::dbi

DEFINE_ART_SERVICE(onyx::dbi::RunHistoryService)
