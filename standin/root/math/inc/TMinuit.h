// TMinuit: MINUIT's MIGRAD minimiser for a user FCN of up to any number of parameters
// (growing past the initial 25 as parameters are declared). Variable-metric minimisation in
// internal coordinates with numerical gradients; bounded parameters use MINUIT's sine
// transform. Each MIGRAD call continues from the parameters and the covariance estimate the
// previous call ended with.
#pragma once

#include <vector>

#include "TNamed.h"
#include "TString.h"

class TMinuit : public TNamed {
 public:
  /// FCN(npar, gin, f, par, flag): set f to the function value at the external parameters
  /// `par`; npar = number of variable parameters; gin is unused; flag 1 on the object's first
  /// call, 4 during minimisation, 3 when asked by the "CALL FCN 3" command.
  using FCN_t = void (*)(Int_t& npar, Double_t* gin, Double_t& f, Double_t* par, Int_t flag);

  TMinuit();
  /// Room for `maxpar` parameters at first (it grows on demand).
  explicit TMinuit(Int_t maxpar);
  TMinuit(const TMinuit&) = delete;
  TMinuit& operator=(const TMinuit&) = delete;
  ~TMinuit() override;

  virtual void SetFCN(FCN_t fcn) { fFCN = fcn; }
  FCN_t GetFCN() const { return fFCN; }
  /// An object the FCN may fetch back (not owned).
  virtual void SetObjectFit(TObject* obj) { fObjectFit = obj; }
  virtual TObject* GetObjectFit() const { return fObjectFit; }
  /// −1 and below: silent; 0: a summary after each MIGRAD; ≥ 1: also the parameter table.
  /// Returns the previous level.
  virtual Int_t SetPrintLevel(Int_t printLevel = 0);
  /// The function change that defines one standard deviation (1 for χ², 0.5 for −ln L).
  virtual Int_t SetErrorDef(Double_t up);
  Double_t GetErrorDef() const { return fUp; }
  /// Maximum FCN calls of one MIGRAD; 0 (the default) means 200 + 100n + 5n².
  void SetMaxIterations(Int_t maxcalls = 0) { fMaxCallsUser = maxcalls; }

  /// Declares (or redefines) parameter k (0-based): start value, step, and limits lo < hi
  /// (lo = hi: unbounded). A step of 0 makes the parameter constant. A start on or beyond a
  /// limit is placed at that limit. ierflg = 0 on success, 1 for k < 0 or lo > hi.
  virtual void mnparm(Int_t k, TString name, Double_t start, Double_t step, Double_t lo, Double_t hi, Int_t& ierflg);
  /// mnparm returning ierflg.
  virtual Int_t DefineParameter(Int_t parNo, const char* name, Double_t initVal, Double_t initErr,
                                Double_t lowerLimit, Double_t upperLimit);
  /// Keeps parameter parNo at its current value; returns 0, or 1 when it is not variable.
  virtual Int_t FixParameter(Int_t parNo);
  /// Makes a fixed parameter variable again; returns 0, or 1 when it was not fixed.
  virtual Int_t Release(Int_t parNo);

  /// MIGRAD: minimises from the current parameters (and covariance, when known). Stops when
  /// EDM < 0.001·tolerance·UP (tolerance 0.1) or after the call limit; the parameters are
  /// the best point found either way.
  virtual void mnmigr();
  /// mnmigr returning 0 when it converged, 4 otherwise (ROOT's Migrad()).
  virtual Int_t Migrad();
  /// Computes the full second-derivative matrix now (otherwise done on the first request for
  /// errors after a MIGRAD).
  virtual void mnhess();
  /// Commands: "MIGRAD", "HESSE", "FIX k...", "RELEASE k...", "SET ERR up", "SET PRINT lvl",
  /// "SET STRATEGY s" (accepted, ignored), "CALL FCN flag". Parameter numbers here are 1-based
  /// as in MINUIT's command language. ierflg: 0 ok, 3 unknown command, 4 MIGRAD did not
  /// converge, 9 bad argument.
  virtual void mnexcm(const char* command, Double_t* plist, Int_t llist, Int_t& ierflg);

