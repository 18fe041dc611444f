// simfix::StraightDigits: raw digits for the fixture hits, so that raw-data consumers (the
// event display's raw drawer) have input without the readout simulation. One digit per hit
// under the module's label (conventionally "daq"): the hit's logical channel, the channel map's
// electronics channel, the hit's ADC and TDC; and one simulated rawdata::RawTrigger per event
// (window start 0, 550 µs long).
#include <memory>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class StraightDigits : public art::EDProducer {
public:
  explicit StraightDigits(const fhicl::ParameterSet& p)
    : art::EDProducer(p), fHitLabel(p.get<std::string>("HitLabel", "calhit"))
  {
    produces<std::vector<rawdata::RawDigit>>();
    produces<std::vector<rawdata::RawTrigger>>();
  }

  void produce(art::Event& evt) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    const auto* cmap = daqchannelmap::DAQChannelMap::getInstance(geom.DetId());
    const auto& hits = *evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
    auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
    digits->reserve(hits.size());
    for (const rb::CellHit& h : hits) {
      const auto lchan = daqchannelmap::DAQChannelMap::encodeLChan(geom.DetId(), h.Plane(), h.Cell());
      digits->emplace_back(lchan, cmap->ToDChan(lchan), std::vector<int16_t>{h.ADC()}, h.NTDC() ? h.TDC() : 0);
    }
    auto trigger = std::make_unique<std::vector<rawdata::RawTrigger>>(1);
    trigger->front().fTriggerRange_TriggerLength = 1100;
    trigger->front().fTriggerMask_MCBit = true;
    evt.put(std::move(digits));
    evt.put(std::move(trigger));
  }

private:
  std::string fHitLabel;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::StraightDigits)
