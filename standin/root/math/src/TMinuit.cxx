#include "TMinuit.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

ClassImp(TMinuit)

TMinuit* gMinuit = nullptr;

namespace {

using Matrix = Eigen::Map<Eigen::MatrixXd>;
using ConstMatrix = Eigen::Map<const Eigen::MatrixXd>;
using Vector = Eigen::Map<Eigen::VectorXd>;
using ConstVector = Eigen::Map<const Eigen::VectorXd>;

constexpr Double_t kTolerance = 0.1;                // MIGRAD's default tolerance
constexpr Double_t kHalfPi = 1.57079632679489656;  // internal value of a parameter at its limit
// A parameter declared at a limit starts this far (in internal units) inside it, where the
// sine transform still has a slope: exactly at the limit the gradient would vanish.
constexpr Double_t kLimitMargin = 1e-3;

}  // namespace

TMinuit::TMinuit() : TMinuit(25) {}

TMinuit::TMinuit(Int_t maxpar) : TNamed("MINUIT", "The Minimization package") {
  Grow(std::max(maxpar, 1));
  gMinuit = this;
}

TMinuit::~TMinuit() {
  if (gMinuit == this) gMinuit = nullptr;
}

void TMinuit::Grow(Int_t size) {
  if (size <= fMaxpar && static_cast<Int_t>(fParams.size()) >= size) return;
  fMaxpar = std::max(fMaxpar, size);
  fParams.resize(static_cast<size_t>(fMaxpar));
}

Int_t TMinuit::SetPrintLevel(Int_t printLevel) {
  const Int_t old = fPrintLevel;
  fPrintLevel = printLevel;
  return old;
}

Int_t TMinuit::SetErrorDef(Double_t up) {
  if (up <= 0) {
    if (fPrintLevel >= -1) Error("SetErrorDef", "UP must be positive, got %g", up);
    return 9;
  }
  fUp = up;
  fErrorsValid = kFALSE;
  return 0;
}

void TMinuit::InvalidateCovariance() {
  fInternalValid = kFALSE;
  fHaveV = kFALSE;
  fHaveHessian = kFALSE;
  fErrorsValid = kFALSE;
  fCovStatus = 0;
}

void TMinuit::mnparm(Int_t k, TString name, Double_t start, Double_t step, Double_t lo, Double_t hi, Int_t& ierflg) {
  ierflg = 0;
  if (k < 0) {
    if (fPrintLevel >= -1) Error("mnparm", "invalid parameter number %d", k);
    ierflg = 1;
    return;
  }
  if (lo > hi) {
    if (fPrintLevel >= -1)
      Error("mnparm", "parameter %d (%s): lower limit %g above upper limit %g", k, name.Data(), lo, hi);
    ierflg = 1;
    return;
  }
  if (k >= fMaxpar) Grow(std::max(k + 1, 2 * fMaxpar));
  Parameter& p = fParams[static_cast<size_t>(k)];
  p.fName = name;
  p.fStep = std::abs(step);
  p.fLow = lo;
  p.fHigh = hi;
  p.fDefined = kTRUE;
  p.fConstant = step == 0;
  p.fFixed = kFALSE;
  p.fValue = p.HasLimits() ? std::clamp(start, lo, hi) : start;
  InvalidateCovariance();
}

Int_t TMinuit::DefineParameter(Int_t parNo, const char* name, Double_t initVal, Double_t initErr, Double_t lowerLimit,
                               Double_t upperLimit) {
  Int_t ierflg = 0;
  mnparm(parNo, name, initVal, initErr, lowerLimit, upperLimit, ierflg);
  return ierflg;
}

Int_t TMinuit::FixParameter(Int_t parNo) {
  if (parNo < 0 || parNo >= static_cast<Int_t>(fParams.size()) || !fParams[static_cast<size_t>(parNo)].IsVariable())
    return 1;
  fParams[static_cast<size_t>(parNo)].fFixed = kTRUE;
  InvalidateCovariance();
  return 0;
}

