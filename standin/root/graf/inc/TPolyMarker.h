// TPolyMarker: markers at n points in pad coordinates; SetPoint(i, x, y) past the end grows the
// list to i + 1 points.
#pragma once

#include <vector>

#include "TAttMarker.h"
#include "TGrafPrimitive.h"
#include "TString.h"

class TPolyMarker : public TObject, public TAttMarker {
 public:
  TPolyMarker() = default;
  explicit TPolyMarker(Int_t n, Option_t* option = "") : fX(n > 0 ? n : 0), fY(n > 0 ? n : 0), fOption(option) {}
  TPolyMarker(const TPolyMarker&) = default;
  TPolyMarker& operator=(const TPolyMarker&) = default;
  ~TPolyMarker() override { ROOT::Internal::PrimitiveDeleted(this); }

  Int_t GetN() const { return static_cast<Int_t>(fX.size()); }
  Int_t Size() const { return GetN(); }
  Double_t* GetX() { return fX.data(); }
  Double_t* GetY() { return fY.data(); }
  const Double_t* GetX() const { return fX.data(); }
  const Double_t* GetY() const { return fY.data(); }
  Option_t* GetOption() const { return fOption.Data(); }
  virtual void SetPoint(Int_t i, Double_t x, Double_t y);
  virtual void SetPolyMarker(Int_t n);

 protected:
  std::vector<Double_t> fX, fY;
  TString fOption;

  ClassDefOverride(TPolyMarker, 2)
};
