// TH3: three-dimensional histograms (TH3F float cells, TH3D double cells) on the global cell
// layout cell = bx + (nx + 2)·(by + (ny + 2)·bz).
#pragma once

#include "TAtt3D.h"
#include "TH1.h"

class TH3 : public TH1, public TAtt3D {
 public:
  ~TH3() override;

  using TH1::Fill;
  /// Not 3-D signatures: error, returns -1.
  Int_t Fill(Double_t x) override;
  Int_t Fill(Double_t x, Double_t w) override;
  Int_t Fill(const char* name, Double_t w) override;
  /// Adds 1 at (x, y, z); returns the cell, or -1 when a coordinate is out of range.
  virtual Int_t Fill(Double_t x, Double_t y, Double_t z);
  /// Adds w at (x, y, z).
  virtual Int_t Fill(Double_t x, Double_t y, Double_t z, Double_t w);

  Int_t GetBin(Int_t binx, Int_t biny = 0, Int_t binz = 0) const override;
  using TH1::GetBinContent;
  Double_t GetBinContent(Int_t binx, Int_t biny) const override { return TH1::GetBinContent(GetBin(binx, biny)); }
  Double_t GetBinContent(Int_t binx, Int_t biny, Int_t binz) const override {
    return TH1::GetBinContent(GetBin(binx, biny, binz));
  }
  using TH1::Integral;
  /// Σ contents over the axis ranges (bins 1..N of each axis when no range is set).
  Double_t Integral(Option_t* option = "") const override;
  /// Σ contents of the given bin ranges (each clamped to 0..N+1).
  virtual Double_t Integral(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Int_t binz1, Int_t binz2,
                            Option_t* option = "") const;
  virtual Double_t IntegralAndError(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Int_t binz1, Int_t binz2,
                                    Double_t& err, Option_t* option = "") const;

  void GetStats(Double_t* stats) const override;
  void PutStats(Double_t* stats) override;
  void Reset(Option_t* option = "") override;
  void Copy(TObject& hnew) const override;

 protected:
  TH3();
  TH3(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy, Double_t ylow,
      Double_t yup, Int_t nbinsz, Double_t zlow, Double_t zup);
  TH3(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy, const Double_t* ybins,
      Int_t nbinsz, const Double_t* zbins);

  /// 3-D fill of the concrete classes.
  template <class T>
  Int_t Fill3D(T* cells, Double_t x, Double_t y, Double_t z, Double_t w) {
    ++fEntries;
    const Int_t bx = fXaxis.FindFixBin(x);
    const Int_t by = fYaxis.FindFixBin(y);
    const Int_t bz = fZaxis.FindFixBin(z);
    const Int_t bin = bx + (fXaxis.GetNbins() + 2) * (by + (fYaxis.GetNbins() + 2) * bz);
    FillCell(cells, bin, w);
    return CountFill3D(bx, by, bz, bin, x, y, z, w);
  }
  /// Adds an in-range fill to the summary sums; returns the cell, or -1 out of range.
  Int_t CountFill3D(Int_t bx, Int_t by, Int_t bz, Int_t bin, Double_t x, Double_t y, Double_t z, Double_t w) {
    if ((bx == 0 || bx > fXaxis.GetNbins() || by == 0 || by > fYaxis.GetNbins() || bz == 0 ||
         bz > fZaxis.GetNbins()) &&
        !GetStatOverflowsBehaviour())
      return -1;
    AddToSumsX(x, w);
    fTsumwy += w * y;
    fTsumwy2 += w * y * y;
    fTsumwxy += w * x * y;
    fTsumwz += w * z;
    fTsumwz2 += w * z * z;
    fTsumwxz += w * x * z;
    fTsumwyz += w * y * z;
    return bin;
  }

  Double_t fTsumwy = 0;   ///< Σw·y
  Double_t fTsumwy2 = 0;  ///< Σw·y²
  Double_t fTsumwxy = 0;  ///< Σw·x·y
  Double_t fTsumwz = 0;   ///< Σw·z
  Double_t fTsumwz2 = 0;  ///< Σw·z²
  Double_t fTsumwxz = 0;  ///< Σw·x·z
  Double_t fTsumwyz = 0;  ///< Σw·y·z

  ClassDefOverride(TH3, 6)
};

/// Three-dimensional histogram over cells of one type.
template <class Cells>
class TH3Cells : public THistCells<TH3, Cells> {
 public:
  using THistCells<TH3, Cells>::THistCells;

  using TH3::Fill;
  Int_t Fill(Double_t x, Double_t y, Double_t z) override { return this->Fill3D(this->fArray, x, y, z, 1.0); }
  Int_t Fill(Double_t x, Double_t y, Double_t z, Double_t w) override {
    return this->Fill3D(this->fArray, x, y, z, w);
  }
};

/// Three-dimensional histogram with one float per cell.
class TH3F : public TH3Cells<TArrayF> {
 public:
  using TH3Cells::TH3Cells;

  ClassDefOverride(TH3F, 4)
};

/// Three-dimensional histogram with one double per cell.
class TH3D : public TH3Cells<TArrayD> {
 public:
  using TH3Cells::TH3Cells;

  ClassDefOverride(TH3D, 4)
};
