// TMarker: one marker at (x, y) in pad coordinates with the marker attributes.
#pragma once

#include "TAttMarker.h"
#include "TGrafPrimitive.h"

class TMarker : public TObject, public TAttMarker {
 public:
  TMarker() = default;
  TMarker(Double_t x, Double_t y, Int_t marker) : fX(x), fY(y) { fMarkerStyle = static_cast<Style_t>(marker); }
  TMarker(const TMarker&) = default;
  TMarker& operator=(const TMarker&) = default;
  ~TMarker() override { ROOT::Internal::PrimitiveDeleted(this); }

  Double_t GetX() const { return fX; }
  Double_t GetY() const { return fY; }
  virtual void SetX(Double_t x) { fX = x; }
  virtual void SetY(Double_t y) { fY = y; }

 protected:
  Double_t fX = 0, fY = 0;

  ClassDefOverride(TMarker, 3)
};
