#include "nutools/EventDisplayBase/ColorScale.h"

#include <algorithm>
#include <cmath>

#include "TColor.h"

namespace evdb {

namespace {

int Hls(double h, double l, double s) {
  float r, g, b;
  TColor::HLStoRGB(static_cast<float>(h), static_cast<float>(l), static_cast<float>(s), r, g, b);
  return TColor::GetColor(r, g, b);
}

int Focus(double t) {
  static const double anchors[5][3] = {{0.1, 0.1, 0.5}, {0.0, 0.6, 1.0}, {0.0, 0.8, 0.2}, {1.0, 0.85, 0.0}, {0.85, 0.0, 0.0}};
  const double x = std::clamp(t, 0.0, 1.0) * 4;
  const int i = std::min(3, static_cast<int>(x));
  const double f = x - i;
  auto mix = [&](int k) { return static_cast<float>(anchors[i][k] + f * (anchors[i + 1][k] - anchors[i][k])); };
  return TColor::GetColor(mix(0), mix(1), mix(2));
}

}  // namespace

ColorScale::ColorScale(double lo, double hi, int palette, int scale, int n, double p1, double p2, double p3, double p4)
    : fLo(lo), fHi(hi), fScale(scale) {
  if (fScale == kLog && fLo <= 0) fLo = 1;
  if (n < 1) n = 1;
  fColors.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double t = n > 1 ? double(i) / (n - 1) : 0;
    switch (palette) {
      case kInvRainbow: fColors.push_back(Hls(270 * t, 0.5, 1)); break;
      case kLinGray: fColors.push_back(Hls(0, 0.1 + 0.8 * t, 0)); break;
      case kFocus: fColors.push_back(Focus(t)); break;
      case kCustom: fColors.push_back(Hls(p1 + t * (p2 - p1), p3 + t * (p4 - p3), 1)); break;
      case kRainbow:
      default: fColors.push_back(Hls(270 * (1 - t), 0.5, 1)); break;
    }
  }
  fUnderFlowColor = fColors.front();
  fOverFlowColor = fColors.back();
}

double ColorScale::Transform(double x) const {
  switch (fScale) {
    case kLog: return std::log10(x);
    case kSqrt: return std::sqrt(x);
    default: return x;
  }
}

int ColorScale::GetColor(double x) const {
  if (!(x >= fLo)) return fUnderFlowColor;  // NaN counts as below
  if (x > fHi) return fOverFlowColor;
  const double a = Transform(fLo), b = Transform(fHi);
  if (!(b > a)) return fColors.front();
  const int n = NColors();
  const int i = static_cast<int>((Transform(x) - a) / (b - a) * n);
  return fColors[std::clamp(i, 0, n - 1)];
}

}  // namespace evdb
