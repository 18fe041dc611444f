// TAttAxis: axis drawing attributes (divisions, label and title size/offset/font/colour).
#pragma once

#include "Rtypes.h"

class TAttAxis {
 public:
  TAttAxis() = default;
  virtual ~TAttAxis() = default;

  virtual Int_t GetNdivisions() const { return fNdivisions; }
  virtual Color_t GetAxisColor() const { return fAxisColor; }
  virtual Color_t GetLabelColor() const { return fLabelColor; }
  virtual Style_t GetLabelFont() const { return fLabelFont; }
  virtual Float_t GetLabelOffset() const { return fLabelOffset; }
  virtual Float_t GetLabelSize() const { return fLabelSize; }
  virtual Float_t GetTickLength() const { return fTickLength; }
  virtual Float_t GetTitleOffset() const { return fTitleOffset; }
  virtual Float_t GetTitleSize() const { return fTitleSize; }
  virtual Color_t GetTitleColor() const { return fTitleColor; }
  virtual Style_t GetTitleFont() const { return fTitleFont; }

  /// n = n1 + 100·n2 + 10000·n3 primary/secondary/tertiary divisions; `optim` false stores −n
  /// (ROOT's "do not optimise" convention).
  virtual void SetNdivisions(Int_t n = 510, Bool_t optim = kTRUE) { fNdivisions = optim ? n : -n; }
  virtual void SetNdivisions(Int_t n1, Int_t n2, Int_t n3, Bool_t optim = kTRUE) {
    SetNdivisions(n1 + 100 * n2 + 10000 * n3, optim);
  }
  virtual void SetAxisColor(Color_t color = 1) { fAxisColor = color; }
  virtual void SetLabelColor(Color_t color = 1) { fLabelColor = color; }
  virtual void SetLabelFont(Style_t font = 42) { fLabelFont = font; }
  virtual void SetLabelOffset(Float_t offset = 0.005) { fLabelOffset = offset; }
  virtual void SetLabelSize(Float_t size = 0.035) { fLabelSize = size; }
  virtual void SetTickLength(Float_t length = 0.03) { fTickLength = length; }
  virtual void SetTickSize(Float_t size = 0.03) { fTickLength = size; }
  virtual void SetTitleOffset(Float_t offset = 1) { fTitleOffset = offset; }
  virtual void SetTitleSize(Float_t size = 0.035) { fTitleSize = size; }
  virtual void SetTitleColor(Color_t color = 1) { fTitleColor = color; }
  virtual void SetTitleFont(Style_t font = 42) { fTitleFont = font; }
  virtual void ResetAttAxis(Option_t* = "") { *this = TAttAxis(); }
  void Copy(TAttAxis& other) const { other = *this; }

 protected:
  Int_t fNdivisions = 510;       ///< number of divisions (n1 + 100 n2 + 10000 n3)
  Color_t fAxisColor = 1;        ///< axis line colour
  Color_t fLabelColor = 1;       ///< label colour
  Style_t fLabelFont = 42;       ///< label font
  Float_t fLabelOffset = 0.005;  ///< label offset (pad fraction)
  Float_t fLabelSize = 0.035;    ///< label size (pad fraction)
  Float_t fTickLength = 0.03;    ///< tick length (pad fraction)
  Float_t fTitleOffset = 1;      ///< title offset (multiple of the default)
  Float_t fTitleSize = 0.035;    ///< title size (pad fraction)
  Color_t fTitleColor = 1;       ///< title colour
  Style_t fTitleFont = 42;       ///< title font

  ClassDef(TAttAxis, 4)
};
