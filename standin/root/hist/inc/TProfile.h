// TProfile: the mean of y in bins of x. Cells hold Σw·y (the TH1D contents), Σw·y² (fSumw2),
// Σw (fBinEntries) and, when kept, Σw² (fBinSumw2); GetBinContent is the mean and
// GetBinError the error on the mean (or the spread, with error option "s").
#pragma once

#include "TH1.h"

enum EErrorType { kERRORMEAN = 0, kERRORSPREAD, kERRORSPREADI, kERRORSPREADG };

class TProfile : public TH1D {
 public:
  TProfile();
  TProfile(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Option_t* option = "");
  /// Only y values in [ylow, yup] are accepted (when ylow != yup).
  TProfile(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Double_t ylow,
           Double_t yup, Option_t* option = "");
  TProfile(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Option_t* option = "");
  TProfile(const TProfile& profile);
  TProfile& operator=(const TProfile& profile);
  ~TProfile() override;

  using TH1D::Fill;
  /// Not a profile signature: error, returns -1.
  Int_t Fill(Double_t x) override;
  /// Adds y at x with weight 1; returns the bin, or -1 when x or y is outside the ranges.
  Int_t Fill(Double_t x, Double_t y) override { return Fill(x, y, 1.0); }
  virtual Int_t Fill(Double_t x, Double_t y, Double_t w);

  /// Error on the mean y of the bin (the spread with option "s"); 0 for an empty bin.
  Double_t GetBinError(Int_t bin) const override;
  Double_t GetBinError(Int_t binx, Int_t) const override { return GetBinError(binx); }
  Double_t GetBinError(Int_t binx, Int_t, Int_t) const override { return GetBinError(binx); }
  /// Σw of the bin.
  virtual Double_t GetBinEntries(Int_t bin) const;
  /// (Σw)²/Σw² of the bin (Σw without Σw²).
  virtual Double_t GetBinEffectiveEntries(Int_t bin) const;
  virtual void SetBinEntries(Int_t bin, Double_t w);
  /// "" error on the mean, "s" spread, "i" integer spread, "g" 1/√Σw.
  virtual void SetErrorOption(Option_t* option = "");
  Option_t* GetErrorOption() const;
  virtual Double_t GetYmin() const { return fYmin; }
  virtual Double_t GetYmax() const { return fYmax; }

  void GetStats(Double_t* stats) const override;
  void PutStats(Double_t* stats) override;
  void Reset(Option_t* option = "") override;
  /// Multiplies every y by c1 (the bin weights are unchanged).
  void Scale(Double_t c1 = 1, Option_t* option = "") override;
  using TH1D::Add;
  /// Adds c1 times the sums of another profile with the same binning.
  Bool_t Add(const TH1* h1, Double_t c1 = 1) override;
  void Sumw2(Bool_t flag = kTRUE) override;
  void Copy(TObject& hnew) const override;

 protected:
  Double_t RetrieveBinContent(Int_t bin) const override {
    return fBinEntries.fArray[bin] > 0 ? fArray[bin] / fBinEntries.fArray[bin] : 0;
  }

 private:
  void BuildProfile(Double_t ymin, Double_t ymax, Option_t* option);

  TArrayD fBinEntries;                 ///< Σw per bin
  EErrorType fErrorMode = kERRORMEAN;  ///< how errors are computed
  Double_t fYmin = 0;                  ///< lower y limit (when fYmin != fYmax)
  Double_t fYmax = 0;                  ///< upper y limit
  Bool_t fScaling = kFALSE;            ///<! inside Scale
  Double_t fTsumwy = 0;                ///< Σw·y
  Double_t fTsumwy2 = 0;               ///< Σw·y²
  TArrayD fBinSumw2;                   ///< Σw² per bin (when kept)

  ClassDefOverride(TProfile, 7)
};
