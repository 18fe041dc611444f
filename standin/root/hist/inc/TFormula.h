// TFormula: the expression engine behind TF1 and user selections. An expression over the
// variables x y z t, the parameters [k], numbers, operators and a fixed set of functions is
// compiled once into a small stack program; evaluation allocates nothing and is re-entrant.
// An invalid text leaves the formula invalid (IsValid() false, every evaluation 0).
#pragma once

#include <cstdint>
#include <vector>

#include "TNamed.h"
#include "TString.h"

class TFormula : public TNamed {
 public:
  TFormula() = default;
  /// Compiles `formula`; on a syntax error or an unknown name prints
  /// "Error in <TFormula::Compile>: ..." with the position and leaves the formula invalid.
  TFormula(const char* name, const char* formula);
  TFormula(const TFormula&) = default;
  TFormula& operator=(const TFormula&) = default;
  ~TFormula() override = default;

  /// Recompiles from `expression` (the current text when empty); returns 0 on success, 1 on
  /// failure (with the error message). Parameter values are kept where the count allows.
  Int_t Compile(const char* expression = "");
  /// True when the text compiled.
  Bool_t IsValid() const { return fValid; }

  /// Evaluates with x = (x, y, z, t) and the formula's own parameters.
  Double_t Eval(Double_t x, Double_t y = 0, Double_t z = 0, Double_t t = 0) const;
  /// Evaluates with the variables `x` (may be null when the formula uses none) and the
  /// parameters `params` (the formula's own when null). Returns 0 with an error message when
  /// the formula is invalid or uses variables and `x` is null; NaN propagates.
  Double_t EvalPar(const Double_t* x, const Double_t* params = nullptr) const;

  /// Highest parameter index used + 1.
  Int_t GetNpar() const { return static_cast<Int_t>(fParams.size()); }
  /// Highest variable used (x = 1, y = 2, z = 3, t = 4); 0 without variables.
  Int_t GetNdim() const { return fNdim; }
  /// Parameter `i` (0 with an error when out of range).
  Double_t GetParameter(Int_t i) const;
  /// The parameter called `name`, or 0 with an error.
  Double_t GetParameter(const char* name) const;
  /// The parameter array (GetNpar() values).
  const Double_t* GetParameters() const { return fParams.data(); }
  /// Copies the parameters into `params` (GetNpar() values).
  void GetParameters(Double_t* params) const;
  void SetParameter(Int_t i, Double_t value);
  void SetParameter(const char* name, Double_t value);
  /// Sets all GetNpar() parameters from `params`.
  void SetParameters(const Double_t* params);
  void SetParameters(Double_t p0, Double_t p1 = 0, Double_t p2 = 0, Double_t p3 = 0, Double_t p4 = 0,
                     Double_t p5 = 0, Double_t p6 = 0, Double_t p7 = 0, Double_t p8 = 0, Double_t p9 = 0,
                     Double_t p10 = 0);
  /// Name of parameter `i` ("p<i>" unless named; "" out of range).
  const char* GetParName(Int_t i) const;
  /// Index of the parameter called `name`, or -1.
  Int_t GetParNumber(const char* name) const;
  void SetParName(Int_t i, const char* name);
  void SetParNames(const char* n0 = "p0", const char* n1 = "p1", const char* n2 = "p2", const char* n3 = "p3",
                   const char* n4 = "p4", const char* n5 = "p5", const char* n6 = "p6", const char* n7 = "p7",
                   const char* n8 = "p8", const char* n9 = "p9", const char* n10 = "p10");

  /// The expression text; with option "p" the parameters are replaced by their values.
  TString GetExpFormula(Option_t* option = "") const;
  /// The expression text as given.
  const char* GetFormula() const { return fFormula.Data(); }

  /// Polynomial degree when the whole formula is "polN" (N = 0..9), else -1. The fitter solves
  /// such functions in closed form.
  Int_t GetPolynomialDegree() const { return fPolDegree; }
  /// Kind of the whole formula when it is a predefined one: "gaus", "landau", "expo", "polN";
  /// "" otherwise.
  const char* GetPredefinedName() const { return fPredefined.Data(); }

  TObject* Clone(const char* newname = "") const override;
  void Copy(TObject& obj) const override;
  void Print(Option_t* option = "") const override;

  /// One instruction of the compiled stack program.
  struct Instr {
    std::uint8_t fOp;
    std::uint8_t fArg;   // function id or argument count
    Int_t fIndex;        // parameter or variable index
    Double_t fValue;     // constant
  };

 private:
  Double_t Run(const Double_t* x, const Double_t* params) const;

  TString fFormula;                 ///< expression as given
  std::vector<Instr> fProgram;      ///< compiled stack program
  std::vector<Double_t> fParams;    ///< parameter values
  std::vector<TString> fParNames;   ///< parameter names
  Int_t fNdim = 0;                  ///< variables used (highest index + 1)
  Int_t fMaxStack = 0;              ///< deepest stack the program needs
  Int_t fPolDegree = -1;            ///< N when the formula is "polN"
  TString fPredefined;              ///< predefined kind of the whole formula
  Bool_t fValid = kFALSE;           ///< compiled successfully

  friend class TFormulaCompiler;

  ClassDefOverride(TFormula, 12)
};
