// Start values shared by the record classes: floating fields that no writer filled hold a
// signalling NaN (float 0x7FA00000, double 0x7FF4000000000000), so an unfilled field cannot be
// mistaken for a measured value. Compare such fields by their bits: reading a signalling NaN
// arithmetically raises the invalid-operation flag.
#pragma once

#include <limits>

namespace zev {

inline constexpr float kSignalingNaNF = std::numeric_limits<float>::signaling_NaN();
inline constexpr double kSignalingNaN = std::numeric_limits<double>::signaling_NaN();

}  // namespace zev
