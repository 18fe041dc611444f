// One raw data-acquisition event as it was read, byte for byte.
#pragma once

#include <utility>
#include <vector>

namespace rawdata {

class FlatDAQData {
public:
  FlatDAQData() = default;
  explicit FlatDAQData(std::vector<char> buffer) : fRawBuffer(std::move(buffer)) {}

  /// Address of the first byte of the buffer (null when it is empty), for readers of the raw format.
  void* getRawBufferPointer() { return fRawBuffer.data(); }
  const void* getRawBufferPointer() const { return fRawBuffer.data(); }

  std::vector<char> fRawBuffer;
};

}  // namespace rawdata
