// TH2: two-dimensional histograms (TH2F float cells, TH2D double cells) on the global cell
// layout cell = bx + (nx + 2)·by, with projections onto either axis.
#pragma once

#include "TH1.h"

class TH2 : public TH1 {
 public:
  ~TH2() override;

  using TH1::Fill;
  /// Not a 2-D signature: error, returns -1.
  Int_t Fill(Double_t x) override;
  /// Adds 1 at (x, y); returns the cell, or -1 when either coordinate is out of range.
  Int_t Fill(Double_t x, Double_t y) override;
  /// Adds w at (x, y).
  virtual Int_t Fill(Double_t x, Double_t y, Double_t w);
  Int_t Fill(const char* name, Double_t w) override;

  Int_t GetBin(Int_t binx, Int_t biny = 0, Int_t binz = 0) const override;
  using TH1::GetBinContent;
  Double_t GetBinContent(Int_t binx, Int_t biny) const override { return TH1::GetBinContent(GetBin(binx, biny)); }
  Double_t GetBinContent(Int_t binx, Int_t biny, Int_t) const override {
    return TH1::GetBinContent(GetBin(binx, biny));
  }
  using TH1::Integral;
  /// Σ contents over the axis ranges (bins 1..N when no range is set).
  Double_t Integral(Option_t* option = "") const override;
  /// Σ contents of x bins binx1..binx2 and y bins biny1..biny2 (clamped to 0..N+1).
  virtual Double_t Integral(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Option_t* option = "") const;
  virtual Double_t IntegralAndError(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Double_t& err,
                                    Option_t* option = "") const;

  /// New TH1D with the x binning: bin i = Σ over y bins firsty..lasty of cell (i, y); the
  /// default 0..-1 takes every y bin including under/overflow. Name "_px" means
  /// GetName() + "_px"; an existing TH1D of that name and binning in the current directory is
  /// reset and reused. Errors add in quadrature when Σw² is kept (or option "e").
  TH1D* ProjectionX(const char* name = "_px", Int_t firstybin = 0, Int_t lastybin = -1, Option_t* option = "") const;
  /// As ProjectionX, onto the y axis over x bins firstx..lastx.
  TH1D* ProjectionY(const char* name = "_py", Int_t firstxbin = 0, Int_t lastxbin = -1, Option_t* option = "") const;

  void GetStats(Double_t* stats) const override;
  void PutStats(Double_t* stats) override;
  void Reset(Option_t* option = "") override;
  void Copy(TObject& hnew) const override;
  virtual Double_t GetScalefactor() const { return fScalefactor; }
  virtual void SetScalefactor(Double_t factor) { fScalefactor = factor; }

 protected:
  TH2();
  TH2(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy, Double_t ylow,
      Double_t yup);
  TH2(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy, Double_t ylow,
      Double_t yup);
  TH2(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
      const Double_t* ybins);
  TH2(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy, const Double_t* ybins);
  TH2(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins, Int_t nbinsy, const Float_t* ybins);

  /// 2-D fill of the concrete classes.
  template <class T>
  Int_t Fill2D(T* cells, Double_t x, Double_t y, Double_t w) {
    ++fEntries;
    const Int_t bx = fXaxis.FindFixBin(x);
    const Int_t by = fYaxis.FindFixBin(y);
    const Int_t bin = bx + (fXaxis.GetNbins() + 2) * by;
    FillCell(cells, bin, w);
    return CountFill2D(bx, by, bin, x, y, w);
  }
  /// Adds an in-range fill to the summary sums; returns the cell, or -1 out of range.
  Int_t CountFill2D(Int_t bx, Int_t by, Int_t bin, Double_t x, Double_t y, Double_t w) {
    if ((bx == 0 || bx > fXaxis.GetNbins() || by == 0 || by > fYaxis.GetNbins()) && !GetStatOverflowsBehaviour())
      return -1;
    AddToSumsX(x, w);
    fTsumwy += w * y;
    fTsumwy2 += w * y * y;
    fTsumwxy += w * x * y;
    return bin;
  }

  Double_t fScalefactor = 1;  ///< scale factor
  Double_t fTsumwy = 0;       ///< Σw·y
  Double_t fTsumwy2 = 0;      ///< Σw·y²
  Double_t fTsumwxy = 0;      ///< Σw·x·y

 private:
  /// Completes the constructors once the y axis is set.
  void BuildY(Int_t nbinsy);
  TH1D* DoProjection(bool onX, const char* name, Int_t firstbin, Int_t lastbin, Option_t* option) const;

  ClassDefOverride(TH2, 5)
};

/// Two-dimensional histogram over cells of one type.
template <class Cells>
class TH2Cells : public THistCells<TH2, Cells> {
 public:
  using THistCells<TH2, Cells>::THistCells;

  using TH2::Fill;
  Int_t Fill(Double_t x, Double_t y) override { return this->Fill2D(this->fArray, x, y, 1.0); }
  Int_t Fill(Double_t x, Double_t y, Double_t w) override { return this->Fill2D(this->fArray, x, y, w); }
};

/// Two-dimensional histogram with one float per cell.
class TH2F : public TH2Cells<TArrayF> {
 public:
  using TH2Cells::TH2Cells;

  ClassDefOverride(TH2F, 4)
};

/// Two-dimensional histogram with one double per cell.
class TH2D : public TH2Cells<TArrayD> {
 public:
  using TH2Cells::TH2Cells;

  ClassDefOverride(TH2D, 4)
};
