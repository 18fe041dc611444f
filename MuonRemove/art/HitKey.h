// The identity of a hit across the full and the muon-removed event, whose hits are different
// objects: plane, cell and the first TDC value, packed into one 64-bit key.
#pragma once

#include <cstdint>

namespace murem {

inline uint64_t HitKey(uint16_t plane, uint16_t cell, int32_t tdc)
{
  return (uint64_t(plane) << 48) | (uint64_t(cell) << 32) | uint32_t(tdc);
}

}  // namespace murem