Int_t TMinuit::Release(Int_t parNo) {
  if (parNo < 0 || parNo >= static_cast<Int_t>(fParams.size())) return 1;
  Parameter& p = fParams[static_cast<size_t>(parNo)];
  if (!p.fDefined || !p.fFixed) return 1;
  p.fFixed = kFALSE;
  InvalidateCovariance();
  return 0;
}

Int_t TMinuit::GetNumPars() const {
  return static_cast<Int_t>(std::count_if(fParams.begin(), fParams.end(), [](const Parameter& p) { return p.fDefined; }));
}

Int_t TMinuit::GetNumFreePars() const {
  return static_cast<Int_t>(std::count_if(fParams.begin(), fParams.end(), [](const Parameter& p) { return p.IsVariable(); }));
}

Int_t TMinuit::GetNumFixedPars() const {
  return static_cast<Int_t>(
      std::count_if(fParams.begin(), fParams.end(), [](const Parameter& p) { return p.fDefined && p.fFixed; }));
}

Double_t TMinuit::ToExternal(Int_t i, Double_t internal) const {
  const Parameter& p = fParams[static_cast<size_t>(fExtOfInt[static_cast<size_t>(i)])];
  if (!p.HasLimits()) return internal;
  return p.fLow + 0.5 * (p.fHigh - p.fLow) * (std::sin(internal) + 1.0);
}

Double_t TMinuit::ToInternal(Int_t i, Double_t external) const {
  const Parameter& p = fParams[static_cast<size_t>(fExtOfInt[static_cast<size_t>(i)])];
  if (!p.HasLimits()) return external;
  const Double_t yy = 2.0 * (external - p.fLow) / (p.fHigh - p.fLow) - 1.0;
  const Double_t edge = std::sin(kHalfPi - kLimitMargin);
  return std::asin(std::clamp(yy, -edge, edge));
}

void TMinuit::PrepareInternal() {
  if (fInternalValid) return;
  fExtOfInt.clear();
  Int_t nu = 0;
  for (size_t k = 0; k < fParams.size(); ++k) {
    if (fParams[k].fDefined) nu = static_cast<Int_t>(k) + 1;
    if (fParams[k].IsVariable()) fExtOfInt.push_back(static_cast<Int_t>(k));
  }
  const size_t n = fExtOfInt.size();
  fU.assign(static_cast<size_t>(nu), 0.0);
  for (Int_t k = 0; k < nu; ++k) fU[static_cast<size_t>(k)] = fParams[static_cast<size_t>(k)].fValue;
  fX.resize(n);
  fG2.assign(n, 0.0);
  fH.assign(n, 0.0);
  fV.assign(n * n, 0.0);
  fErr.assign(fParams.size(), 0.0);
  for (size_t i = 0; i < n; ++i) {
    const Parameter& p = fParams[static_cast<size_t>(fExtOfInt[i])];
    fX[i] = ToInternal(static_cast<Int_t>(i), p.fValue);
    // Internal step: the external step divided by the slope of the transform, at most 0.5 rad.
    Double_t step = p.fStep;
    if (p.HasLimits()) {
      const Double_t slope = 0.5 * (p.fHigh - p.fLow) * std::abs(std::cos(fX[i]));
      step = slope > 0 ? std::min(step / slope, 0.5) : 0.5;
    }
    fH[i] = 0.1 * step;  // first gradient: a tenth of the declared step
  }
  fHaveV = fHaveHessian = fErrorsValid = kFALSE;
  fCovStatus = 0;
  fInternalValid = kTRUE;
}

void TMinuit::SetExternal(const Double_t* x) const {
  for (size_t i = 0; i < fExtOfInt.size(); ++i)
    fU[static_cast<size_t>(fExtOfInt[i])] = ToExternal(static_cast<Int_t>(i), x[i]);
}

Double_t TMinuit::CallFCN(Int_t flag) const {
  Int_t npar = static_cast<Int_t>(fExtOfInt.size());
  Double_t f = 0;
  if (fFirstCall) {
    flag = 1;
    fFirstCall = kFALSE;
  }
  fFCN(npar, nullptr, f, fU.data(), flag);
  ++fNfcn;
  return f;
}

Double_t TMinuit::Eval(const Double_t* x, Int_t flag) const {
  SetExternal(x);
  return CallFCN(flag);
}

