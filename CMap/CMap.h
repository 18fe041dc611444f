// The channel-map service: plane and cell of a raw hit, and the electronics channel map of the
// current run's detector (docs/channel-map.md). Modules reach it through art::ServiceHandle.
#pragma once

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

#include <cstdint>
#include <string>

namespace art {
class ActivityRegistry;
class Run;
}  // namespace art

namespace cmap {

class CMap {
public:
  /// Keys (all optional): "Detector" (detector name such as "FarDet", default "": unknown; used
  /// only in jobs without the geometry service) and "XMLFile" (string, default empty; kept, not
  /// read). An unknown detector name throws cet::exception of category "CMap". In a job with the
  /// geometry service, the detector of each run is the geometry's (after it has loaded the run).
  CMap(fhicl::ParameterSet const& pset, art::ActivityRegistry& reg);

  void reconfigure(fhicl::ParameterSet const& pset);

  /// The channel map of the service's current detector. Never null.
  daqchannelmap::DAQChannelMap* Map() const
  {
    return daqchannelmap::DAQChannelMap::getInstance(fDetID);
  }

  /// Plane of a raw digit, decoded from its logical channel (`Channel()`), never from its
  /// electronics channel word, which simulated and converted digits may leave at 0.
  uint16_t GetPlane(const rawdata::RawDigit* digit) const
  {
    return static_cast<uint16_t>(daqchannelmap::DAQChannelMap::getPlane(digit->Channel()));
  }
  /// Cell of a raw digit, decoded from its logical channel.
  uint16_t GetCell(const rawdata::RawDigit* digit) const
  {
    return static_cast<uint16_t>(daqchannelmap::DAQChannelMap::getCell(digit->Channel()));
  }

  /// Called with a run's detector id at the start of the run: with `update` set, `Map()` serves
  /// detector `det` from then on. Returns true when `det` was already the service's detector.
  bool TestDetID(int det, bool update);

  int DetId() const { return fDetID; }
  int RunNumber() const { return fRun; }

private:
  void preBeginRun(art::Run const& run);

  int fRun;
  std::string fXMLFile;
  int fDetID;
  bool fFollowGeometry = false;  ///< take the detector from the geometry service at each run
};

}  // namespace cmap

DECLARE_ART_SERVICE(cmap::CMap, LEGACY)
