// TBox: a rectangle (x1, y1)-(x2, y2) in pad coordinates. Fill style 0 draws its outline with
// the line attributes; any other fill style fills it (1001 solid, 3xxx hatched).
#pragma once

#include "TAttFill.h"
#include "TAttLine.h"
#include "TGrafPrimitive.h"

class TBox : public TObject, public TAttLine, public TAttFill {
 public:
  enum { kCannotMove = ::kCannotMove };
  TBox() = default;
  TBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2) : fX1(x1), fY1(y1), fX2(x2), fY2(y2) {}
  TBox(const TBox& other) : TObject(other), TAttLine(other), TAttFill(other) { CopyPoints(other); }
  TBox& operator=(const TBox& other);
  ~TBox() override { ROOT::Internal::PrimitiveDeleted(this); }

  Double_t GetX1() const { return fX1; }
  Double_t GetY1() const { return fY1; }
  Double_t GetX2() const { return fX2; }
  Double_t GetY2() const { return fY2; }
  virtual void SetX1(Double_t x) { fX1 = x; }
  virtual void SetY1(Double_t y) { fY1 = y; }
  virtual void SetX2(Double_t x) { fX2 = x; }
  virtual void SetY2(Double_t y) { fY2 = y; }
  virtual TBox* DrawBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2);

 protected:
  void CopyPoints(const TBox& o) { fX1 = o.fX1, fY1 = o.fY1, fX2 = o.fX2, fY2 = o.fY2; }
  Double_t fX1 = 0, fY1 = 0, fX2 = 0, fY2 = 0;

  ClassDefOverride(TBox, 2)
};
