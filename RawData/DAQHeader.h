// The data-acquisition header of one event. Declared by the raw-data input stages; nothing in the
// system fills or reads more than its presence, so it carries the few identifiers a reader of a
// raw event has at hand.
#pragma once

#include <cstdint>

namespace rawdata {

class DAQHeader {
public:
  DAQHeader() = default;
  virtual ~DAQHeader() = default;

  uint32_t Status() const { return fStatus; }
  uint32_t Partition() const { return fPartition; }
  void SetStatus(uint32_t status) { fStatus = status; }
  void SetPartition(uint32_t partition) { fPartition = partition; }

  uint32_t fStatus = 0;     ///< status word of the event
  uint32_t fPartition = 0;  ///< DAQ partition
};

}  // namespace rawdata
