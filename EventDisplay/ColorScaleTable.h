// evd::ColorScaleTable: the display's four process-wide colour scales (raw and calibrated hit
// time in µs, raw and calibrated charge), made on first use and replaced by the Make calls.
// A reference taken before a Make call no longer names the current scale after it.
#pragma once

#include "nutools/EventDisplayBase/ColorScale.h"

namespace evd {

class ColorScaleTable {
public:
  static const evdb::ColorScale& RawT();
  static const evdb::ColorScale& CalT();
  static const evdb::ColorScale& RawQ();
  static const evdb::ColorScale& CalQ();
  /// Time scales: the focus palette, linear, 40 colours.
  static void MakeRawT(double lo, double hi);
  static void MakeCalT(double lo, double hi);
  /// Charge scales: the custom palette (hue 60 -> -120, lightness 0.25 -> 0.75), log, 20 colours.
  static void MakeRawQ(double lo, double hi);
  static void MakeCalQ(double lo, double hi);
};

/// Colour index of a dimmed object.
constexpr int kDimColor = 18;

}  // namespace evd
