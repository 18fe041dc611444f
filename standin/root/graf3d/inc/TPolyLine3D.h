// TPolyLine3D: a line through n points in world coordinates; pads with a TView3D project it.
// SetPoint(i, x, y, z) past the end grows the line to i + 1 points.
#pragma once

#include <vector>

#include "TAtt3D.h"
#include "TAttLine.h"
#include "TGrafPrimitive.h"
#include "TString.h"

class TPolyLine3D : public TObject, public TAttLine, public TAtt3D {
 public:
  TPolyLine3D() = default;
  explicit TPolyLine3D(Int_t n, Option_t* option = "") : fP(3 * (n > 0 ? n : 0)), fOption(option) {}
  TPolyLine3D(const TPolyLine3D&) = default;
  TPolyLine3D& operator=(const TPolyLine3D&) = default;
  ~TPolyLine3D() override { ROOT::Internal::PrimitiveDeleted(this); }

  Int_t GetN() const { return static_cast<Int_t>(fP.size() / 3); }
  Int_t Size() const { return GetN(); }
  /// x, y, z of every point in turn.
  Float_t* GetP() { return fP.data(); }
  const Float_t* GetP() const { return fP.data(); }
  Option_t* GetOption() const { return fOption.Data(); }
  virtual void SetPoint(Int_t i, Double_t x, Double_t y, Double_t z);
  virtual void SetPolyLine(Int_t n);

 protected:
  std::vector<Float_t> fP;
  TString fOption;

  ClassDefOverride(TPolyLine3D, 1)
};
