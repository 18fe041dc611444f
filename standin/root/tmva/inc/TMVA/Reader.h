// TMVA::Reader: evaluates classifiers and regressions trained elsewhere, from TMVA's XML weight
// files. Variables and spectators are bound by address in the order the file lists them; each
// evaluation reads the bound values at call time. Supported: BDT (AdaBoost, Bagging, Grad,
// Grad regression, Fisher cuts), MLP, kNN, with the Normalize and Decorrelation input
// transformations (docs/classifiers.md). Every failure prints one "<FATAL>" line and throws
// std::runtime_error; nothing is printed otherwise unless the reader is verbose.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RtypesCore.h"
#include "TString.h"
#include "TMVA/IMethod.h"

namespace TMVA {

namespace Internal {
class BookedMethod;
}

class Reader {
 public:
  /// `options`: colon-separated, case-insensitive "Silent", "V", "Color", each optionally
  /// negated with "!". Construction does no work beyond parsing the options.
  explicit Reader(const TString& options = "", Bool_t verbose = kFALSE);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  /// Binds the next input variable; `expression` must equal the file's text.
  void AddVariable(const TString& expression, Float_t* address);
  void AddVariable(const TString& expression, Int_t* address);
  /// Binds the next spectator (never read by the method; checked against the file).
  void AddSpectator(const TString& expression, Float_t* address);

  /// Books the method of `weightFile` under `methodTag`; returns the booked method.
  IMethod* BookMVA(const TString& methodTag, const TString& weightFile);

  /// The classifier output (first regression target for a regression) from the bound values.
  /// Non-finite inputs give -999 with one error line per method.
  Double_t EvaluateMVA(const TString& methodTag, Double_t aux = 0);
  /// The same from `values` (size = number of variables).
  Double_t EvaluateMVA(const std::vector<Float_t>& values, const TString& methodTag, Double_t aux = 0);
  /// All regression targets from the bound values.
  const std::vector<Float_t>& EvaluateRegression(const TString& methodTag, Double_t aux = 0);
  /// One regression target from the bound values.
  Float_t EvaluateRegression(UInt_t target, const TString& methodTag, Double_t aux = 0);

  /// The booked method, or nullptr.
  IMethod* FindMVA(const TString& methodTag);

  Bool_t Verbose() const { return fVerbose; }

 private:
  struct Binding {
    std::string expression;
    Float_t* floatAddress = nullptr;
    Int_t* intAddress = nullptr;
  };

  Internal::BookedMethod& Booked(const TString& methodTag, const char* caller);
  void GatherBound(Internal::BookedMethod& method);

  bool fVerbose = false;
  std::vector<Binding> fVariables;
  std::vector<Binding> fSpectators;
  std::map<std::string, std::unique_ptr<Internal::BookedMethod>> fMethods;
};

}  // namespace TMVA