Double_t TMinuit::EvalMoved(Int_t i, Double_t xi, Int_t j, Double_t xj) const {
  const size_t ki = static_cast<size_t>(fExtOfInt[static_cast<size_t>(i)]);
  const Double_t oldI = fU[ki];
  fU[ki] = ToExternal(i, xi);
  Double_t oldJ = 0;
  size_t kj = 0;
  if (j >= 0) {
    kj = static_cast<size_t>(fExtOfInt[static_cast<size_t>(j)]);
    oldJ = fU[kj];
    fU[kj] = ToExternal(j, xj);
  }
  const Double_t f = CallFCN();
  fU[ki] = oldI;
  if (j >= 0) fU[kj] = oldJ;
  return f;
}

void TMinuit::Gradient(const Double_t* x, Double_t f, Double_t* g) const {
  // Each evaluation moves one coordinate away from x: only that external value is recomputed.
  SetExternal(x);
  for (size_t i = 0; i < fExtOfInt.size(); ++i) {
    const Int_t ii = static_cast<Int_t>(i);
    const Double_t h = std::max(fH[i], 1e-9 * (1.0 + std::abs(x[i])));
    const Double_t fp = EvalMoved(ii, x[i] + h);
    const Double_t fm = EvalMoved(ii, x[i] - h);
    g[i] = (fp - fm) / (2 * h);
    fG2[i] = (fp + fm - 2 * f) / (h * h);
  }
}

void TMinuit::ResetCovarianceToDiagonal() const {
  const size_t n = fExtOfInt.size();
  std::fill(fV.begin(), fV.end(), 0.0);
  for (size_t i = 0; i < n; ++i) {
    const Double_t g2 = std::abs(fG2[i]);
    // Without curvature information fall back to (10 gradient steps)², which right after a
    // declaration is the declared step squared.
    fV[i * n + i] = g2 > 1e-30 ? 1.0 / g2 : std::max(100.0 * fH[i] * fH[i], 1e-20);
  }
  fHaveV = kTRUE;
  fCovStatus = 1;
}

Double_t TMinuit::EdmOf(const Double_t* g) const {
  const Int_t n = static_cast<Int_t>(fExtOfInt.size());
  ConstMatrix V(fV.data(), n, n);
  ConstVector gv(g, n);
  return 0.5 * gv.dot(V * gv);
}

