#include "TF1.h"

#include <cstdio>

#include "RootPrimitiveCleanup.h"
#include "TList.h"
#include "TMath.h"
#include "TROOT.h"

ClassImp(TF1)

TF1::TF1() = default;

TF1::TF1(const char* name, const char* formula, Double_t xmin, Double_t xmax)
    : TNamed(name, formula), fXmin(xmin), fXmax(xmax), fFormula(std::make_unique<TFormula>(name, formula)) {
  fNdim = fFormula->GetNdim() > 1 ? fFormula->GetNdim() : 1;
  InitParameters(fFormula->GetNpar());
  for (Int_t i = 0; i < GetNpar(); ++i) fParNames[static_cast<size_t>(i)] = fFormula->GetParName(i);
  Register();
}

TF1::TF1(const char* name, Double_t (*fcn)(Double_t*, Double_t*), Double_t xmin, Double_t xmax, Int_t npar,
         Int_t ndim)
    : TF1(name, fcn ? Function_t(fcn) : Function_t(), xmin, xmax, npar, ndim, kFunctionTag) {}

TF1::TF1(const char* name, Function_t f, Double_t xmin, Double_t xmax, Int_t npar, Int_t ndim, FunctionTag)
    : TNamed(name, name), fXmin(xmin), fXmax(xmax), fNdim(ndim), fFunction(std::move(f)) {
  if (!fFunction) Error("TF1", "no function given for \"%s\"", name ? name : "");
  InitParameters(npar < 0 ? 0 : npar);
  Register();
}

TF1::TF1(const TF1& f1) : TNamed(f1), TAttLine(f1), TAttFill(f1), TAttMarker(f1) { f1.Copy(*this); }

TF1& TF1::operator=(const TF1& f1) {
  if (this != &f1) f1.Copy(*this);
  return *this;
}

TF1::~TF1() {
  if (TestBit(kMustCleanup)) ROOT::Internal::NotifyPrimitiveDeleted(this);
  if (fRegistered) gROOT->GetListOfFunctions()->Remove(this);
}

void TF1::Copy(TObject& obj) const {
  auto& f = static_cast<TF1&>(obj);
  if (&f == this) return;
  // The copy keeps its own registration state: only constructed functions are global.
  TNamed::Copy(f);
  static_cast<TAttLine&>(f) = *this;
  static_cast<TAttFill&>(f) = *this;
  static_cast<TAttMarker&>(f) = *this;
  f.fXmin = fXmin;
  f.fXmax = fXmax;
  f.fNdim = fNdim;
  f.fNpfits = fNpfits;
  f.fNDF = fNDF;
  f.fChisquare = fChisquare;
  f.fParams = fParams;
  f.fParErrors = fParErrors;
  f.fParMin = fParMin;
  f.fParMax = fParMax;
  f.fParNames = fParNames;
  f.fFormula = fFormula ? std::make_unique<TFormula>(*fFormula) : nullptr;
  f.fFunction = fFunction;
}

TObject* TF1::Clone(const char* newname) const {
  auto* f = new TF1(*this);
  if (newname && *newname) f->SetName(newname);
  return f;
}

void TF1::Register() {
  if (fName.IsNull()) return;
  TList* list = gROOT->GetListOfFunctions();
  if (auto* old = dynamic_cast<TF1*>(list->FindObject(fName.Data()))) {
    list->Remove(old);
    old->fRegistered = kFALSE;
  }
  list->Add(this);
  fRegistered = kTRUE;
}

void TF1::InitParameters(Int_t npar) {
  const size_t n = static_cast<size_t>(npar);
  fParams.assign(n, 0.0);
  fParErrors.assign(n, 0.0);
  fParMin.assign(n, 0.0);
  fParMax.assign(n, 0.0);
  fParNames.resize(n);
  for (size_t i = 0; i < n; ++i) fParNames[i] = TString::Format("p%zu", i);
}

Bool_t TF1::CheckIndex(const char* where, Int_t i) const {
  if (i >= 0 && i < GetNpar()) return kTRUE;
  Error(where, "parameter %d out of range [0, %d)", i, GetNpar());
  return kFALSE;
}

Double_t TF1::EvalPar(const Double_t* x, const Double_t* params) const {
  const Double_t* p = params ? params : fParams.data();
  if (fFunction) {
    Double_t zeros[4] = {0, 0, 0, 0};
    Double_t* xx = x ? const_cast<Double_t*>(x) : zeros;
    return fFunction(xx, const_cast<Double_t*>(p));
  }
  if (fFormula) return fFormula->EvalPar(x, p);
  Error("EvalPar", "function \"%s\" has neither formula nor code", GetName());
  return 0;
}

Double_t TF1::Eval(Double_t x, Double_t y, Double_t z, Double_t t) const {
  const Double_t xx[4] = {x, y, z, t};
  return EvalPar(xx, nullptr);
}

void TF1::SetParameter(Int_t i, Double_t value) {
  if (CheckIndex("SetParameter", i)) fParams[static_cast<size_t>(i)] = value;
}

void TF1::SetParameter(const char* name, Double_t value) {
  const Int_t i = GetParNumber(name);
  if (i < 0) {
    Error("SetParameter", "no parameter called \"%s\"", name ? name : "");
    return;
  }
  fParams[static_cast<size_t>(i)] = value;
}

void TF1::SetParameters(const Double_t* params) {
  if (!params) return;
  for (size_t i = 0; i < fParams.size(); ++i) fParams[i] = params[i];
}

