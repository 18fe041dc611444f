// TGraphErrors: a TGraph with an error in x and in y for each point. Fits weight each point by
// 1/ey and skip points with ey = 0 (ex is not used by fits).
#pragma once

#include "TGraph.h"

class TGraphErrors : public TGraph {
 public:
  TGraphErrors();
  explicit TGraphErrors(Int_t n);
  /// `n` points from x[], y[] and the errors ex[], ey[] (zeros where null).
  TGraphErrors(Int_t n, const Double_t* x, const Double_t* y, const Double_t* ex = nullptr,
               const Double_t* ey = nullptr);
  TGraphErrors(Int_t n, const Float_t* x, const Float_t* y, const Float_t* ex = nullptr, const Float_t* ey = nullptr);
  TGraphErrors(const TGraphErrors& graph);
  TGraphErrors& operator=(const TGraphErrors& graph);
  ~TGraphErrors() override;

  Double_t* GetEX() const override { return fEX; }
  Double_t* GetEY() const override { return fEY; }
  Double_t GetErrorX(Int_t i) const override;
  Double_t GetErrorY(Int_t i) const override;
  /// Sets the errors of point i, growing the graph when i >= GetN().
  virtual void SetPointError(Int_t i, Double_t ex, Double_t ey);

 protected:
  Int_t NumColumns() const override { return 4; }
  Double_t*& Column(Int_t k) override;
  Bool_t ScalesFitErrors() const override { return kFALSE; }

  Double_t* fEX = nullptr;  ///<[fNpoints] errors in x
  Double_t* fEY = nullptr;  ///<[fNpoints] errors in y

  ClassDefOverride(TGraphErrors, 3)
};
