// TColor: the process-wide colour table. Indices 0-50 are ROOT's standard colours, the colour
// wheel (kRed 632 ... kPink 900, each with its darker and lighter neighbours) and kGray 920
// follow TColor's layout, and GetColor(r, g, b) hands out new indices at run time (from 1000).
#pragma once

#include <string>

#include "TNamed.h"

enum EColor {
  kWhite = 0, kBlack = 1, kGray = 920, kRed = 632, kGreen = 416, kBlue = 600, kYellow = 400,
  kMagenta = 616, kCyan = 432, kOrange = 800, kSpring = 820, kTeal = 840, kAzure = 860,
  kViolet = 880, kPink = 900
};

class TColor : public TNamed {
 public:
  /// The colour index for (r, g, b) in 0..255: an existing index with exactly these values
  /// (the lowest), else a new one allocated at run time.
  static Int_t GetColor(Int_t r, Int_t g, Int_t b);
  /// The same with components in 0..1.
  static Int_t GetColor(Float_t r, Float_t g, Float_t b);
  /// Components (0..1) of `index`; false (and black) for an index that is not defined.
  static Bool_t GetRGB(Int_t index, Float_t& r, Float_t& g, Float_t& b);
  /// The GUI pixel value (0xRRGGBB) of colour `index`; black for an unknown index.
  static ULong_t Number2Pixel(Int_t index);
  static Bool_t IsDefined(Int_t index);
  /// "#rrggbb" of `index` (black for an undefined index).
  static std::string HexString(Int_t index);
  /// Hue (degrees), lightness and saturation (0..1) to r, g, b (0..1).
  static void HLStoRGB(Float_t h, Float_t l, Float_t s, Float_t& r, Float_t& g, Float_t& b);
  /// The number of colour indices allocated so far at run time.
  static Int_t GetNumberOfRuntimeColors();

  ClassDefOverride(TColor, 0)
};