void TF1::SetParameters(Double_t p0, Double_t p1, Double_t p2, Double_t p3, Double_t p4, Double_t p5, Double_t p6,
                        Double_t p7, Double_t p8, Double_t p9, Double_t p10) {
  const Double_t p[11] = {p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10};
  for (size_t i = 0; i < fParams.size() && i < 11; ++i) fParams[i] = p[i];
}

Double_t TF1::GetParameter(Int_t i) const { return CheckIndex("GetParameter", i) ? fParams[static_cast<size_t>(i)] : 0; }

Double_t TF1::GetParameter(const char* name) const {
  const Int_t i = GetParNumber(name);
  if (i < 0) {
    Error("GetParameter", "no parameter called \"%s\"", name ? name : "");
    return 0;
  }
  return fParams[static_cast<size_t>(i)];
}

void TF1::GetParameters(Double_t* params) const {
  for (size_t i = 0; i < fParams.size(); ++i) params[i] = fParams[i];
}

Int_t TF1::GetParNumber(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < fParNames.size(); ++i)
    if (fParNames[i] == name) return static_cast<Int_t>(i);
  return -1;
}

const char* TF1::GetParName(Int_t i) const {
  if (i < 0 || i >= GetNpar()) return "";
  return fParNames[static_cast<size_t>(i)].Data();
}

void TF1::SetParName(Int_t i, const char* name) {
  if (CheckIndex("SetParName", i)) fParNames[static_cast<size_t>(i)] = name ? name : "";
}

void TF1::SetParNames(const char* n0, const char* n1, const char* n2, const char* n3, const char* n4, const char* n5,
                      const char* n6, const char* n7, const char* n8, const char* n9, const char* n10) {
  const char* n[11] = {n0, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10};
  for (size_t i = 0; i < fParNames.size() && i < 11; ++i) fParNames[i] = n[i] ? n[i] : "";
}

Double_t TF1::GetParError(Int_t i) const {
  return CheckIndex("GetParError", i) ? fParErrors[static_cast<size_t>(i)] : 0;
}

void TF1::SetParError(Int_t i, Double_t error) {
  if (CheckIndex("SetParError", i)) fParErrors[static_cast<size_t>(i)] = error;
}

void TF1::SetParErrors(const Double_t* errors) {
  if (!errors) return;
  for (size_t i = 0; i < fParErrors.size(); ++i) fParErrors[i] = errors[i];
}

void TF1::FixParameter(Int_t i, Double_t value) {
  if (!CheckIndex("FixParameter", i)) return;
  fParams[static_cast<size_t>(i)] = value;
  // ROOT's convention: equal non-zero limits mark a fixed parameter.
  if (value != 0) SetParLimits(i, value, value);
  else SetParLimits(i, 1, 1);
}

void TF1::ReleaseParameter(Int_t i) {
  if (CheckIndex("ReleaseParameter", i)) SetParLimits(i, 0, 0);
}

Bool_t TF1::IsFixed(Int_t i) const {
  if (i < 0 || i >= GetNpar()) return kFALSE;
  const Double_t lo = fParMin[static_cast<size_t>(i)], hi = fParMax[static_cast<size_t>(i)];
  return lo * hi != 0 && lo >= hi;
}

void TF1::SetParLimits(Int_t i, Double_t parmin, Double_t parmax) {
  if (!CheckIndex("SetParLimits", i)) return;
  fParMin[static_cast<size_t>(i)] = parmin;
  fParMax[static_cast<size_t>(i)] = parmax;
}

void TF1::GetParLimits(Int_t i, Double_t& parmin, Double_t& parmax) const {
  parmin = parmax = 0;
  if (!CheckIndex("GetParLimits", i)) return;
  parmin = fParMin[static_cast<size_t>(i)];
  parmax = fParMax[static_cast<size_t>(i)];
}

Int_t TF1::GetNumberFreeParameters() const {
  Int_t n = 0;
  for (Int_t i = 0; i < GetNpar(); ++i)
    if (!IsFixed(i)) ++n;
  return n;
}

Int_t TF1::GetNDF() const {
  if (fNDF == 0 && fNpfits > GetNpar()) return fNpfits - GetNumberFreeParameters();
  return fNDF;
}

Double_t TF1::GetProb() const {
  const Int_t ndf = GetNDF();
  if (ndf <= 0) return 0;
  return TMath::Prob(fChisquare, ndf);
}

void TF1::SetRange(Double_t xmin, Double_t xmax) {
  fXmin = xmin;
  fXmax = xmax;
}

void TF1::GetRange(Double_t& xmin, Double_t& xmax) const {
  xmin = fXmin;
  xmax = fXmax;
}

TString TF1::GetExpFormula(Option_t* option) const {
  if (!fFormula) return TString();
  if (TString(option ? option : "").Contains("p", TString::kIgnoreCase)) {
    TFormula f(*fFormula);
    f.SetParameters(fParams.data());
    return f.GetExpFormula("p");
  }
  return fFormula->GetExpFormula();
}

void TF1::Print(Option_t*) const {
  std::printf(" %20s : %s Ndim= %d, Npar= %d, Range= [%g, %g]\n", GetName(),
              fFormula ? fFormula->GetFormula() : "(compiled code)", fNdim, GetNpar(), fXmin, fXmax);
  for (Int_t i = 0; i < GetNpar(); ++i)
    std::printf(" Par %3d  %20s = %g +/- %g%s\n", i, GetParName(i), fParams[static_cast<size_t>(i)],
                fParErrors[static_cast<size_t>(i)], IsFixed(i) ? " (fixed)" : "");
}
