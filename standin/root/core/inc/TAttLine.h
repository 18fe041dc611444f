// TAttLine: line attributes (colour, style, width) held by histograms, graphs and functions.
#pragma once

#include "Rtypes.h"

class TAttLine {
 public:
  TAttLine() = default;
  TAttLine(Color_t color, Style_t style, Width_t width) : fLineColor(color), fLineStyle(style), fLineWidth(width) {}
  virtual ~TAttLine() = default;

  virtual Color_t GetLineColor() const { return fLineColor; }
  virtual Style_t GetLineStyle() const { return fLineStyle; }
  virtual Width_t GetLineWidth() const { return fLineWidth; }
  virtual void SetLineColor(Color_t color) { fLineColor = color; }
  virtual void SetLineStyle(Style_t style) { fLineStyle = style; }
  virtual void SetLineWidth(Width_t width) { fLineWidth = width; }
  virtual void ResetAttLine(Option_t* = "") { *this = TAttLine(); }
  void Copy(TAttLine& other) const { other = *this; }

 protected:
  Color_t fLineColor = 1;  ///< line colour
  Style_t fLineStyle = 1;  ///< line style
  Width_t fLineWidth = 1;  ///< line width

  ClassDef(TAttLine, 2)
};
