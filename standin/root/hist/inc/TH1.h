// TH1: the histogram base class, and the one-dimensional histograms TH1F (float bins), TH1D
// (double bins) and TH1I (int bins saturating at ±INT_MAX).
//
// Bins live in one dense array of fNcells cells in ROOT's global layout, under- and overflow
// included: cell = bx + (nx + 2)·(by + (ny + 2)·bz). Fill adds to the cell and, only when every
// coordinate is in range, to the summary sums (fTsumw, fTsumw2, fTsumwx, ...), which give the
// mean and standard deviation. Errors are √Σw² when the sums of squared weights are kept,
// else √|content|.
//
// Σw² storage is allocated lazily: a histogram that must keep Σw² (SetDefaultSumw2) but has
// seen only unit-weight fills uses its contents as Σw² and allocates the array at the first
// operation that would make them differ. Read it through GetSumw2(), which allocates it.
//
// A histogram built with a name attaches to the current directory (gDirectory) unless
// AddDirectory(kFALSE); the directory then owns it. SetDirectory(nullptr) detaches it, and
// deleting a histogram detaches it.
#pragma once

#include <cfloat>
#include <climits>

#include "TArrayD.h"
#include "TArrayF.h"
#include "TArrayI.h"
#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TAxis.h"
#include "TFitResultPtr.h"
#include "TNamed.h"
#include "TString.h"

class TDirectory;
class TF1;
class TH1D;
class TList;

