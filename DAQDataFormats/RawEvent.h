// The raw event, its trigger block and the trigger's range record: the accessors the system's
// modules call (read an event from a buffer, its partition, its trigger length). Each object
// carries the reader functions of the format version it was set up for, as plain function
// pointers: GCC's flow analysis loses track of an initialised member-function pointer under the
// sanitizers and warns of a use before initialisation. The buffer layout is described in
// docs/geometry-model.md ("DAQ raw event buffer").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DAQDataFormats/DataFormatException.h"

namespace daqdataformats {

/// First word of a raw event buffer: this marker in the upper 16 bits, the version in the lower.
constexpr uint32_t kRawEventMarker = 0x0E7E0000u;
constexpr uint32_t kRawEventWords = 5;

class RawTriggerRange {
public:
  /// Trigger length (in 500 ns ticks) of the event the range was read from.
  uint32_t getTriggerLength() const { return fGetTriggerLength(*this); }
  void setV0(uint32_t start, uint32_t length)
  {
    fStart = start;
    fLength = length;
  }
  uint32_t getTriggerStart() const { return fStart; }

private:
  static uint32_t getTriggerLengthV0(const RawTriggerRange& r) { return r.fLength; }
  uint32_t (*fGetTriggerLength)(const RawTriggerRange&) = &getTriggerLengthV0;
  uint32_t fStart = 0;
  uint32_t fLength = 0;
};

namespace version0 {
class RawTrigger {
public:
  /// The range record of this trigger block.
  RawTriggerRange* getTriggerRange() const { return const_cast<RawTriggerRange*>(&fRange); }
  RawTriggerRange& range() { return fRange; }

private:
  RawTriggerRange fRange;
};
}  // namespace version0

typedef version0::RawTrigger RawTrigger;

class RawEvent {
public:
  RawEvent() = default;
  /// A reader of buffers of at most `bufferSize` bytes written in a format version up to
  /// `version` (version 0 is the only layout, so every version reads it).
  RawEvent(uint32_t bufferSize, uint32_t version) : fCapacity(bufferSize), fVersion(version) {}

  /// Reads an event from `buffer` (kRawEventWords 32-bit words); returns the first byte after it.
  /// Throws DataFormatException for a buffer that is no version-0 raw event.
  void* readData(const void* buffer) { return fReadData(*this, buffer); }
  /// The same for a buffer of `size` bytes: a null buffer, one shorter than a raw event or longer
  /// than the reader's capacity throws DataFormatException before a byte is read.
  void* readData(const void* buffer, std::size_t size)
  {
    if (buffer == nullptr || size < kRawEventWords * sizeof(uint32_t))
      throw DataFormatException(__PRETTY_FUNCTION__, __FILE__, __LINE__,
                                "buffer of " + std::to_string(buffer ? size : 0) + " bytes is shorter than a raw event (" +
                                    std::to_string(kRawEventWords * sizeof(uint32_t)) + " bytes)",
                                "RawEvent", "");
    if (fCapacity != 0 && size > fCapacity)
      throw DataFormatException(__PRETTY_FUNCTION__, __FILE__, __LINE__,
                                "buffer of " + std::to_string(size) + " bytes exceeds the reader's capacity of " +
                                    std::to_string(fCapacity) + " bytes",
                                "RawEvent", "");
    return readData(buffer);
  }
  uint32_t capacity() const { return fCapacity; }  ///< 0: no limit
  uint32_t readerVersion() const { return fVersion; }
  RawTrigger* getTrigger() { return fGetTrigger(*this); }
  uint32_t getPartition() const { return fGetPartition(*this); }

private:
  static void* readDataV0(RawEvent& e, const void* buffer)
  {
    uint32_t w[kRawEventWords];
    std::memcpy(w, buffer, sizeof w);
    if ((w[0] & 0xFFFF0000u) != kRawEventMarker || (w[0] & 0xFFFFu) != 0)
      throw DataFormatException(__PRETTY_FUNCTION__, __FILE__, __LINE__, "buffer does not start a version-0 raw event",
                                "RawEvent", "");
    e.fPartition = w[1];
    e.fTrigger.range().setV0(w[2], w[3]);
    return static_cast<char*>(const_cast<void*>(buffer)) + sizeof w;
  }
  static RawTrigger* getTriggerV0(RawEvent& e) { return &e.fTrigger; }
  static uint32_t getPartitionV0(const RawEvent& e) { return e.fPartition; }

  void* (*fReadData)(RawEvent&, const void*) = &readDataV0;
  RawTrigger* (*fGetTrigger)(RawEvent&) = &getTriggerV0;
  uint32_t (*fGetPartition)(const RawEvent&) = &getPartitionV0;
  uint32_t fPartition = 0;
  RawTrigger fTrigger;
  uint32_t fCapacity = 0;
  uint32_t fVersion = 0;
};

/// A version-0 raw event buffer of the given partition and trigger range (fixtures, tests).
inline std::vector<char> WriteRawEventV0(uint32_t partition, uint32_t triggerStart, uint32_t triggerLength)
{
  const uint32_t w[kRawEventWords] = {kRawEventMarker, partition, triggerStart, triggerLength, 0};
  const char* bytes = reinterpret_cast<const char*>(w);
  return std::vector<char>(bytes, bytes + sizeof w);
}

}  // namespace daqdataformats
