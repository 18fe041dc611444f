#include "Utilities/BeamSpillVeto.h"

#include <iostream>

#include "Geometry/Geometry.h"
#include "OnyxTimeUtils/OnyxTimeUtils.h"
#include "RawData/RawTrigger.h"
#include "TH1F.h"
#include "TolvBeam/TolvBeam.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace util {

BeamSpillVeto::BeamSpillVeto(const fhicl::ParameterSet& pset, std::string name, int bins)
  : fRawDataLabel(pset.get<std::string>("RawDataLabel")),
    fVetoWindow(pset.get<double>("VetoWindow")),
    fName(std::move(name)),
    fBins(bins)
{
  const double window = pset.get<double>("DBTimeWindow");
  const std::string url = pset.get<std::string>("URL");
  const std::string bundle = pset.get<std::string>("Bundle");
  fFolder = art::ServiceHandle<tolvbeam_ns::TolvBeam>()->getBeamFolder(bundle, url, window);
}

BeamSpillVeto::~BeamSpillVeto()
{
  if (fTotTrigs != 0)
    std::cout << fName << ": of " << fTotTrigs << " triggers, rejected " << fRejTrigs << " ("
              << Percentage(fRejTrigs, fTotTrigs) << "%)" << std::endl;
}

void BeamSpillVeto::beginJob()
{
  fClosest = art::ServiceHandle<art::TFileService>()->make<TH1F>("closest", ";#Deltat (sec)", fBins, -0.01, 0.01);
}

bool BeamSpillVeto::filter(art::Event& evt)
{
  if (!evt.isRealData()) return true;
  ++fTotTrigs;
  art::Handle<std::vector<rawdata::RawTrigger>> trigv;
  evt.getByLabel(art::InputTag(fRawDataLabel), trigv);
  if (trigv->empty())
    throw cet::exception(fName) << "assertion failed: !trigv->empty() (no raw trigger in event " << evt.id() << ")";
  const rawdata::RawTrigger& trig = trigv->front();
  timespec ts;
  const unsigned long clock = trig.fTriggerTimingMarker_TimeStart;
  onyxdaq::timeutils::convertOnyxTimeToUnixTime(clock, ts);
  const double t = ts.tv_sec + ts.tv_nsec * 1e-9;
  const double tof = art::ServiceHandle<geo::Geometry>()->DetId() == onyxdaq::cnv::kFARDET ? 0.0027 : 0;
  double closest;
  try {
    closest = closestSpill(t, tof);
  } catch (const std::exception&) {
    mf::LogError(fName) << "Exception getting spill times. Vetoing event to be safe";
    return false;
  }
  if (trig.fTriggerMask_TriggerType == 0 && std::fabs(closest) > fVetoWindow)
    mf::LogWarning(fName) << "This is a Tarn trigger, but the closest spill is " << closest << " seconds away.";
  if (fClosest) fClosest->Fill(closest);
  const bool reject = fVetoWindow > std::fabs(closest);
  if (reject) ++fRejTrigs;
  return !reject;
}

}  // namespace util
