// TAxis: the binning of one histogram axis: fNbins bins between fXmin and fXmax, equal or with
// edges fXbins, plus the underflow bin 0 and the overflow bin fNbins + 1. Also the displayed
// range (SetRange), bin labels and the axis title. A histogram owns its axes.
#pragma once

#include "TArrayD.h"
#include "TAttAxis.h"
#include "TNamed.h"

class THashList;
class TList;

class TAxis : public TNamed, public TAttAxis {
 public:
  /// TAxis status bits (in fBits).
  enum EStatusBits {
    kDecimals = BIT(7),
    kTickPlus = BIT(9),
    kTickMinus = BIT(10),
    kAxisRange = BIT(11),
    kCenterTitle = BIT(12),
    kCenterLabels = BIT(14),
    kRotateTitle = BIT(15),
    kPalette = BIT(16),
    kNoExponent = BIT(17),
    kLabelsHori = BIT(18),
    kLabelsVert = BIT(19),
    kLabelsDown = BIT(20),
    kLabelsUp = BIT(21),
    kIsInteger = BIT(22),
    kMoreLogLabels = BIT(23)
  };

  TAxis();
  /// `nbins` equal bins on [xmin, xmax).
  TAxis(Int_t nbins, Double_t xmin, Double_t xmax);
  /// `nbins` bins with the nbins + 1 ascending edges `xbins`.
  TAxis(Int_t nbins, const Double_t* xbins);
  TAxis(const TAxis& axis);
  TAxis& operator=(const TAxis& axis);
  ~TAxis() override;

  /// `nbins` equal bins on [xmin, xmax) (variable edges are dropped). Values are stored as
  /// given; the histogram constructors check them.
  virtual void Set(Int_t nbins, Double_t xmin, Double_t xmax);
  /// Variable bins from nbins + 1 edges (an error when they are not ascending).
  virtual void Set(Int_t nbins, const Double_t* xbins);
  virtual void Set(Int_t nbins, const Float_t* xbins);
  /// Recomputes the cached inverse bin width; call after changing fNbins/fXmin/fXmax/fXbins
  /// directly (the I/O layer does after reading an axis).
  void UpdateBinWidthCache();

  /// Bin of `x`: 0 below fXmin, fNbins + 1 at or above fXmax and for NaN.
  Int_t FindFixBin(Double_t x) const {
    if (x < fXmin) return 0;
    if (!(x < fXmax)) return fNbins + 1;
    if (fXbins.fN) return FindVariableBin(x);
    // Multiply by the cached 1/width; within rounding of a bin edge, redo the division so
    // that the result is exactly 1 + floor(N (x - xmin) / (xmax - xmin)).
    const Double_t t = (x - fXmin) * fInvWidth;
    // Limits that are not finite (an axis read from a damaged file) give no position: the
    // underflow, rather than converting NaN or infinity to an integer.
    if (!(t >= 0 && t < fNbins)) return t >= fNbins ? fNbins : 0;
    Int_t bin = static_cast<Int_t>(t);
    const Double_t frac = t - bin;
    if (frac < kEdgeTolerance * t || 1 - frac < kEdgeTolerance * t)
      bin = static_cast<Int_t>(fNbins * (x - fXmin) / (fXmax - fXmin));
    return bin < fNbins ? bin + 1 : fNbins;  // x < xmax never lands in the overflow
  }
  /// As FindFixBin (axes do not extend here).
  Int_t FindBin(Double_t x) const { return FindFixBin(x); }
  /// Bin whose label is `label`, or -1.
  Int_t FindFixBin(const char* label) const;
  Int_t FindBin(const char* label) const { return FindFixBin(label); }