class TH1 : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
 public:
  enum EBinErrorOpt { kNormal = 0, kPoisson = 1, kPoisson2 = 2 };
  /// Whether under/overflow enter the summary sums: per histogram, or the global default.
  enum EStatOverflows { kIgnore = 0, kConsider = 1, kNeutral = 2 };
  enum EStatusBits {
    kNoStats = BIT(9),
    kUserContour = BIT(10),
    kLogX = BIT(15),
    kIsZoomed = BIT(16),
    kNoTitle = BIT(17),
    kIsAverage = BIT(18),
    kIsNotW = BIT(19)  ///< weighted fills do not switch on Σw²
  };
  /// Size of the statistics array of GetStats/PutStats: sumw, sumw2, sumwx, sumwx2, sumwy,
  /// sumwy2, sumwxy, sumwz, sumwz2, sumwxz, sumwyz (then two unused slots).
  enum { kNstat = 13 };

  ~TH1() override;

  // ---- Filling -------------------------------------------------------------------------
  /// Adds 1 at x; returns the bin, or -1 when x is outside the axis (under/overflow).
  virtual Int_t Fill(Double_t x);
  /// Adds w at x (2-D histograms: adds 1 at (x, y)).
  virtual Int_t Fill(Double_t x, Double_t w);
  /// Adds w at the bin labelled `name` (-1 when no bin has that label).
  virtual Int_t Fill(const char* name, Double_t w);
  /// Fills `ntimes` values x[i*stride] with weights w[i*stride] (all 1 when w is null).
  virtual void FillN(Int_t ntimes, const Double_t* x, const Double_t* w, Int_t stride = 1);
  virtual void AddBinContent(Int_t bin);
  virtual void AddBinContent(Int_t bin, Double_t w);

  // ---- Bins ----------------------------------------------------------------------------
  /// Global cell of (binx, biny, binz), each index clamped to [0, n + 1].
  virtual Int_t GetBin(Int_t binx, Int_t biny = 0, Int_t binz = 0) const;
  /// Splits a global cell into per-axis indices.
  virtual void GetBinXYZ(Int_t binglobal, Int_t& binx, Int_t& biny, Int_t& binz) const;
  /// Cell containing (x, y, z).
  virtual Int_t FindBin(Double_t x, Double_t y = 0, Double_t z = 0);
  virtual Int_t FindFixBin(Double_t x, Double_t y = 0, Double_t z = 0) const;
  /// Content of a global cell (index clamped to [0, fNcells - 1]).
  virtual Double_t GetBinContent(Int_t bin) const;
  virtual Double_t GetBinContent(Int_t bin, Int_t) const { return GetBinContent(bin); }
  virtual Double_t GetBinContent(Int_t bin, Int_t, Int_t) const { return GetBinContent(bin); }
  /// Sets a global cell; ignored outside [0, fNcells - 1]. Adds 1 to the entries and makes the
  /// summary sums be recomputed from the bins.
  virtual void SetBinContent(Int_t bin, Double_t content);
  virtual void SetBinContent(Int_t binx, Int_t biny, Double_t content);
  virtual void SetBinContent(Int_t binx, Int_t biny, Int_t binz, Double_t content);
  /// √Σw² when kept, else √|content| (index clamped).
  virtual Double_t GetBinError(Int_t bin) const;
  virtual Double_t GetBinError(Int_t binx, Int_t biny) const { return GetBinError(GetBin(binx, biny)); }
  virtual Double_t GetBinError(Int_t binx, Int_t biny, Int_t binz) const {
    return GetBinError(GetBin(binx, biny, binz));
  }
  /// Sets Σw² of a cell to error² (switching Σw² on); ignored outside the cells.
  virtual void SetBinError(Int_t bin, Double_t error);
  virtual void SetBinError(Int_t binx, Int_t biny, Double_t error);
  virtual void SetBinError(Int_t binx, Int_t biny, Int_t binz, Double_t error);
  virtual EBinErrorOpt GetBinErrorOption() const { return fBinStatErrOpt; }
  virtual void SetBinErrorOption(EBinErrorOpt type) { fBinStatErrOpt = type; }
  virtual Double_t GetBinCenter(Int_t bin) const { return fXaxis.GetBinCenter(bin); }
  virtual Double_t GetBinLowEdge(Int_t bin) const { return fXaxis.GetBinLowEdge(bin); }
  virtual Double_t GetBinWidth(Int_t bin) const { return fXaxis.GetBinWidth(bin); }
  virtual Int_t GetNbinsX() const { return fXaxis.GetNbins(); }
  virtual Int_t GetNbinsY() const { return fYaxis.GetNbins(); }
  virtual Int_t GetNbinsZ() const { return fZaxis.GetNbins(); }
  virtual Int_t GetNcells() const { return fNcells; }
  virtual Int_t GetDimension() const { return fDimension; }
  TAxis* GetXaxis() { return &fXaxis; }
  TAxis* GetYaxis() { return &fYaxis; }
  TAxis* GetZaxis() { return &fZaxis; }
  const TAxis* GetXaxis() const { return &fXaxis; }
  const TAxis* GetYaxis() const { return &fYaxis; }
  const TAxis* GetZaxis() const { return &fZaxis; }
  /// Resizes the cell arrays to `n` cells (the current binning's count when n < 0).
  virtual void SetBinsLength(Int_t n = -1) = 0;

  // ---- Sums of squared weights ---------------------------------------------------------
  /// Switches Σw² on (initialised from |contents|) or, with kFALSE, off.
  virtual void Sumw2(Bool_t flag = kTRUE);
  /// The Σw² array (allocated on demand when Σw² is on; empty when off).
  virtual TArrayD* GetSumw2();
  virtual const TArrayD* GetSumw2() const;
  /// fNcells when Σw² is on, else 0.
  virtual Int_t GetSumw2N() const { return fSumw2Implicit ? fNcells : fSumw2.fN; }
  /// Process-wide: histograms created afterwards keep Σw².
  static void SetDefaultSumw2(Bool_t sumw2 = kTRUE);
  static Bool_t GetDefaultSumw2();

  // ---- Statistics ----------------------------------------------------------------------
  virtual Double_t GetEntries() const { return fEntries; }
  virtual void SetEntries(Double_t n) { fEntries = n; }
  /// (Σw)² / Σw² of the in-range bins (0 when Σw² is 0).
  virtual Double_t GetEffectiveEntries() const;
  /// Mean along axis 1, 2 or 3 (0 when Σw = 0); in-range fills at their exact coordinates,
  /// or bin centres when an axis range is set or the sums were reset.
  virtual Double_t GetMean(Int_t axis = 1) const;
  /// √|Σwx²/Σw − mean²| along axis 1, 2 or 3.
  virtual Double_t GetStdDev(Int_t axis = 1) const;
  Double_t GetRMS(Int_t axis = 1) const { return GetStdDev(axis); }
  virtual Double_t GetMeanError(Int_t axis = 1) const;
  virtual Double_t GetStdDevError(Int_t axis = 1) const;
  Double_t GetRMSError(Int_t axis = 1) const { return GetStdDevError(axis); }
  /// Fills stats[0..kNstat) (see kNstat).
  virtual void GetStats(Double_t* stats) const;
  /// Stores stats[] as the summary sums.
  virtual void PutStats(Double_t* stats);
  /// Recomputes the summary sums from the bins; entries = Σw, or the effective entries when
  /// Σw² is kept.
  virtual void ResetStats();
  /// Sum of the in-range contents (no under/overflow, no axis range).
  virtual Double_t GetSumOfWeights() const;
  /// Under/overflow use of this histogram (kNeutral: the global default of StatOverflows).
  EStatOverflows GetStatOverflows() const { return fStatOverflows; }
  void SetStatOverflows(EStatOverflows statOverflows) { fStatOverflows = statOverflows; }
  /// True when under/overflow enter the summary sums of this histogram.
  Bool_t GetStatOverflowsBehaviour() const {
    return fStatOverflows == kNeutral ? fgStatOverflows : fStatOverflows == kConsider;
  }
  /// Process-wide default for under/overflow in the summary sums (kFALSE initially).
  static void StatOverflows(Bool_t flag = kTRUE);

  // ---- Whole-histogram operations ------------------------------------------------------
  /// Multiplies contents and summary sums by c1, errors by |c1| (Σw² is switched on); entries
  /// are unchanged. Option "width" also divides each cell by its bin width(s).
  virtual void Scale(Double_t c1 = 1, Option_t* option = "");
  /// this += c1·h1 cell by cell (under/overflow included). Both must have the same binning,
  /// else an error and no change (returns kFALSE). Entries += c1·entries(h1).
  virtual Bool_t Add(const TH1* h1, Double_t c1 = 1);
  /// this = c1·h1 + c2·h2.
  virtual Bool_t Add(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1);
  /// Zeroes contents, Σw², sums and entries (option "M" also resets minimum/maximum).
  virtual void Reset(Option_t* option = "");
  /// Σ contents over the axis ranges (bins 1..N of every axis without a range).
  virtual Double_t Integral(Option_t* option = "") const;
  /// Σ contents of bins binx1..binx2 (clamped to 0..N+1); "width" multiplies by bin widths.
  virtual Double_t Integral(Int_t binx1, Int_t binx2, Option_t* option = "") const;
  virtual Double_t IntegralAndError(Int_t binx1, Int_t binx2, Double_t& err, Option_t* option = "") const;
  /// Linear interpolation between bin centres (1-D): the first/last bin's content beyond the
  /// first/last centre; NaN for NaN.
  virtual Double_t Interpolate(Double_t x) const;
  /// Cumulative in-range contents normalised to 1 (fIntegral, nbins + 2 values); returns 1, or
  /// 0 with an error when the integral is 0.
  virtual Double_t ComputeIntegral(Bool_t onlyPositive = false);
  /// The cumulative array of ComputeIntegral (recomputed when the entries changed).
  virtual Double_t* GetIntegral();
  /// Largest content below maxval over the axis ranges, or the SetMaximum value.
  virtual Double_t GetMaximum(Double_t maxval = FLT_MAX) const;
  /// Smallest content above minval over the axis ranges, or the SetMinimum value.
  virtual Double_t GetMinimum(Double_t minval = -FLT_MAX) const;
  /// Global cell of the first largest content over the axis ranges.
  virtual Int_t GetMaximumBin() const;
  virtual Int_t GetMaximumBin(Int_t& locmax, Int_t& locmay, Int_t& locmaz) const;
  virtual Int_t GetMinimumBin() const;
  virtual Int_t GetMinimumBin(Int_t& locmix, Int_t& locmiy, Int_t& locmiz) const;
  virtual Double_t GetMaximumStored() const { return fMaximum; }
  virtual Double_t GetMinimumStored() const { return fMinimum; }
  virtual void SetMaximum(Double_t maximum = -1111) { fMaximum = maximum; }
  virtual void SetMinimum(Double_t minimum = -1111) { fMinimum = minimum; }
  virtual Double_t GetNormFactor() const { return fNormFactor; }
  virtual void SetNormFactor(Double_t factor = 1) { fNormFactor = factor; }

  // ---- Fits ----------------------------------------------------------------------------
  /// χ² fit of `f1` to the in-range bins with non-zero error (see TF1.h for the options);
  /// returns 0 when converged, 4 when not, -1 without data or function.
  virtual TFitResultPtr Fit(TF1* f1, Option_t* option = "", Option_t* goption = "", Double_t xmin = 0,
                            Double_t xmax = 0);
  /// Fits the function of that name (the global list, or a predefined gaus/landau/expo/polN).
  virtual TFitResultPtr Fit(const char* formula, Option_t* option = "", Option_t* goption = "", Double_t xmin = 0,
                            Double_t xmax = 0);
  /// Functions attached to the histogram (empty list unless a caller adds some; owned).
  TList* GetListOfFunctions() const;
  /// The attached function called `name`, or nullptr.
  virtual TF1* GetFunction(const char* name) const;

  // ---- Names, titles, ownership --------------------------------------------------------
  /// "title;x title;y title;z title": the parts after ';' go to the axes.
  void SetTitle(const char* title = "") override;
  /// Renames; the current directory's entry follows.
  void SetName(const char* name) override;
  void SetNameTitle(const char* name, const char* title) override;
  /// Moves the histogram to `dir` (nullptr: owned by the caller).
  virtual void SetDirectory(TDirectory* dir);
  TDirectory* GetDirectory() const { return fDirectory; }
  /// Process-wide: new histograms attach to gDirectory (kTRUE initially).
  static void AddDirectory(Bool_t add = kTRUE);
  static Bool_t AddDirectoryStatus();
  /// A mouse event on the histogram: the graphics layer's default handling (a horizontal
  /// drag inside the frame zooms the x axis), nothing without one.
  void ExecuteEvent(Int_t event, Int_t px, Int_t py) override;
  using ExecuteEventHook_t = void (*)(TH1* h, Int_t event, Int_t px, Int_t py);
  static void SetExecuteEventHook(ExecuteEventHook_t hook);
  Option_t* GetOption() const { return fOption.Data(); }
  void SetOption(Option_t* option = " ") { fOption = option; }
  virtual void SetBarOffset(Float_t offset = 0.25) { fBarOffset = Short_t(1000 * offset); }
  virtual void SetBarWidth(Float_t width = 0.5) { fBarWidth = Short_t(1000 * width); }
  virtual Float_t GetBarOffset() const { return Float_t(0.001 * Float_t(fBarOffset)); }
  virtual Float_t GetBarWidth() const { return Float_t(0.001 * Float_t(fBarWidth)); }
  /// Sets the number of divisions of the axes named in `axis` ("X", "Y", "Z", "XYZ").
  virtual void SetNdivisions(Int_t n = 510, Option_t* axis = "X");
  virtual void SetStats(Bool_t stats = kTRUE) { SetBit(kNoStats, !stats); }

  /// A deep copy, renamed when `newname` is given, attached to gDirectory like a new one.
  TObject* Clone(const char* newname = "") const override;
  /// Copies everything into `hnew` (of the same class).
  void Copy(TObject& hnew) const override;
  void Print(Option_t* option = "") const override;

 protected:
  TH1();
  TH1(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup);
  TH1(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins);
  TH1(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins);
  /// Copies are made with Copy() by the concrete classes.
  TH1(const TH1&) = delete;
  TH1& operator=(const TH1&) = delete;

  /// Content of a valid cell (no clamping).
  virtual Double_t RetrieveBinContent(Int_t bin) const = 0;
  /// Stores a valid cell.
  virtual void UpdateBinContent(Int_t bin, Double_t content) = 0;

  /// Names the three axes "xaxis", "yaxis", "zaxis" and makes this histogram their parent.
  void AdoptAxes();
  /// Once the x axis is set: the cell count of one dimension, the axes' parents and names, the
  /// directory and the default Σw².
  void Build();
  /// Checks the constructor arguments of one axis (nbins ≥ 1, xlow < xup) with a warning.
  static void CheckAxisArguments(const char* where, Int_t& nbins, Double_t xlow, Double_t xup);
  /// Checks the arguments, then sets `axis` to nbins fixed bins from xlow to xup.
  static void BuildAxis(const char* where, TAxis& axis, Int_t& nbins, Double_t xlow, Double_t xup) {
    CheckAxisArguments(where, nbins, xlow, xup);
    axis.Set(nbins, xlow, xup);
  }
  /// Checks nbins, then sets `axis` to nbins bins with the nbins + 1 `edges` (from 0 to 1 when
  /// edges is null).
  template <class T>
  static void BuildAxis(const char* where, TAxis& axis, Int_t& nbins, const T* edges) {
    CheckAxisArguments(where, nbins, 0, 1);
    if (edges) axis.Set(nbins, edges);
    else axis.Set(nbins, 0, 1);
  }
  /// True when both have the same dimension and binning on every used axis (else an error
  /// from `where`).
  static Bool_t CheckConsistency(const TH1* h1, const TH1* h2, const char* where);
  /// Allocates Σw² from the contents when it is kept implicitly (see the header comment).
  void MaterializeSumw2() const;
  /// Σw² of a cell.
  Double_t GetBinErrorSqUnchecked(Int_t bin) const;
  /// Stats from the bins in the axis ranges at bin centres (dimension-aware).
  void ComputeStatsFromBins(Double_t* stats) const;
  /// Number of cells of the current binning of the fDimension axes, under/overflow included.
  Int_t BinningCells() const;
  /// True when the statistics must come from the bins: the summary sums were reset (by
  /// SetBinContent) or a used axis has a range.
  Bool_t StatsFromBins() const;
  /// True when Reset(option) keeps the summary sums and entries (option "ICE" without "S").
  static Bool_t ResetKeepsSums(Option_t* option);
  /// Adds an in-range fill at x with weight w to the sums of weights and of x.
  void AddToSumsX(Double_t x, Double_t w) {
    fTsumw += w;
    fTsumw2 += w * w;
    fTsumwx += w * x;
    fTsumwx2 += w * x * x;
  }
  /// Clamps a requested bin range of `axis` to its cells 0..N+1 (an end beyond them, or before
  /// `first`, becomes N+1).
  static void ClampBinRange(const TAxis& axis, Int_t& first, Int_t& last);
  /// Σ contents of the cells x1..x2 × y1..y2 × z1..z2 (valid indices), and √Σ errors² in
  /// `err`; option "width" multiplies each cell by its bin widths on the used axes.
  Double_t SumCells(Int_t x1, Int_t x2, Int_t y1, Int_t y2, Int_t z1, Int_t z2, Double_t& err, Option_t* option) const;
  /// True for the axis arguments of GetMean/GetStdDev: 1..3, or 11..13 for their errors.
  static Bool_t IsStatAxis(Int_t axis);
  /// Σw, and Σw·v and Σw·v² of the coordinate v of axis 1..3, from GetStats.
  void GetAxisSums(Int_t axis, Double_t& sumw, Double_t& sumwv, Double_t& sumwv2) const;
  /// Scans the cells in the axis ranges, taking each content v with better(v, best) as the new
  /// `best`; returns the cell where best was last taken (0 when never) and its indices.
  template <class Better>
  Int_t FindExtremumCell(Better better, Double_t& best, Int_t& locx, Int_t& locy, Int_t& locz) const;
  /// Loop bounds of the axis ranges used for statistics and extrema.
  void StatRange(const TAxis& axis, Int_t& first, Int_t& last) const;

  // Cell arithmetic of the concrete classes: float and double add, int saturates.
  static void AddToCell(Float_t& cell, Double_t w) { cell += Float_t(w); }
  static void AddToCell(Double_t& cell, Double_t w) { cell += w; }
  static void AddToCell(Int_t& cell, Double_t w) {
    const Long64_t v = Long64_t(cell) + Long64_t(w);
    cell = v > INT_MAX ? INT_MAX : v < -INT_MAX ? -INT_MAX : Int_t(v);
  }
  // Stores a content in a cell of that type: int cells saturate at ±INT_MAX.
  static void StoreCell(Float_t& cell, Double_t content) { cell = Float_t(content); }
  static void StoreCell(Double_t& cell, Double_t content) { cell = content; }
  static void StoreCell(Int_t& cell, Double_t content) {
    cell = content >= INT_MAX ? INT_MAX : content <= -INT_MAX ? -INT_MAX : Int_t(content);
  }
  // Largest count a cell of that type holds exactly: beyond it implicit Σw² must be real.
  static constexpr Double_t ExactLimit(const Float_t*) { return 16777216.0; }
  static constexpr Double_t ExactLimit(const Double_t*) { return 9007199254740992.0; }
  static constexpr Double_t ExactLimit(const Int_t*) { return Double_t(INT_MAX); }

  /// Adds w to cell `bin` of `cells` and keeps Σw² (the shared core of every Fill).
  template <class T>
  void FillCell(T* cells, Int_t bin, Double_t w) {
    if (w != 1 && !fSumw2.fN) SwitchOnSumw2ForWeights();
    AddToCell(cells[bin], w);
    if (fSumw2.fN) {
      fSumw2.fArray[bin] += w * w;
    } else if (fSumw2Implicit && cells[bin] >= ExactLimit(cells)) {
      MaterializeSumw2();
    }
  }
  /// 1-D fill of the concrete classes.
  template <class T>
  Int_t Fill1D(T* cells, Double_t x, Double_t w) {
    ++fEntries;
    const Int_t bin = fXaxis.FindFixBin(x);
    FillCell(cells, bin, w);
    return CountFill1D(bin, x, w);
  }
  /// Adds an in-range fill to the summary sums; returns the bin, or -1 out of range.
  Int_t CountFill1D(Int_t bin, Double_t x, Double_t w) {
    if ((bin == 0 || bin > fXaxis.GetNbins()) && !GetStatOverflowsBehaviour()) return -1;
    AddToSumsX(x, w);
    return bin;
  }
  /// FillCell through the virtual accessors.
  void FillCellGeneric(Int_t bin, Double_t w);
  /// Before a fill with w != 1: allocates implicit Σw², or switches Σw² on (from the
  /// contents so far) unless kIsNotW is set, as ROOT does.
  void SwitchOnSumw2ForWeights();
  /// Fill through the virtual cell accessors (classes without their own fast path).
  Int_t FillGeneric(Double_t x, Double_t w);

  Int_t fNcells = 0;                      ///< number of cells (bins + under/overflow)
  TAxis fXaxis;                           ///< x axis
  TAxis fYaxis;                           ///< y axis
  TAxis fZaxis;                           ///< z axis
  Short_t fBarOffset = 0;                 ///< 1000·offset for bar charts
  Short_t fBarWidth = 1000;               ///< 1000·width for bar charts
  Double_t fEntries = 0;                  ///< number of entries
  Double_t fTsumw = 0;                    ///< Σw of in-range fills
  Double_t fTsumw2 = 0;                   ///< Σw²
  Double_t fTsumwx = 0;                   ///< Σw·x
  Double_t fTsumwx2 = 0;                  ///< Σw·x²
  Double_t fMaximum = -1111;              ///< maximum for plotting (-1111: from the bins)
  Double_t fMinimum = -1111;              ///< minimum for plotting
  Double_t fNormFactor = 0;               ///< normalisation factor
  TArrayD fContour;                       ///< contour levels
  mutable TArrayD fSumw2;                 ///< Σw² per cell (see GetSumw2)
  TString fOption;                        ///< drawing options
  mutable TList* fFunctions = nullptr;    ///<-> attached functions (created on demand, owned)
  Int_t fBufferSize = 0;                  ///< entry buffer size (no buffering here)
  Double_t* fBuffer = nullptr;            ///<[fBufferSize] entry buffer (always null)
  TDirectory* fDirectory = nullptr;       ///<! directory holding this histogram
  Int_t fDimension = 1;                   ///<! 1, 2 or 3
  Double_t* fIntegral = nullptr;          ///<! cumulative contents (ComputeIntegral)
  EBinErrorOpt fBinStatErrOpt = kNormal;  ///< bin error option
  EStatOverflows fStatOverflows = kNeutral;  ///< under/overflow in the summary sums
  mutable Bool_t fSumw2Implicit = kFALSE;    ///<! Σw² kept but equal to the contents, unallocated

 private:
  static Bool_t fgAddDirectory;
  static Bool_t fgStatOverflows;
  static Bool_t fgDefaultSumw2;

  ClassDefOverride(TH1, 8)
};

