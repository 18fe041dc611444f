// Deterministic contents for the split-branch tests, signalling NaNs in some entries.
#pragma once

#include <cstdint>
#include <cstring>

#include "SplitRecords.h"

namespace splittest {

inline float SignallingNaNf() {
  const uint32_t bits = 0x7FA00000u;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

inline double SignallingNaN() {
  const uint64_t bits = 0x7FF4000000000000ull;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

/// Entry `i`: i % 4 parts; every third entry carries signalling NaNs.
inline void FillEvent(Event& e, int i) {
  const bool nan = i % 3 == 0;
  e.id = i;
  e.weight = nan ? SignallingNaN() : 0.5 * i;
  e.mid.id = 100 + i;
  e.mid.weight = -1.0 * i;
  e.mid.energy = nan ? SignallingNaNf() : 0.25f * float(i);
  e.vtx.SetXYZ(i, nan ? SignallingNaN() : -i, 2.5);
  e.n = static_cast<unsigned char>(i % 5);
  delete[] e.counted;
  e.counted = e.n ? new int[e.n] : nullptr;
  for (int k = 0; k < e.n; ++k) e.counted[k] = i * 10 + k;
  for (int k = 0; k < 3; ++k) e.arr[k] = i + 0.125 * k;
  e.parts.assign(size_t(i % 4), Part());
  for (int k = 0; k < int(e.parts.size()); ++k) {
    Part& p = e.parts[size_t(k)];
    p.id = k;
    p.weight = nan ? SignallingNaN() : 1.5 * k;
    p.energy = float(i + k);
    p.start.SetXYZ(nan && k == 0 ? SignallingNaN() : k, i, -1.5);
    p.p4.SetPxPyPzE(k, -i, 0.5, 10.0 + k);
    p.best.pe = nan ? SignallingNaNf() : 0.5f * float(k);
    p.best.plane = static_cast<short>(i - k);
    p.xy[0] = float(k);
    p.xy[1] = -float(i);
    p.nadc = static_cast<unsigned char>((i + k) % 3);
    p.adc = p.nadc ? new short[p.nadc] : nullptr;
    for (int a = 0; a < p.nadc; ++a) p.adc[a] = static_cast<short>(-a - i);
    p.nhits = static_cast<unsigned short>(k % 3);
    p.hits = p.nhits ? new Hit[p.nhits] : nullptr;
    for (int h = 0; h < p.nhits; ++h) p.hits[h] = Hit{0.25f * float(h), static_cast<short>(h + k)};
    p.dedx.assign(size_t(k), 0.75f);
    p.tag = std::string(size_t(k), 't');
  }
}

}  // namespace splittest
