// The start of an event's raw trigger, which the trigger truth checks subtract from absolute hit
// TDCs to compare them with deposit times (those count from the readout window). Without a raw
// trigger under the label the start is 0, so hit times are compared as they are, with one
// warning per job.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RawData/RawTrigger.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace zir {

class TriggerStart {
public:
  TriggerStart(std::string label, std::string module) : fLabel(std::move(label)), fModule(std::move(module)) {}

  /// The first raw trigger's start in TDC ticks, or 0 (with the job's one warning).
  uint64_t operator()(const art::Event& evt)
  {
    art::Handle<std::vector<rawdata::RawTrigger>> triggers;
    if (evt.getByLabel(fLabel, triggers) && !triggers->empty()) return triggers->front().fTriggerTimingMarker_TimeStart;
    if (!fWarned) {
      fWarned = true;
      mf::LogWarning(fModule) << "no raw trigger under \"" << fLabel
                              << "\": hit TDCs are compared with deposit times as they are";
    }
    return 0;
  }

private:
  std::string fLabel, fModule;
  bool fWarned = false;
};

}  // namespace zir