void TMinuit::mnmigr() {
  if (!fFCN) {
    if (fPrintLevel >= -1) Error("mnmigr", "FCN has not been defined (SetFCN)");
    fCstatu = "NO FCN";
    return;
  }
  PrepareInternal();
  const Int_t n = static_cast<Int_t>(fExtOfInt.size());
  const Int_t callsAtStart = fNfcn;
  const Int_t maxCalls = fMaxCallsUser > 0 ? fMaxCallsUser : 200 + 100 * n + 5 * n * n;
  const Double_t edmTarget = 0.001 * kTolerance * fUp;
  fErrorsValid = kFALSE;
  fHaveHessian = kFALSE;

  Double_t f = Eval(fX.data());
  if (n == 0) {
    fAmin = f;
    fEDM = 0;
    fCstatu = "CONVERGED";
    PrintSummary();
    return;
  }

  Eigen::VectorXd g(n), gNew(n), s(n), xNew(n), dx(n), dg(n), Vdg(n);
  Gradient(fX.data(), f, g.data());
  // A covariance carried over from the previous call counts as well established.
  Int_t updatesSinceReset = fHaveV ? n : 0;
  if (!fHaveV) ResetCovarianceToDiagonal();
  Matrix V(fV.data(), n, n);
  Vector x(fX.data(), n);
  Double_t edm = EdmOf(g.data());
  Bool_t converged = kFALSE, failed = kFALSE;
  Bool_t hessianChecked = kFALSE;
  while (!converged && !failed) {
    if (edm < edmTarget) {
      // A quasi-Newton estimate built from few updates may understate the EDM: check once with
      // the full second-derivative matrix while the problem is small enough to afford it.
      if (!hessianChecked && updatesSinceReset < n && fNfcn - callsAtStart + n * n < maxCalls) {
        hessianChecked = kTRUE;
        if (ComputeHessian()) {
          Gradient(fX.data(), f, g.data());
          edm = EdmOf(g.data());
          updatesSinceReset = n;
          continue;
        }
      }
      converged = kTRUE;
      break;
    }
    if (fNfcn - callsAtStart >= maxCalls) break;

    s.noalias() = -(V * g);
    Double_t slope = g.dot(s);
    if (!(slope < 0)) {
      ResetCovarianceToDiagonal();
      updatesSinceReset = 0;
      s.noalias() = -(V * g);
      slope = g.dot(s);
      if (!(slope < 0)) {
        failed = kTRUE;
        break;
      }
    }

    // Line search along s: parabolic steps through (0, f, slope) and the latest trial,
    // expanding while the function keeps falling, backtracking while it rises.
    Double_t bestAlpha = 0, bestF = f;
    Double_t alpha = 1;
    for (Int_t trial = 0; trial < 12 && fNfcn - callsAtStart < maxCalls; ++trial) {
      xNew = x + alpha * s;
      const Double_t fa = Eval(xNew.data());
      const Double_t curvature = (fa - f - slope * alpha) / (alpha * alpha);
      const Double_t parabolaMin = curvature > 0 ? -slope / (2 * curvature) : 0;
      if (fa < bestF) {
        bestF = fa;
        bestAlpha = alpha;
        const bool nearParabola = curvature > 0 && parabolaMin <= 2 * alpha;
        if (nearParabola || trial >= 5) break;
        alpha = curvature > 0 ? std::min(parabolaMin, 8 * alpha) : 4 * alpha;  // expand
      } else {
        if (bestAlpha > 0) break;  // rose again after an improvement: keep the best
        alpha = curvature > 0 ? std::clamp(parabolaMin, 0.05 * alpha, 0.5 * alpha) : 0.25 * alpha;
      }
    }
    if (bestAlpha == 0) {
      if (updatesSinceReset > 0) {
        ResetCovarianceToDiagonal();
        updatesSinceReset = 0;
        continue;
      }
      failed = kTRUE;
      break;
    }

    dx = bestAlpha * s;
    x += dx;
    f = bestF;
    for (Int_t i = 0; i < n; ++i) {
      // Gradient steps follow the current error estimate of each internal parameter.
      const Double_t sigma = std::sqrt(std::max(2 * fUp * V(i, i), 0.0));
      fH[static_cast<size_t>(i)] = std::clamp(1e-3 * sigma, 1e-9 * (1 + std::abs(x[i])), 0.1);
    }
    Gradient(fX.data(), f, gNew.data());
    dg = gNew - g;
    const Double_t sy = dx.dot(dg);
    if (sy > 1e-16 * dx.norm() * dg.norm() && sy > 0) {
      // BFGS update of the inverse second-derivative matrix.
      Vdg.noalias() = V * dg;
      const Double_t yVy = dg.dot(Vdg);
      V.noalias() += ((sy + yVy) / (sy * sy)) * (dx * dx.transpose());
      V.noalias() -= (1.0 / sy) * (Vdg * dx.transpose() + dx * Vdg.transpose());
      ++updatesSinceReset;
      fCovStatus = updatesSinceReset >= n ? 2 : 1;
    }
    g = gNew;
    edm = EdmOf(g.data());
    if (!(edm >= 0)) {
      ResetCovarianceToDiagonal();
      updatesSinceReset = 0;
      edm = EdmOf(g.data());
    }
  }

  fAmin = f;
  fEDM = edm;
  fHaveHessian = kFALSE;  // errors come from a fresh second-derivative matrix at the result
  fCstatu = converged ? "CONVERGED" : failed ? "FAILED" : "CALL LIMIT";
  for (Int_t i = 0; i < n; ++i)
    fParams[static_cast<size_t>(fExtOfInt[static_cast<size_t>(i)])].fValue = ToExternal(i, fX[static_cast<size_t>(i)]);
  // Leave a stateful FCN at the result.
  Eval(fX.data());
  PrintSummary();
}

Int_t TMinuit::Migrad() {
  mnmigr();
  return fCstatu == "CONVERGED" ? 0 : 4;
}

