#include "TColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

ClassImp(TColor)

namespace {

struct Rgb {
  unsigned char r, g, b;
  bool defined;
};

constexpr Int_t kFirstRuntimeIndex = 1000;

// ROOT's colours 20-50 (pastel and earth tones), as components in 0..1.
constexpr double kStandard20to50[31][3] = {
    {0.8, 0.78, 0.67},  {0.8, 0.78, 0.67},  {0.76, 0.75, 0.66}, {0.73, 0.71, 0.64}, {0.7, 0.65, 0.59},
    {0.72, 0.64, 0.61}, {0.68, 0.6, 0.55},  {0.61, 0.56, 0.51}, {0.53, 0.4, 0.34},  {0.69, 0.81, 0.78},
    {0.52, 0.76, 0.64}, {0.54, 0.66, 0.63}, {0.51, 0.62, 0.55}, {0.68, 0.74, 0.78}, {0.48, 0.56, 0.6},
    {0.46, 0.54, 0.57}, {0.41, 0.51, 0.59}, {0.43, 0.48, 0.52}, {0.49, 0.6, 0.82},  {0.5, 0.5, 0.61},
    {0.67, 0.65, 0.75}, {0.83, 0.81, 0.53}, {0.87, 0.73, 0.53}, {0.74, 0.62, 0.51}, {0.78, 0.6, 0.49},
    {0.75, 0.51, 0.47}, {0.81, 0.37, 0.38}, {0.67, 0.56, 0.58}, {0.65, 0.47, 0.48}, {0.58, 0.41, 0.44},
    {0.83, 0.35, 0.33}};

// The circle colours (red, green, blue, yellow, magenta, cyan): offsets -10..+4 of the base.
// Each entry gives the (main, other) channel levels; the base's full channels take "main".
constexpr unsigned char kCircleLevels[15][2] = {
    {255, 204}, {255, 153}, {204, 153}, {255, 102}, {204, 102}, {153, 102}, {255, 51}, {204, 51},
    {153, 51},  {102, 51},  {255, 0},   {204, 0},   {153, 0},   {102, 0},   {51, 0}};

class Table {
 public:
  Table() : fColors(kFirstRuntimeIndex) {
    auto set = [&](Int_t i, double r, double g, double b) {
      fColors[i] = {Byte(r), Byte(g), Byte(b), true};
    };
    const double basic[10][3] = {{1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                 {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0.35, 0.83, 0.33}, {0.35, 0.33, 0.85}};
    for (Int_t i = 0; i < 10; ++i) set(i, basic[i][0], basic[i][1], basic[i][2]);
    // Greys 10-19.
    const double greys[10] = {0.999, 0.754, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95};
    set(10, greys[0], greys[0], greys[0]);
    set(11, 0.754, 0.715, 0.676);
    for (Int_t i = 12; i < 20; ++i) set(i, greys[i - 10], greys[i - 10], greys[i - 10]);
    for (Int_t i = 20; i <= 50; ++i) set(i, kStandard20to50[i - 20][0], kStandard20to50[i - 20][1], kStandard20to50[i - 20][2]);

    struct Circle {
      Int_t base;
      bool r, g, b;  // channels at the main level
    };
    const Circle circles[] = {{kRed, true, false, false},    {kGreen, false, true, false}, {kBlue, false, false, true},
                              {kYellow, true, true, false},  {kMagenta, true, false, true}, {kCyan, false, true, true}};
    for (const Circle& c : circles)
      for (Int_t k = 0; k < 15; ++k) {
        const unsigned char hi = kCircleLevels[k][0], lo = kCircleLevels[k][1];
        fColors[c.base + k - 10] = {c.r ? hi : lo, c.g ? hi : lo, c.b ? hi : lo, true};
      }
    // The rectangle colours: the base mixes a full, a 0.8 and an empty channel; offsets
    // -9..+10 lighten (towards white) or darken (towards black) it in even steps.
    struct Rect {
      Int_t base;
      double r, g, b;
    };
    const Rect rects[] = {{kOrange, 1, 0.8, 0}, {kSpring, 0.8, 1, 0}, {kTeal, 0, 1, 0.8},
                          {kAzure, 0, 0.8, 1},  {kViolet, 0.8, 0, 1}, {kPink, 1, 0, 0.8}};
    for (const Rect& c : rects)
      for (Int_t k = -9; k <= 10; ++k) {
        const double f = k < 0 ? -k / 10.0 : 0, d = k > 0 ? 1 - k / 12.0 : 1;
        set(c.base + k, (c.r + f * (1 - c.r)) * d, (c.g + f * (1 - c.g)) * d, (c.b + f * (1 - c.b)) * d);
      }
    // kGray and its three darker steps.
    const double grays[4] = {0.8, 0.6, 0.4, 0.2};
    for (Int_t k = 0; k < 4; ++k) set(kGray + k, grays[k], grays[k], grays[k]);
  }

  static unsigned char Byte(double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

  Int_t Find(unsigned char r, unsigned char g, unsigned char b) const {
    for (size_t i = 0; i < fColors.size(); ++i)
      if (fColors[i].defined && fColors[i].r == r && fColors[i].g == g && fColors[i].b == b) return static_cast<Int_t>(i);
    return -1;
  }
  Int_t Allocate(unsigned char r, unsigned char g, unsigned char b) {
    const Int_t found = Find(r, g, b);
    if (found >= 0) return found;
    fColors.push_back({r, g, b, true});
    ++fRuntime;
    return static_cast<Int_t>(fColors.size() - 1);
  }
  const Rgb* Get(Int_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= fColors.size() || !fColors[i].defined) return nullptr;
    return &fColors[i];
  }
  Int_t Runtime() const { return fRuntime; }

 private:
  std::vector<Rgb> fColors;
  Int_t fRuntime = 0;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

Int_t TColor::GetColor(Int_t r, Int_t g, Int_t b) {
  auto byte = [](Int_t v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); };
  return TheTable().Allocate(byte(r), byte(g), byte(b));
}

Int_t TColor::GetColor(Float_t r, Float_t g, Float_t b) {
  return TheTable().Allocate(Table::Byte(r), Table::Byte(g), Table::Byte(b));
}

Bool_t TColor::GetRGB(Int_t index, Float_t& r, Float_t& g, Float_t& b) {
  const Rgb* c = TheTable().Get(index);
  if (!c) {
    r = g = b = 0;
    return kFALSE;
  }
  r = c->r / 255.f;
  g = c->g / 255.f;
  b = c->b / 255.f;
  return kTRUE;
}

Bool_t TColor::IsDefined(Int_t index) { return TheTable().Get(index) != nullptr; }

std::string TColor::HexString(Int_t index) {
  const Rgb* c = TheTable().Get(index);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c ? c->r : 0, c ? c->g : 0, c ? c->b : 0);
  return buf;
}

Int_t TColor::GetNumberOfRuntimeColors() { return TheTable().Runtime(); }

void TColor::HLStoRGB(Float_t h, Float_t l, Float_t s, Float_t& r, Float_t& g, Float_t& b) {
  auto component = [](double n1, double n2, double hue) {
    hue = std::fmod(hue, 360.0);
    if (hue < 0) hue += 360;
    if (hue < 60) return n1 + (n2 - n1) * hue / 60;
    if (hue < 180) return n2;
    if (hue < 240) return n1 + (n2 - n1) * (240 - hue) / 60;
    return n1;
  };
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double m1 = 2 * l - m2;
  if (s == 0) {
    r = g = b = l;
    return;
  }
  r = static_cast<Float_t>(component(m1, m2, h + 120));
  g = static_cast<Float_t>(component(m1, m2, h));
  b = static_cast<Float_t>(component(m1, m2, h - 120));
}

ULong_t TColor::Number2Pixel(Int_t index) {
  Float_t r = 0, g = 0, b = 0;
  if (!GetRGB(index, r, g, b)) return 0;
  auto c = [](Float_t v) { return static_cast<ULong_t>(v * 255 + 0.5) & 0xff; };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}