  /// Value and error of parameter parNo (0-based). The error is √(2·UP·V_ii) of the inverse
  /// second-derivative matrix, mapped through the limit transform; 0 for constant or fixed
  /// parameters, the declared step before the first MIGRAD. Returns the internal number (≥ 1)
  /// of a variable parameter, 0 for a constant or fixed one, −1 for an undefined one (value and
  /// error 0).
  virtual Int_t GetParameter(Int_t parNo, Double_t& currentValue, Double_t& currentError) const;
  /// fmin = best FCN value, fedm = EDM, errdef = UP, npari = variable parameters, nparx = all
  /// declared, istat = covariance quality (0 none, 1 approximate, 2 forced positive, 3 full).
  virtual void mnstat(Double_t& fmin, Double_t& fedm, Double_t& errdef, Int_t& npari, Int_t& nparx, Int_t& istat) const;
  Int_t GetNumPars() const;
  Int_t GetNumFreePars() const;
  Int_t GetNumFixedPars() const;
  Int_t GetMaxNumParams() const { return fMaxpar; }
  /// FCN calls made by this object so far.
  Int_t GetNumberOfCalls() const { return fNfcn; }
  /// "CONVERGED", "CALL LIMIT", "FAILED" or "NO FCN" after a MIGRAD; "INITIALIZE" before.
  const char* GetStatus() const { return fCstatu.Data(); }

  Double_t fAmin = 0;  ///< best FCN value found
  Double_t fEDM = 0;   ///< estimated vertical distance to the minimum
  Double_t fUp = 1;    ///< FCN change for one standard deviation
  mutable Int_t fNfcn = 0;  ///< FCN calls so far
  TString fCstatu = "INITIALIZE";

 private:
  struct Parameter {
    TString fName;
    Double_t fValue = 0;  // external value
    Double_t fStep = 0;   // external step
    Double_t fLow = 0;
    Double_t fHigh = 0;
    Bool_t fDefined = kFALSE;
    Bool_t fConstant = kFALSE;  // step 0 at declaration
    Bool_t fFixed = kFALSE;
    Bool_t HasLimits() const { return fLow < fHigh; }
    Bool_t IsVariable() const { return fDefined && !fConstant && !fFixed; }
  };

  void Grow(Int_t size);
  void InvalidateCovariance();
  /// Rebuilds the internal (variable) parameter list from the declarations when needed.
  void PrepareInternal();
  Double_t ToExternal(Int_t i, Double_t internal) const;
  Double_t ToInternal(Int_t i, Double_t external) const;
  /// External errors of the variable parameters from the current covariance.
  void ComputeErrors() const;
  /// Fills the external array from internal point `x`.
  void SetExternal(const Double_t* x) const;
  /// The FCN at the external array as it stands (counts calls; flag 1 on the first call).
  Double_t CallFCN(Int_t flag = 4) const;
  /// The FCN at internal point `x` (fills the external array in place).
  Double_t Eval(const Double_t* x, Int_t flag = 4) const;
  /// The FCN with internal coordinate i (and j ≥ 0) moved to xi (xj) from the point the
  /// external array holds, which is restored afterwards.
  Double_t EvalMoved(Int_t i, Double_t xi, Int_t j = -1, Double_t xj = 0) const;
  /// Central-difference gradient (and diagonal second derivatives) at x with value f.
  void Gradient(const Double_t* x, Double_t f, Double_t* g) const;
  /// Full numerical second-derivative matrix at the current point; true when positive definite
  /// (fCov then holds its inverse).
  Bool_t ComputeHessian() const;
  void ResetCovarianceToDiagonal() const;
  Double_t EdmOf(const Double_t* g) const;
  void PrintSummary() const;

  FCN_t fFCN = nullptr;
  TObject* fObjectFit = nullptr;
  Int_t fMaxpar = 25;
  Int_t fPrintLevel = 0;
  Int_t fMaxCallsUser = 0;
  std::vector<Parameter> fParams;

  // Internal state (sizes fixed between declarations, so nothing is allocated per FCN call).
  std::vector<Int_t> fExtOfInt;       // external index of each internal parameter
  std::vector<Double_t> fX;           // internal values
  mutable std::vector<Double_t> fU;   // external values handed to the FCN
  mutable std::vector<Double_t> fG2;  // diagonal second derivatives (internal)
  mutable std::vector<Double_t> fH;   // gradient steps (internal)
  mutable std::vector<Double_t> fV;   // covariance estimate (inverse second derivatives), n×n
  mutable std::vector<Double_t> fErr;  // external errors by external index
  mutable Bool_t fHaveV = kFALSE;
  mutable Bool_t fHaveHessian = kFALSE;
  mutable Bool_t fErrorsValid = kFALSE;
  mutable Int_t fCovStatus = 0;
  mutable Bool_t fFirstCall = kTRUE;
  Bool_t fInternalValid = kFALSE;

  ClassDefOverride(TMinuit, 1)
};

/// The minimiser most recently constructed (ROOT's global), or nullptr after its deletion.
extern TMinuit* gMinuit;
