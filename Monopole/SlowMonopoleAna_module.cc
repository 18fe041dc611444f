// mono::SlowMonopoleAna: per event, the number of selected hits and of slow-monopole decisions,
// and each decision's entry and exit time after the raw-trigger start, in microseconds.
#include <iostream>
#include <vector>

#include "RawData/RawTrigger.h"
#include "TriggerHits/DAQHit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace mono {

class SlowMonopoleAna : public art::EDAnalyzer {
public:
  explicit SlowMonopoleAna(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset) {}

  void analyze(const art::Event& evt) override
  {
    constexpr double tdc_to_us = 0.015625;
    constexpr uint64_t deltaT = 300;  // the decisions' padding: 2 x 300 ticks each side

    const auto raw_triggers = evt.getValidHandle<std::vector<rawdata::RawTrigger>>("daq");
    if (raw_triggers->size() != 1)
      throw cet::exception("SlowMonopoleAna")
          << "event " << evt.id() << " has " << raw_triggers->size()
          << " raw triggers under \"daq\": condition \"raw_triggers->size() == 1\" failed\n";
    const onyxddt::TDC event_time(raw_triggers->front().fTriggerTimingMarker_TimeStart);

    art::Handle<std::vector<onyxddt::TriggerDecision>> decisions;
    if (!evt.getByLabel("smmtrigger", decisions)) {
      std::cout << "KR: No Trigger Decision!" << std::endl;
      return;
    }
    const auto hits = evt.getValidHandle<std::vector<onyxddt::DAQHit>>(art::InputTag("smmhighadcfilter", "HEHits"));

    std::cout << "KR: Triggered Event " << evt.event() << "\nKR:  N Hits      = " << hits->size()
              << "\nKR:  N Decisions = " << decisions->size();
    for (const auto& d : *decisions) {
      const uint64_t t0 = onyxddt::TDC(d.start() + 2 * deltaT) - event_time;
      const uint64_t t1 = onyxddt::TDC(d.start() + d.duration() - 2 * deltaT) - event_time;
      std::cout << "\nKR:     t0 = " << double(t0) * tdc_to_us << "\nKR:     t1 = " << double(t1) * tdc_to_us
                << std::endl;
    }
    std::cout << std::endl;
  }
};

}  // namespace mono

DEFINE_ART_MODULE(mono::SlowMonopoleAna)
