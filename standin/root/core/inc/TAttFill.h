// TAttFill: fill-area attributes (colour, style).
#pragma once

#include "Rtypes.h"

class TAttFill {
 public:
  TAttFill() = default;
  TAttFill(Color_t color, Style_t style) : fFillColor(color), fFillStyle(style) {}
  virtual ~TAttFill() = default;

  virtual Color_t GetFillColor() const { return fFillColor; }
  virtual Style_t GetFillStyle() const { return fFillStyle; }
  virtual void SetFillColor(Color_t color) { fFillColor = color; }
  virtual void SetFillStyle(Style_t style) { fFillStyle = style; }
  /// True when the area is not filled (style 0, or hollow style 4000).
  virtual Bool_t IsTransparent() const { return fFillStyle == 0 || fFillStyle == 4000; }
  virtual void ResetAttFill(Option_t* = "") { *this = TAttFill(); }
  void Copy(TAttFill& other) const { other = *this; }

 protected:
  Color_t fFillColor = 1;     ///< fill-area colour
  Style_t fFillStyle = 1001;  ///< fill-area style (1001 = solid)

  ClassDef(TAttFill, 2)
};
