// evdb::ColorScale: maps a value in [lo, hi] onto n colours (TColor indices allocated when the
// scale is made). Palettes: kRainbow (hue 270 down to 0), kInvRainbow (0 up to 270), kLinGray
// (dark to light grey), kFocus (a fixed ramp dark blue, sky blue, green, gold, red) and kCustom
// (hue p1 -> p2 and lightness p3 -> p4, full saturation). Scales: kLinear, kLog (a low edge
// <= 0 is taken as 1) and kSqrt. Values below lo get the underflow colour, above hi the
// overflow colour; by default the first and last colours.
#pragma once

#include <vector>

namespace evdb {

class ColorScale {
 public:
  enum Palette { kRainbow = 0, kInvRainbow = 1, kLinGray = 2, kFocus = 15, kCustom = 16 };
  enum Scale { kLinear = 0, kLog = 1, kSqrt = 2 };

  ColorScale(double lo, double hi, int palette = kRainbow, int scale = kLinear, int n = 10, double p1 = 0,
             double p2 = 0, double p3 = 0, double p4 = 0);

  int GetColor(double x) const;
  int operator()(double x) const { return GetColor(x); }
  void SetUnderFlowColor(int c) { fUnderFlowColor = c; }
  void SetOverFlowColor(int c) { fOverFlowColor = c; }
  bool InBounds(double x) const { return x >= fLo && x <= fHi; }
  double Min() const { return fLo; }
  double Max() const { return fHi; }
  int Scale() const { return fScale; }
  int NColors() const { return static_cast<int>(fColors.size()); }
  /// Colour i of the palette (0 ... NColors() - 1).
  int Color(int i) const { return fColors[i]; }

 private:
  double Transform(double x) const;

  double fLo, fHi;
  int fScale;
  std::vector<int> fColors;
  int fUnderFlowColor, fOverFlowColor;
};

}  // namespace evdb