Bool_t TMinuit::ComputeHessian() const {
  const Int_t n = static_cast<Int_t>(fExtOfInt.size());
  if (n == 0) return kFALSE;
  const std::vector<Double_t>& xs = fX;
  const Double_t f0 = Eval(xs.data());
  Eigen::MatrixXd H(n, n);
  Eigen::VectorXd fPlus(n), fMinus(n), h(n);
  for (Int_t i = 0; i < n; ++i) {
    const size_t ui = static_cast<size_t>(i);
    const Double_t sigma = fHaveV ? std::sqrt(std::max(2 * fUp * fV[ui * n + ui], 0.0)) : 0;
    // A small fraction of an error keeps the truncation error low even in narrow valleys, where
    // the determinant is a small difference of large terms; the function change it causes
    // (about fraction² · UP) must stay far above the rounding of |f|.
    const Double_t fraction = std::max(0.002, 1e-4 * std::sqrt((std::abs(f0) + fUp) / fUp));
    h[i] = std::clamp(sigma > 0 ? fraction * sigma : 10 * fH[ui], 1e-8 * (1 + std::abs(xs[ui])), 0.5);
    fPlus[i] = EvalMoved(i, xs[ui] + h[i]);
    fMinus[i] = EvalMoved(i, xs[ui] - h[i]);
    H(i, i) = (fPlus[i] + fMinus[i] - 2 * f0) / (h[i] * h[i]);
    fG2[ui] = H(i, i);
  }
  // Off-diagonal terms from the symmetric pair (+i,+j), (−i,−j): second-order accurate, which
  // matters for nearly degenerate (valley-shaped) minima.
  for (Int_t i = 0; i < n; ++i) {
    for (Int_t j = i + 1; j < n; ++j) {
      const size_t ui = static_cast<size_t>(i), uj = static_cast<size_t>(j);
      const Double_t fpp = EvalMoved(i, xs[ui] + h[i], j, xs[uj] + h[j]);
      const Double_t fmm = EvalMoved(i, xs[ui] - h[i], j, xs[uj] - h[j]);
      H(i, j) = H(j, i) = (fpp + fmm - fPlus[i] - fMinus[i] - fPlus[j] - fMinus[j] + 2 * f0) / (2 * h[i] * h[j]);
    }
  }
  CallFCN();  // leave a stateful FCN at the point
  Eigen::LLT<Eigen::MatrixXd> llt(H);
  if (llt.info() != Eigen::Success) return kFALSE;
  Matrix V(fV.data(), n, n);
  V = llt.solve(Eigen::MatrixXd::Identity(n, n));
  fHaveV = kTRUE;
  fHaveHessian = kTRUE;
  fCovStatus = 3;
  return kTRUE;
}

void TMinuit::mnhess() {
  if (!fFCN) return;
  PrepareInternal();
  ComputeHessian();
  fErrorsValid = kFALSE;
}

void TMinuit::ComputeErrors() const {
  if (fErrorsValid) return;
  std::fill(fErr.begin(), fErr.end(), 0.0);
  const Int_t n = static_cast<Int_t>(fExtOfInt.size());
  if (n > 0 && fFCN && !fHaveHessian) ComputeHessian();
  if (n > 0 && !fHaveV) ResetCovarianceToDiagonal();
  for (Int_t i = 0; i < n; ++i) {
    const Int_t k = fExtOfInt[static_cast<size_t>(i)];
    const Parameter& p = fParams[static_cast<size_t>(k)];
    const Double_t dx = std::sqrt(std::max(2 * fUp * fV[static_cast<size_t>(i * n + i)], 0.0));
    if (!p.HasLimits()) {
      fErr[static_cast<size_t>(k)] = dx;
      continue;
    }
    // MINUIT's mapping: half the external spread of internal value ± error.
    const Double_t x = fX[static_cast<size_t>(i)];
    const Double_t u = ToExternal(i, x);
    const Double_t range = p.fHigh - p.fLow;
    Double_t du1 = ToExternal(i, x + dx) - u;
    const Double_t du2 = ToExternal(i, x - dx) - u;
    if (dx > 1) du1 = range;
    fErr[static_cast<size_t>(k)] = 0.5 * (std::abs(du1) + std::abs(du2));
  }
  fErrorsValid = kTRUE;
}

