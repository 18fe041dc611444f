// TAttText: text attributes. The size is a fraction of the pad height; the alignment is
// 10 × horizontal (1 left, 2 centre, 3 right) + vertical (1 bottom, 2 middle, 3 top); the
// font is ROOT's number (42 Helvetica, 62 Helvetica bold).
#pragma once

#include "Rtypes.h"

class TAttText {
 public:
  TAttText() = default;
  TAttText(Int_t align, Float_t angle, Color_t color, Style_t font, Float_t size)
      : fTextAngle(angle), fTextSize(size), fTextAlign(static_cast<Short_t>(align)), fTextColor(color), fTextFont(font) {}
  virtual ~TAttText() = default;

  virtual Short_t GetTextAlign() const { return fTextAlign; }
  virtual Float_t GetTextAngle() const { return fTextAngle; }
  virtual Color_t GetTextColor() const { return fTextColor; }
  virtual Font_t GetTextFont() const { return fTextFont; }
  virtual Float_t GetTextSize() const { return fTextSize; }
  virtual void SetTextAlign(Short_t align = 11) { fTextAlign = align; }
  virtual void SetTextAngle(Float_t angle = 0) { fTextAngle = angle; }
  virtual void SetTextColor(Color_t color = 1) { fTextColor = color; }
  virtual void SetTextFont(Font_t font = 62) { fTextFont = font; }
  virtual void SetTextSize(Float_t size = 1) { fTextSize = size; }
  virtual void ResetAttText(Option_t* = "") { *this = TAttText(); }
  void Copy(TAttText& other) const { other = *this; }

 protected:
  Float_t fTextAngle = 0;     ///< degrees, anticlockwise
  Float_t fTextSize = 0.05;   ///< fraction of the pad height
  Short_t fTextAlign = 11;    ///< 10 × horizontal + vertical
  Color_t fTextColor = 1;
  Font_t fTextFont = 62;

  ClassDef(TAttText, 2)
};