// ---- Concrete histograms ------------------------------------------------------------------
//
// TH1F/TH1D/TH1I, TH2F/TH2D and TH3F/TH3D differ only in the dimension class they extend and in
// the type of their cells. THistCells holds what depends on the cell array; TH1Cells (here),
// TH2Cells and TH3Cells add each dimension's fill straight into the cells, without the virtual
// accessors of the generic path.

/// Cell storage of a concrete histogram: `Base` is TH1, TH2 or TH3, `Cells` the array (TArrayF,
/// TArrayD, TArrayI) whose fArray holds the fNcells cells. Only the concrete classes derive
/// from it.
template <class Base, class Cells>
class THistCells : public Base, public Cells {
 public:
  /// Takes the constructor arguments of `Base` (binning of every axis), then allocates the
  /// zeroed cells.
  template <class... Args>
  THistCells(const char* name, const char* title, Args... args) : Base(name, title, args...), Cells(this->fNcells) {}
  /// A deep copy, attached to gDirectory as ROOT's copies are.
  THistCells(const THistCells& other) : Base(), Cells() { other.Copy(*this); }
  THistCells& operator=(const THistCells& other) {
    if (this != &other) other.Copy(*this);
    return *this;
  }

  void AddBinContent(Int_t bin) override { AddBinContent(bin, 1.0); }
  void AddBinContent(Int_t bin, Double_t w) override {
    this->MaterializeSumw2();
    TH1::AddToCell(this->fArray[bin], w);
  }
  void Reset(Option_t* option = "") override {
    Base::Reset(option);
    Cells::Reset();
  }
  void SetBinsLength(Int_t n = -1) override {
    if (n < 0) n = this->BinningCells();
    this->fNcells = n;
    Cells::Set(n);
    if (this->fSumw2.fN) this->fSumw2.Set(n);
  }
  void Copy(TObject& hnew) const override {
    Base::Copy(hnew);
    static_cast<Cells&>(static_cast<THistCells&>(hnew)) = *this;
  }

