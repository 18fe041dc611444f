// TLine: a straight segment (x1, y1)-(x2, y2) in pad coordinates.
#pragma once

#include "TAttLine.h"
#include "TGrafPrimitive.h"

class TLine : public TObject, public TAttLine {
 public:
  TLine() = default;
  TLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2) : fX1(x1), fY1(y1), fX2(x2), fY2(y2) {}
  TLine(const TLine& other) = default;
  TLine& operator=(const TLine& other) = default;
  ~TLine() override { ROOT::Internal::PrimitiveDeleted(this); }

  Double_t GetX1() const { return fX1; }
  Double_t GetY1() const { return fY1; }
  Double_t GetX2() const { return fX2; }
  Double_t GetY2() const { return fY2; }
  void SetX1(Double_t x) { fX1 = x; }
  void SetY1(Double_t y) { fY1 = y; }
  void SetX2(Double_t x) { fX2 = x; }
  void SetY2(Double_t y) { fY2 = y; }
  virtual TLine* DrawLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2);

 protected:
  Double_t fX1 = 0, fY1 = 0, fX2 = 0, fY2 = 0;

  ClassDefOverride(TLine, 3)
};
