// The trigger record of one event: the start and length of the readout window, the trigger type
// and the simulation flag.
#pragma once

#include <cstdint>

namespace rawdata {

class RawTrigger {
public:
  RawTrigger() = default;
  virtual ~RawTrigger() = default;

  /// Start of the trigger window in TDC ticks (64 per microsecond).
  uint64_t TDCT0() const { return fTriggerTimingMarker_TimeStart; }

  uint64_t fTriggerTimingMarker_TimeStart = 0;  ///< window start, TDC ticks of 1/64 us
  uint32_t fTriggerRange_TriggerLength = 0;     ///< window length in units of 0.5 us
  uint8_t fTriggerMask_TriggerType = 0;         ///< trigger type
  bool fTriggerMask_MCBit = false;              ///< simulated event
};

}  // namespace rawdata
