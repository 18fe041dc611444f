// TText: a text at (x, y) in pad coordinates (the text is the object's title), drawn with the
// text attributes.
#pragma once

#include "TAttText.h"
#include "TGrafPrimitive.h"
#include "TNamed.h"

class TText : public TNamed, public TAttText {
 public:
  TText() = default;
  TText(Double_t x, Double_t y, const char* text) : TNamed("", text), fX(x), fY(y) {}
  TText(const TText&) = default;
  TText& operator=(const TText&) = default;
  ~TText() override { ROOT::Internal::PrimitiveDeleted(this); }

  Double_t GetX() const { return fX; }
  Double_t GetY() const { return fY; }
  virtual void SetX(Double_t x) { fX = x; }
  virtual void SetY(Double_t y) { fY = y; }
  virtual void SetText(Double_t x, Double_t y, const char* text) {
    fX = x;
    fY = y;
    SetTitle(text);
  }
  virtual TText* DrawText(Double_t x, Double_t y, const char* text);

 protected:
  Double_t fX = 0, fY = 0;

  ClassDefOverride(TText, 2)
};
