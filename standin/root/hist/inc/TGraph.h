// TGraph: a list of (x, y) points, owned as plain arrays (GetX/GetY may be changed in place).
// SetPoint beyond the end grows the graph (new points in between are zero); RemovePoint shifts
// the later points down. Fit fits a TF1 to the points (weight 1 each; see TF1.h for options).
#pragma once

#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TFitResultPtr.h"
#include "TNamed.h"

class TF1;
class TH1F;
class TList;

class TGraph : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
 public:
  TGraph();
  /// `n` points at (0, 0).
  explicit TGraph(Int_t n);
  /// `n` points copied from x[] and y[].
  TGraph(Int_t n, const Double_t* x, const Double_t* y);
  TGraph(Int_t n, const Float_t* x, const Float_t* y);
  TGraph(const TGraph& graph);
  TGraph& operator=(const TGraph& graph);
  ~TGraph() override;

  Int_t GetN() const { return fNpoints; }
  /// The x values (GetN() of them; nullptr when empty), writable.
  Double_t* GetX() const { return fX; }
  Double_t* GetY() const { return fY; }
  /// Error arrays (nullptr for a graph without errors).
  virtual Double_t* GetEX() const { return nullptr; }
  virtual Double_t* GetEY() const { return nullptr; }
  /// Error of point i, or -1 when the graph has no errors (or i is out of range).
  virtual Double_t GetErrorX(Int_t i) const;
  virtual Double_t GetErrorY(Int_t i) const;
  /// Point i into x, y; returns i, or -1 (x, y untouched) when out of range.
  virtual Int_t GetPoint(Int_t i, Double_t& x, Double_t& y) const;
  Double_t GetPointX(Int_t i) const;
  Double_t GetPointY(Int_t i) const;
  /// Sets point i, growing the graph when i >= GetN(); i < 0 is ignored with an error.
  virtual void SetPoint(Int_t i, Double_t x, Double_t y);
  /// Appends a point.
  void AddPoint(Double_t x, Double_t y) { SetPoint(fNpoints, x, y); }
  /// Removes point i (later points move down one); returns i, or -1 when out of range.
  virtual Int_t RemovePoint(Int_t i);
  /// Resizes to n points, keeping the first ones and zeroing new ones.
  virtual void Set(Int_t n);

  /// Linear interpolation between the two points nearest to x (extrapolated beyond the
  /// ends); the points need not be sorted.
  virtual Double_t Eval(Double_t x) const;

  /// χ² fit of `f1` to the points with x in the fit range (all weight 1: errors are scaled by
  /// √(χ²/NDF)); returns 0 when converged, 4 when not, -1 without data or function.
  virtual TFitResultPtr Fit(TF1* f1, Option_t* option = "", Option_t* goption = "", Double_t xmin = 0,
                            Double_t xmax = 0);
  virtual TFitResultPtr Fit(const char* formula, Option_t* option = "", Option_t* goption = "", Double_t xmin = 0,
                            Double_t xmax = 0);
  /// Functions attached to the graph (created on demand, owned).
  TList* GetListOfFunctions() const;
  TF1* GetFunction(const char* name) const;

  Double_t GetMinimum() const { return fMinimum; }
  Double_t GetMaximum() const { return fMaximum; }
  virtual void SetMinimum(Double_t minimum = -1111) { fMinimum = minimum; }
  virtual void SetMaximum(Double_t maximum = -1111) { fMaximum = maximum; }

  TObject* Clone(const char* newname = "") const override;
  /// Copies points, errors (where both have them), attributes and functions into `obj`.
  void Copy(TObject& obj) const override;
  void Print(Option_t* option = "") const override;

 protected:
  /// Point arrays of this class, in order (x, y, then the derived classes' error arrays).
  virtual Int_t NumColumns() const { return 2; }
  virtual Double_t*& Column(Int_t k);
  /// Makes room for `size` points (reallocating every column), keeping the current ones.
  void Reserve(Int_t size);
  /// Allocates every column for `size` points, zeroed.
  void AllocateColumns(Int_t size);
  void FreeColumns();
  /// The fit weight of point i: 1/ey (0: skip) for graphs with errors, 1 without.
  virtual Double_t FitWeight(Int_t i) const;
  /// True when the fit should scale parameter errors by √(χ²/NDF) (points without errors).
  virtual Bool_t ScalesFitErrors() const { return kTRUE; }

  Int_t fMaxSize = 0;              ///<! allocated size of the arrays
  Int_t fNpoints = 0;              ///< number of points
  Double_t* fX = nullptr;          ///<[fNpoints] x values
  Double_t* fY = nullptr;          ///<[fNpoints] y values
  mutable TList* fFunctions = nullptr;  ///< attached functions (created on demand; written empty)
  TH1F* fHistogram = nullptr;      ///< drawing frame (never made here)
  Double_t fMinimum = -1111;       ///< minimum for plotting
  Double_t fMaximum = -1111;       ///< maximum for plotting

  ClassDefOverride(TGraph, 4)
};