 protected:
  THistCells() = default;

  Double_t RetrieveBinContent(Int_t bin) const override { return Double_t(this->fArray[bin]); }
  void UpdateBinContent(Int_t bin, Double_t content) override { TH1::StoreCell(this->fArray[bin], content); }
};

/// One-dimensional histogram over cells of one type.
template <class Cells>
class TH1Cells : public THistCells<TH1, Cells> {
 public:
  using THistCells<TH1, Cells>::THistCells;

  using TH1::Fill;
  Int_t Fill(Double_t x) override { return this->Fill1D(this->fArray, x, 1.0); }
  Int_t Fill(Double_t x, Double_t w) override { return this->Fill1D(this->fArray, x, w); }
};

/// One-dimensional histogram with one float per cell (counts beyond 2^24 are not exact).
class TH1F : public TH1Cells<TArrayF> {
 public:
  using TH1Cells::TH1Cells;

  ClassDefOverride(TH1F, 3)
};

/// One-dimensional histogram with one double per cell.
class TH1D : public TH1Cells<TArrayD> {
 public:
  using TH1Cells::TH1Cells;

  ClassDefOverride(TH1D, 3)
};

/// One-dimensional histogram with one int per cell, saturating at ±INT_MAX.
class TH1I : public TH1Cells<TArrayI> {
 public:
  using TH1Cells::TH1Cells;

  ClassDefOverride(TH1I, 3)
};
