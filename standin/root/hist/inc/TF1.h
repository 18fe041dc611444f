// TF1: a one-dimensional parametric function, from a formula (TFormula text, including the
// predefined "gaus", "landau", "expo", "pol0".."pol9") or from C++ code (a function, functor or
// member function taking (Double_t* x, Double_t* par)). Holds the parameters and, after a fit,
// their errors, the χ² and the degrees of freedom.
//
// A TF1 with a name is registered in gROOT's list of functions (a later one of the same name
// replaces it there; neither is deleted), so that TH1::Fit("name") finds it. Copies are not
// registered.
//
// Fit options (TH1::Fit, TGraph::Fit), case-insensitive: "Q" quiet (else a short summary on
// stdout), "R" fit over the function's range, "B" keep the start values of predefined
// functions (else gaus/landau/expo start from estimates), "N"/"0" do not store or draw (the
// function is never attached to the histogram here); other letters are ignored.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TFormula.h"
#include "TNamed.h"

class TF1 : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
 public:
  /// The code form of a function: value at x[0..ndim) for parameters par[0..npar).
  using Function_t = std::function<Double_t(Double_t* x, Double_t* par)>;

  TF1();
  /// A function of `formula` on [xmin, xmax]; an invalid formula gives a function with no
  /// parameters that evaluates to 0 (with the formula's error message).
  TF1(const char* name, const char* formula, Double_t xmin = 0, Double_t xmax = 1);
  /// A function computed by `fcn`.
  TF1(const char* name, Double_t (*fcn)(Double_t*, Double_t*), Double_t xmin = 0, Double_t xmax = 1,
      Int_t npar = 0, Int_t ndim = 1);
  /// A function computed by any callable taking (Double_t* x, Double_t* par).
  template <class Func>
    requires std::is_invocable_r_v<Double_t, Func&, Double_t*, Double_t*>
  TF1(const char* name, Func f, Double_t xmin, Double_t xmax, Int_t npar, Int_t ndim = 1)
      : TF1(name, Function_t(std::move(f)), xmin, xmax, npar, ndim, kFunctionTag) {}
  /// A function computed by `(p->*memFn)(x, par)`; `p` (a pointer or smart pointer) must
  /// outlive the function.
  template <class PtrObj, class MemFn>
    requires std::is_member_function_pointer_v<MemFn>
  TF1(const char* name, const PtrObj& p, MemFn memFn, Double_t xmin, Double_t xmax, Int_t npar, Int_t ndim = 1)
      : TF1(name, MemberCall(p, memFn), xmin, xmax, npar, ndim, kFunctionTag) {}
  /// ROOT 5 form of the member-function constructor (class and method names are not needed).
  template <class PtrObj, class MemFn>
    requires std::is_member_function_pointer_v<MemFn>
  TF1(const char* name, const PtrObj& p, MemFn memFn, Double_t xmin, Double_t xmax, Int_t npar,
      const char* /*className*/, const char* /*methodName*/ = nullptr)
      : TF1(name, MemberCall(p, memFn), xmin, xmax, npar, 1, kFunctionTag) {}
  /// A copy, not registered in the global list.
  TF1(const TF1& f1);
  TF1& operator=(const TF1& f1);
  ~TF1() override;

  /// Value at (x, y, z, t) with the current parameters (not limited to the range).
  virtual Double_t Eval(Double_t x, Double_t y = 0, Double_t z = 0, Double_t t = 0) const;
  Double_t operator()(Double_t x, Double_t y = 0, Double_t z = 0, Double_t t = 0) const { return Eval(x, y, z, t); }
  Double_t operator()(const Double_t* x, const Double_t* params = nullptr) const { return EvalPar(x, params); }
  /// Value at x[] with `params` (the current parameters when null).
  virtual Double_t EvalPar(const Double_t* x, const Double_t* params = nullptr) const;

  Int_t GetNpar() const { return static_cast<Int_t>(fParams.size()); }
  Int_t GetNdim() const { return fNdim; }
  virtual void SetParameter(Int_t i, Double_t value);
  virtual void SetParameter(const char* name, Double_t value);
  virtual void SetParameters(const Double_t* params);
  virtual void SetParameters(Double_t p0, Double_t p1 = 0, Double_t p2 = 0, Double_t p3 = 0, Double_t p4 = 0,
                             Double_t p5 = 0, Double_t p6 = 0, Double_t p7 = 0, Double_t p8 = 0, Double_t p9 = 0,
                             Double_t p10 = 0);
  /// Parameter i (0 with an error out of range).
  Double_t GetParameter(Int_t i) const;
  Double_t GetParameter(const char* name) const;
  /// The parameter array (GetNpar() values).
  Double_t* GetParameters() { return fParams.data(); }
  const Double_t* GetParameters() const { return fParams.data(); }
  void GetParameters(Double_t* params) const;
  /// Index of the parameter called `name`, or -1.
  Int_t GetParNumber(const char* name) const;
  const char* GetParName(Int_t i) const;
  virtual void SetParName(Int_t i, const char* name);
  virtual void SetParNames(const char* n0 = "p0", const char* n1 = "p1", const char* n2 = "p2",
                           const char* n3 = "p3", const char* n4 = "p4", const char* n5 = "p5",
                           const char* n6 = "p6", const char* n7 = "p7", const char* n8 = "p8",
                           const char* n9 = "p9", const char* n10 = "p10");
  /// Error of parameter i from the last fit (0 before).
  Double_t GetParError(Int_t i) const;
  const Double_t* GetParErrors() const { return fParErrors.data(); }
  virtual void SetParError(Int_t i, Double_t error);
  virtual void SetParErrors(const Double_t* errors);
  /// Sets parameter i and keeps it fixed in fits.
  virtual void FixParameter(Int_t i, Double_t value);
  /// Lets a fixed parameter move again.
  virtual void ReleaseParameter(Int_t i);
  /// True when parameter i is fixed.
  Bool_t IsFixed(Int_t i) const;
  /// ROOT's limits; only their "fixed" meaning (min >= max, min·max != 0) is used by fits.
  virtual void SetParLimits(Int_t i, Double_t parmin, Double_t parmax);
  virtual void GetParLimits(Int_t i, Double_t& parmin, Double_t& parmax) const;
  Int_t GetNumberFreeParameters() const;

  Double_t GetChisquare() const { return fChisquare; }
  virtual void SetChisquare(Double_t chi2) { fChisquare = chi2; }
  /// Degrees of freedom of the last fit: points − free parameters.
  Int_t GetNDF() const;
  virtual void SetNDF(Int_t ndf) { fNDF = ndf; }
  Int_t GetNumberFitPoints() const { return fNpfits; }
  virtual void SetNumberFitPoints(Int_t npfits) { fNpfits = npfits; }
  /// TMath::Prob(χ², NDF) of the last fit (0 when NDF <= 0).
  Double_t GetProb() const;

  virtual void SetRange(Double_t xmin, Double_t xmax);
  virtual void GetRange(Double_t& xmin, Double_t& xmax) const;
  Double_t GetXmin() const { return fXmin; }
  Double_t GetXmax() const { return fXmax; }

  /// The formula (nullptr for code functions).
  TFormula* GetFormula() { return fFormula.get(); }
  const TFormula* GetFormula() const { return fFormula.get(); }
  /// The formula text ("" for code functions); option "p" substitutes the parameters.
  TString GetExpFormula(Option_t* option = "") const;
  /// True when the function is usable (a valid formula or code).
  Bool_t IsValid() const { return fFunction || (fFormula && fFormula->IsValid()); }

  TObject* Clone(const char* newname = "") const override;
  void Copy(TObject& f1) const override;
  void Print(Option_t* option = "") const override;

 private:
  struct FunctionTag {};
  static constexpr FunctionTag kFunctionTag{};
  TF1(const char* name, Function_t f, Double_t xmin, Double_t xmax, Int_t npar, Int_t ndim, FunctionTag);

  template <class PtrObj, class MemFn>
  static Function_t MemberCall(const PtrObj& p, MemFn memFn) {
    return [p, memFn](Double_t* x, Double_t* par) -> Double_t { return ((*p).*memFn)(x, par); };
  }
  /// Sizes the parameter arrays for `npar` parameters named "p<i>".
  void InitParameters(Int_t npar);
  /// Adds this function to the global list, replacing one of the same name.
  void Register();
  Bool_t CheckIndex(const char* where, Int_t i) const;

  Double_t fXmin = 0;                   ///< lower end of the range
  Double_t fXmax = 1;                   ///< upper end of the range
  Int_t fNdim = 1;                      ///< number of variables
  Int_t fNpfits = 0;                    ///< points used in the last fit
  Int_t fNDF = 0;                       ///< degrees of freedom of the last fit
  Double_t fChisquare = 0;              ///< χ² of the last fit
  std::vector<Double_t> fParams;        ///< parameter values
  std::vector<Double_t> fParErrors;     ///< parameter errors
  std::vector<Double_t> fParMin;        ///< lower parameter limits
  std::vector<Double_t> fParMax;        ///< upper parameter limits
  std::vector<TString> fParNames;       ///< parameter names
  std::unique_ptr<TFormula> fFormula;   ///< formula, or null for code functions
  Function_t fFunction;                 ///< code form, or empty for formulas
  Bool_t fRegistered = kFALSE;          ///< in gROOT's list of functions

  ClassDefOverride(TF1, 12)
};
