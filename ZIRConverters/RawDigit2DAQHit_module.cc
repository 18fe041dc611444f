// raw2daq::RawDigit2DAQHit: one trigger-side hit per raw digit, with the electronics channel of
// the digit's logical channel and the absolute time (raw-trigger start plus digit TDC).
#include <memory>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "SummaryData/RunData.h"
#include "TriggerHits/DAQHit.h"
#include "ZIRConverters/func/Conversions.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace raw2daq {

class RawDigit2DAQHit : public art::EDProducer {
public:
  /// Key "RawDigitLabel" (required): input tag of both the raw digits and the raw trigger.
  explicit RawDigit2DAQHit(const fhicl::ParameterSet& pset)
    : fRawDigitLabel(pset.get<std::string>("RawDigitLabel"))
  {
    mf::LogInfo("RawDigit2DAQHit") << "=== raw2daq:::RawDigit2DAQHit instantiate";
    mf::LogInfo("RawDigit2DAQHit") << "\t RawDigitLabel: " << fRawDigitLabel;
    produces<std::vector<onyxddt::DAQHit>>("");
  }
  ~RawDigit2DAQHit() override = default;

  void beginRun(art::Run& run) override
  {
    std::vector<art::Handle<sumdata::RunData>> rdcol;
    run.getManyByType(rdcol);
    // Input data can lack the summary: a job failure with its files closed, not an abort.
    if (rdcol.empty())
      throw cet::exception("RawDigit2DAQHit")
          << "run " << run.run() << " has no sumdata::RunData: condition \"!rdcol.empty()\" failed\n";
    fDetId = rdcol.front()->DetId();
    art::ServiceHandle<cmap::CMap>()->TestDetID(fDetId, true);
  }

  void produce(art::Event& evt) override
  {
    art::Handle<std::vector<rawdata::RawDigit>> digits;
    evt.getByLabel(fRawDigitLabel, digits);
    art::Handle<std::vector<rawdata::RawTrigger>> RawTriggers;
    evt.getByLabel(fRawDigitLabel, RawTriggers);
    if (RawTriggers->size() != 1)
      throw cet::exception("RawDigit2DAQHit")
          << "event " << evt.id() << " has " << RawTriggers->size() << " raw triggers under \"" << fRawDigitLabel
          << "\": condition \"RawTriggers->size()==1\" failed\n";
    const uint64_t eventTime = RawTriggers->front().fTriggerTimingMarker_TimeStart;

    auto hits = std::make_unique<std::vector<onyxddt::DAQHit>>();
    FillDAQHits(digits, *hits, eventTime);
    evt.put(std::move(hits));
  }

private:
  void FillDAQHits(const art::Handle<std::vector<rawdata::RawDigit>>& digits, std::vector<onyxddt::DAQHit>& hits,
                   uint64_t eventTime) const
  {
    const daqchannelmap::DAQChannelMap* map = art::ServiceHandle<cmap::CMap>()->Map();
    hits.reserve(digits->size());
    const auto n = static_cast<uint32_t>(digits->size());
    for (uint32_t i = 0; i < n; ++i) {
      const rawdata::RawDigit& d = (*digits)[i];
      if (d.NTDC() == 0)
        throw cet::exception("RawDigit2DAQHit")
            << "raw digit " << i << " (logical channel " << d.Channel() << ", plane "
            << daqchannelmap::DAQChannelMap::getPlane(d.Channel()) << " cell "
            << daqchannelmap::DAQChannelMap::getCell(d.Channel()) << ") under \"" << fRawDigitLabel
            << "\" has no TDC value, so it has no time\n";
      const daqchannelmap::dchan chan = map->ToDChan(d.Channel());
      hits.emplace_back(fDetId, chan, onyxddt::ADC(zirconv::HitADC(d.ADC())),
                        onyxddt::TDC(zirconv::HitTime(eventTime, d.TDC())));
    }
  }

  std::string fRawDigitLabel;
  onyxdaq::cnv::DetId fDetId = onyxdaq::cnv::kUNKNOWN_DET;
};

}  // namespace raw2daq

DEFINE_ART_MODULE(raw2daq::RawDigit2DAQHit)