Int_t TMinuit::GetParameter(Int_t parNo, Double_t& currentValue, Double_t& currentError) const {
  currentValue = 0;
  currentError = 0;
  if (parNo < 0 || parNo >= static_cast<Int_t>(fParams.size()) || !fParams[static_cast<size_t>(parNo)].fDefined)
    return -1;
  const Parameter& p = fParams[static_cast<size_t>(parNo)];
  currentValue = p.fValue;
  if (!p.IsVariable()) return 0;
  if (!fInternalValid) {
    // Not minimised since the declaration: the error is the declared step, as in MINUIT.
    currentError = p.fStep;
    return 1 + static_cast<Int_t>(std::count_if(fParams.begin(), fParams.begin() + parNo,
                                                [](const Parameter& q) { return q.IsVariable(); }));
  }
  ComputeErrors();
  currentError = fErr[static_cast<size_t>(parNo)];
  const auto it = std::find(fExtOfInt.begin(), fExtOfInt.end(), parNo);
  return static_cast<Int_t>(it - fExtOfInt.begin()) + 1;
}

void TMinuit::mnstat(Double_t& fmin, Double_t& fedm, Double_t& errdef, Int_t& npari, Int_t& nparx, Int_t& istat) const {
  fmin = fAmin;
  fedm = fEDM;
  errdef = fUp;
  npari = GetNumFreePars();
  nparx = GetNumPars();
  istat = fInternalValid ? fCovStatus : 0;
}

void TMinuit::mnexcm(const char* command, Double_t* plist, Int_t llist, Int_t& ierflg) {
  ierflg = 0;
  std::string cmd = command ? command : "";
  for (char& c : cmd) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto starts = [&cmd](const char* word) { return cmd.rfind(word, 0) == 0; };
  auto arg = [plist, llist](Int_t i) { return plist && i < llist ? plist[i] : 0.0; };
  if (starts("MIG")) {
    mnmigr();
    ierflg = fCstatu == "CONVERGED" ? 0 : 4;
  } else if (starts("HES")) {
    mnhess();
  } else if (starts("FIX")) {
    for (Int_t i = 0; i < llist; ++i)
      if (FixParameter(static_cast<Int_t>(arg(i)) - 1) != 0) ierflg = 9;
  } else if (starts("REL")) {
    for (Int_t i = 0; i < llist; ++i)
      if (Release(static_cast<Int_t>(arg(i)) - 1) != 0) ierflg = 9;
  } else if (starts("SET ERR")) {
    ierflg = SetErrorDef(arg(0));
  } else if (starts("SET PRI")) {
    SetPrintLevel(static_cast<Int_t>(arg(0)));
  } else if (starts("SET STR") || starts("SET NOW") || starts("SET WAR")) {
    // Accepted for compatibility; the strategy does not change this implementation.
  } else if (starts("CALL")) {
    if (!fFCN) {
      ierflg = 9;
      return;
    }
    PrepareInternal();
    Eval(fX.data(), static_cast<Int_t>(arg(0)));
  } else {
    if (fPrintLevel >= -1) Error("mnexcm", "unknown command \"%s\"", command ? command : "");
    ierflg = 3;
  }
}

void TMinuit::PrintSummary() const {
  if (fPrintLevel < 0) return;
  std::printf(" FCN=%g FROM MIGRAD    STATUS=%s  %d CALLS\n  EDM=%g    ERROR DEF=%g\n", fAmin, fCstatu.Data(), fNfcn,
              fEDM, fUp);
  if (fPrintLevel < 1) return;
  std::printf("  EXT PARAMETER                VALUE\n  NO.   NAME\n");
  for (size_t k = 0; k < fParams.size(); ++k) {
    const Parameter& p = fParams[k];
    if (!p.fDefined) continue;
    std::printf("  %3zu  %-10s %14.6e%s\n", k + 1, p.fName.Data(), p.fValue, p.IsVariable() ? "" : "   fixed");
  }
}