  Int_t GetNbins() const { return fNbins; }
  Double_t GetXmin() const { return fXmin; }
  Double_t GetXmax() const { return fXmax; }
  /// The edges of a variable-bin axis (empty for equal bins).
  const TArrayD* GetXbins() const { return &fXbins; }
  Bool_t IsVariableBinSize() const { return fXbins.fN != 0; }
  /// Centre, low edge, upper edge and width of `bin` (under/overflow extrapolate equal bins).
  Double_t GetBinCenter(Int_t bin) const;
  Double_t GetBinLowEdge(Int_t bin) const;
  Double_t GetBinUpEdge(Int_t bin) const;
  Double_t GetBinWidth(Int_t bin) const;
  /// Fills `edge` (fNbins values) with the low edges / `center` with the centres.
  void GetLowEdge(Double_t* edge) const;
  void GetCenter(Double_t* center) const;

  /// Label of `bin` ("" when none).
  const char* GetBinLabel(Int_t bin) const;
  /// Sets the label of `bin` (1..fNbins; other bins give an error).
  void SetBinLabel(Int_t bin, const char* label);
  THashList* GetLabels() const { return fLabels; }
  Int_t GetNlabels() const;

  /// First/last bin of the displayed range (1 and fNbins when no range is set).
  Int_t GetFirst() const { return TestBit(kAxisRange) ? fFirst : 1; }
  Int_t GetLast() const { return TestBit(kAxisRange) ? fLast : fNbins; }
  /// Selects bins first..last (clipped to 0..fNbins+1); last < first, or both 0, removes the
  /// range.
  virtual void SetRange(Int_t first = 0, Int_t last = 0);
  /// Selects the bins covering [ufirst, ulast] in axis units.
  virtual void SetRangeUser(Double_t ufirst, Double_t ulast);
  /// Removes the range.
  virtual void UnZoom() { SetRange(); }
  virtual void SetLimits(Double_t xmin, Double_t xmax);

  const char* GetTitle() const override { return fTitle.Data(); }
  void CenterTitle(Bool_t center = kTRUE) { SetBit(kCenterTitle, center); }
  void CenterLabels(Bool_t center = kTRUE) { SetBit(kCenterLabels, center); }
  void RotateTitle(Bool_t rotate = kTRUE) { SetBit(kRotateTitle, rotate); }
  void SetNoExponent(Bool_t noExponent = kTRUE) { SetBit(kNoExponent, noExponent); }
  void SetMoreLogLabels(Bool_t more = kTRUE) { SetBit(kMoreLogLabels, more); }
  void SetDecimals(Bool_t dot = kTRUE) { SetBit(kDecimals, dot); }
  Bool_t GetCenterTitle() const { return TestBit(kCenterTitle); }
  Bool_t GetTimeDisplay() const { return fTimeDisplay; }
  void SetTimeDisplay(Int_t value) { fTimeDisplay = (value != 0); }
  const char* GetTimeFormat() const { return fTimeFormat.Data(); }
  void SetTimeFormat(const char* format = "") { fTimeFormat = format; }

  /// The object owning this axis (its histogram), or nullptr.
  TObject* GetParent() const { return fParent; }
  void SetParent(TObject* obj) { fParent = obj; }

  void Copy(TObject& axis) const override;
  TObject* Clone(const char* newname = "") const override;

 private:
  static constexpr Double_t kEdgeTolerance = 4e-15;
  Int_t FindVariableBin(Double_t x) const;
  void CopyLabelsFrom(const TAxis& axis);

  Int_t fNbins = 1;              ///< number of bins
  Double_t fXmin = 0;            ///< low edge of the first bin
  Double_t fXmax = 1;            ///< upper edge of the last bin
  TArrayD fXbins;                ///< bin edges of a variable-bin axis
  Int_t fFirst = 0;              ///< first bin of the displayed range
  Int_t fLast = 0;               ///< last bin of the displayed range
  UShort_t fBits2 = 0;           ///< second status word
  Bool_t fTimeDisplay = kFALSE;  ///< display time values instead of numbers
  TString fTimeFormat;           ///< date and time format
  TObject* fParent = nullptr;    ///<! object owning this axis
  THashList* fLabels = nullptr;  ///< bin labels (TObjString, unique id = bin), owned
  TList* fModLabs = nullptr;     ///< modified labels (unused; written as null)
  Double_t fInvWidth = 1;        ///<! fNbins / (fXmax - fXmin), for FindFixBin

  ClassDefOverride(TAxis, 10)
};
