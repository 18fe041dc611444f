// The arithmetic of the library replay source: where the image goes in the detector and which ADC
// sample gives a stored charge back through the calibrator.
#pragma once

#include <cstdint>
#include <limits>

namespace lem {

/// Detector plane and cell of image plane 0, cell 0: the 256 x 256 image centred on a detector of
/// `nPlanes` planes whose plane 0 has `nCells` cells (negative when the detector is smaller).
struct ReplayOrigin {
  ReplayOrigin(int nPlanes, int nCells) : plane0(nPlanes / 2 - 128), cell0(nCells / 2 - 128) {}
  int plane0;
  int cell0;
};

/// The ADC sample that makes `pecorr` out of a cell whose ADC 100 calibrates to `control` (> 0):
/// 100 * pecorr (in single precision) / control, truncated toward zero. A charge beyond the
/// 16-bit range saturates at 32767 and sets `saturated`, instead of wrapping to a wrong charge.
inline int16_t ReplayADC(float pecorr, double control, bool& saturated) {
  const double adc = double(100.f * pecorr) / control;
  saturated = !(adc <= std::numeric_limits<int16_t>::max());
  if (saturated) return std::numeric_limits<int16_t>::max();
  return int16_t(adc);
}

}  // namespace lem
