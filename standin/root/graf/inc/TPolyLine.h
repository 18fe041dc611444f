// TPolyLine: a line through n points in pad coordinates. SetPoint(i, x, y) with i at or past
// the end grows the line to i + 1 points. Option "f" fills the enclosed area with the fill
// attributes instead of stroking it.
#pragma once

#include <vector>

#include "TAttFill.h"
#include "TAttLine.h"
#include "TGrafPrimitive.h"
#include "TString.h"

class TPolyLine : public TObject, public TAttLine, public TAttFill {
 public:
  TPolyLine() = default;
  explicit TPolyLine(Int_t n, Option_t* option = "") : fX(n > 0 ? n : 0), fY(n > 0 ? n : 0), fOption(option) {}
  TPolyLine(Int_t n, const Double_t* x, const Double_t* y, Option_t* option = "");
  TPolyLine(const TPolyLine&) = default;
  TPolyLine& operator=(const TPolyLine&) = default;
  ~TPolyLine() override { ROOT::Internal::PrimitiveDeleted(this); }

  Int_t GetN() const { return static_cast<Int_t>(fX.size()); }
  Int_t Size() const { return GetN(); }
  Double_t* GetX() { return fX.data(); }
  Double_t* GetY() { return fY.data(); }
  const Double_t* GetX() const { return fX.data(); }
  const Double_t* GetY() const { return fY.data(); }
  Option_t* GetOption() const { return fOption.Data(); }
  void SetOption(Option_t* option = "") { fOption = option; }
  /// Sets point i (a negative i is ignored), growing the line when needed.
  virtual void SetPoint(Int_t i, Double_t x, Double_t y);
  /// Resizes the line to n points (new points at the origin); capacity is kept.
  virtual void SetPolyLine(Int_t n);

 protected:
  std::vector<Double_t> fX, fY;
  TString fOption;

  ClassDefOverride(TPolyLine, 3)
};
