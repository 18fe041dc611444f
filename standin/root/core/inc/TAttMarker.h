// TAttMarker: marker attributes (colour, style, size).
#pragma once

#include "Rtypes.h"

class TAttMarker {
 public:
  TAttMarker() = default;
  TAttMarker(Color_t color, Style_t style, Size_t size) : fMarkerColor(color), fMarkerStyle(style), fMarkerSize(size) {}
  virtual ~TAttMarker() = default;

  virtual Color_t GetMarkerColor() const { return fMarkerColor; }
  virtual Style_t GetMarkerStyle() const { return fMarkerStyle; }
  virtual Size_t GetMarkerSize() const { return fMarkerSize; }
  virtual void SetMarkerColor(Color_t color = 1) { fMarkerColor = color; }
  virtual void SetMarkerStyle(Style_t style = 1) { fMarkerStyle = style; }
  virtual void SetMarkerSize(Size_t size = 1) { fMarkerSize = size; }
  virtual void ResetAttMarker(Option_t* = "") { *this = TAttMarker(); }
  void Copy(TAttMarker& other) const { other = *this; }

 protected:
  Color_t fMarkerColor = 1;  ///< marker colour
  Style_t fMarkerStyle = 1;  ///< marker style
  Size_t fMarkerSize = 1;    ///< marker size

  ClassDef(TAttMarker, 2)
};
