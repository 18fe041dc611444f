// TPolyMarker3D: markers at n points in world coordinates; SetPoint past the end grows it.
#pragma once

#include <vector>

#include "TAtt3D.h"
#include "TAttMarker.h"
#include "TGrafPrimitive.h"
#include "TString.h"

class TPolyMarker3D : public TObject, public TAttMarker, public TAtt3D {
 public:
  TPolyMarker3D() = default;
  // A negative count gives no points. Otherwise n points exist at once, all at the origin, and
  // GetN counts them before SetPoint is called.
  explicit TPolyMarker3D(Int_t n, Marker_t marker = 1, Option_t* option = "") : fP(3 * (n > 0 ? n : 0)), fOption(option) {
    // The style is a member of the base class, so it cannot stand in the initialiser list.
    fMarkerStyle = marker;
  }
  TPolyMarker3D(const TPolyMarker3D&) = default;
  TPolyMarker3D& operator=(const TPolyMarker3D&) = default;
  ~TPolyMarker3D() override { ROOT::Internal::PrimitiveDeleted(this); }

  Int_t GetN() const { return static_cast<Int_t>(fP.size() / 3); }
  Int_t Size() const { return GetN(); }
  // The pointer holds only until SetPoint or SetPolyMarker resizes the vector, which may move its
  // storage.
  Float_t* GetP() { return fP.data(); }
  const Float_t* GetP() const { return fP.data(); }
  Option_t* GetOption() const { return fOption.Data(); }
  virtual void SetPoint(Int_t i, Double_t x, Double_t y, Double_t z);
  virtual void SetPolyMarker(Int_t n);

 protected:
  std::vector<Float_t> fP;
  TString fOption;

  ClassDefOverride(TPolyMarker3D, 3)
};
