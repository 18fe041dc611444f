// Test producer: raw digits of known channels for the hit-maker jobs. Each entry of "Digits" is
// [plane, cell, version, first sample, tdc]; version 0 gives one sample, other versions four
// samples rising from 10 to the first sample's height. "Simulated" sets the simulation bit;
// "EmptyEvents" lists event numbers that get an empty collection; "StoreGeometry" (default
// false) records the geometry with each run (sumdata::RunData with its GDML text).
#include <algorithm>
#include <memory>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "SummaryData/RunData.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace calhittest {

class TestDigitMaker : public art::EDProducer {
public:
  explicit TestDigitMaker(const fhicl::ParameterSet& pset)
    : fDigits(pset.get<std::vector<std::vector<int>>>("Digits")), fSimulated(pset.get<bool>("Simulated")),
      fEmptyEvents(pset.get<std::vector<unsigned int>>("EmptyEvents", {})),
      fStoreGeometry(pset.get<bool>("StoreGeometry", false))
  {
    produces<std::vector<rawdata::RawDigit>>();
    if (fStoreGeometry) produces<sumdata::RunData, art::InRun>();
  }

  void beginRun(art::Run& run) override
  {
    if (!fStoreGeometry) return;
    art::ServiceHandle<geo::Geometry> geom;
    run.put(std::make_unique<sumdata::RunData>(geom->DetId(), geom->FileBaseName(), geom->ExtractGDML()));
  }

  void produce(art::Event& evt) override
  {
    auto out = std::make_unique<std::vector<rawdata::RawDigit>>();
    const bool empty = std::find(fEmptyEvents.begin(), fEmptyEvents.end(), evt.event()) != fEmptyEvents.end();
    const int det = art::ServiceHandle<geo::Geometry>()->DetId();
    for (const std::vector<int>& d : fDigits) {
      if (empty) break;
      const unsigned int lchan = daqchannelmap::DAQChannelMap::encodeLChan(det, unsigned(d.at(0)), unsigned(d.at(1)));
      const int version = d.at(2), height = d.at(3);
      std::vector<int16_t> adc;
      if (version == 0) adc = {int16_t(height)};
      else adc = {10, int16_t(10 + height / 4), int16_t(10 + height / 2), int16_t(10 + height)};
      rawdata::RawDigit digit(lchan, 0, adc, d.at(4));
      digit.SetVersion(uint8_t(version));
      if (fSimulated) digit.SetMC();
      out->push_back(digit);
    }
    evt.put(std::move(out));
  }

private:
  std::vector<std::vector<int>> fDigits;
  bool fSimulated;
  std::vector<unsigned int> fEmptyEvents;
  bool fStoreGeometry;
};

}  // namespace calhittest

DEFINE_ART_MODULE(calhittest::TestDigitMaker)
