#include "Fitter.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "TError.h"
#include "TF1.h"
#include "TMath.h"
#include "TString.h"

namespace onyx::root_hist {

namespace {

// Convergence as MIGRAD judges it: estimated distance to the minimum EDM = ½ gᵀ V g.
constexpr double kEdmLimit = 1e-5;
constexpr int kMaxIterations = 1000;
// A residual that cannot be evaluated (NaN, overflow) counts as huge so that the solver
// rejects the step instead of stopping.
constexpr double kBadResidual = 1e30;

// Fit state: the full parameter vector and which entries are free.
struct Problem {
  TF1* fFunction;
  const std::vector<FitPoint>* fData;
  std::vector<double> fParams;
  std::vector<int> fFree;

  void SetFree(const gsl_vector* v) {
    for (size_t j = 0; j < fFree.size(); ++j) fParams[static_cast<size_t>(fFree[j])] = gsl_vector_get(v, j);
  }
  double Residual(const FitPoint& p) const {
    Double_t x[4] = {p.fX, 0, 0, 0};
    const double r = (p.fY - fFunction->EvalPar(x, fParams.data())) * p.fInvSigma;
    return std::isfinite(r) ? r : kBadResidual;
  }
  double Chi2() const {
    double chi2 = 0;
    for (const FitPoint& p : *fData) {
      const double r = Residual(p);
      chi2 += r * r;
    }
    return chi2;
  }
};

int ResidualCallback(const gsl_vector* v, void* ctx, gsl_vector* f) {
  auto* problem = static_cast<Problem*>(ctx);
  problem->SetFree(v);
  const auto& data = *problem->fData;
  for (size_t i = 0; i < data.size(); ++i) gsl_vector_set(f, i, problem->Residual(data[i]));
  return GSL_SUCCESS;
}

// Jacobian of the residuals with respect to the free parameters (central differences).
Eigen::MatrixXd Jacobian(Problem& problem) {
  const auto& data = *problem.fData;
  const size_t nfree = problem.fFree.size();
  Eigen::MatrixXd jac(data.size(), nfree);
  for (size_t j = 0; j < nfree; ++j) {
    double& p = problem.fParams[static_cast<size_t>(problem.fFree[j])];
    const double saved = p;
    const double h = 1e-6 * std::max(std::fabs(saved), 1e-3);
    p = saved + h;
    std::vector<double> up(data.size());
    for (size_t i = 0; i < data.size(); ++i) up[i] = problem.Residual(data[i]);
    p = saved - h;
    for (size_t i = 0; i < data.size(); ++i) jac(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) =
        (up[i] - problem.Residual(data[i])) / (2 * h);
    p = saved;
  }
  return jac;
}

// (JᵀJ)⁻¹ when JᵀJ is well conditioned (judged on its correlation form), else false.
bool Covariance(const Eigen::MatrixXd& jac, Eigen::MatrixXd& cov) {
  const Eigen::MatrixXd jtj = jac.transpose() * jac;
  const Eigen::Index n = jtj.rows();
  if (n == 0) {
    cov.resize(0, 0);
    return true;
  }
  Eigen::VectorXd scale(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    if (!(jtj(i, i) > 0) || !std::isfinite(jtj(i, i))) return false;  // a parameter without effect
    scale(i) = 1 / std::sqrt(jtj(i, i));
  }
  const Eigen::MatrixXd corr = scale.asDiagonal() * jtj * scale.asDiagonal();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(corr);
  if (eigen.info() != Eigen::Success) return false;
  const double lo = eigen.eigenvalues().minCoeff(), hi = eigen.eigenvalues().maxCoeff();
  if (!(lo > 1e-12 * hi)) return false;
  cov = scale.asDiagonal() * corr.inverse() * scale.asDiagonal();
  return true;
}

// Sets a start value unless the parameter is fixed (fixed parameters never move).
void SetStart(TF1& f1, Int_t i, Double_t value) {
  if (!f1.IsFixed(i)) f1.SetParameter(i, value);
}

// Start values of the predefined functions from the data (ROOT's estimates for gaus; the
// others from the peak and a straight line through log y).
void EstimateStart(TF1& f1, const std::vector<FitPoint>& data, Double_t spacing) {
  const TFormula* formula = f1.GetFormula();
  if (!formula || data.empty()) return;
  const TString kind = formula->GetPredefinedName();
  if (kind == "gaus" || kind == "landau") {
    double allcha = 0, sumx = 0, sumx2 = 0, valmax = 0, xpeak = data.front().fX;
    double xmin = data.front().fX, xmax = data.front().fX;
    for (const FitPoint& p : data) {
      if (p.fY > valmax) {
        valmax = p.fY;
        xpeak = p.fX;
      }
      allcha += p.fY;
      sumx += p.fY * p.fX;
      sumx2 += p.fY * p.fX * p.fX;
      xmin = std::min(xmin, p.fX);
      xmax = std::max(xmax, p.fX);
    }
    if (allcha <= 0) return;
    double mean = sumx / allcha;
    double rms = sumx2 / allcha - mean * mean;
    rms = rms > 0 ? std::sqrt(rms) : spacing * static_cast<double>(data.size()) / 4;
    if ((mean < xmin || mean > xmax) && rms > xmax - xmin) {
      mean = 0.5 * (xmax + xmin);
      rms = 0.5 * (xmax - xmin);
    }
    if (kind == "gaus") {
      SetStart(f1, 0, 0.5 * (valmax + spacing * allcha / (2.50662827463100024 * rms)));
      SetStart(f1, 1, mean);
      SetStart(f1, 2, rms);
    } else {
      // The Landau density peaks at about 0.18 near its most probable value; its width
      // parameter is a fraction of the (tail-dominated) spread.
      const double sigma = std::max(rms / 4, spacing);
      SetStart(f1, 0, valmax / 0.1805);
      SetStart(f1, 1, xpeak + 0.22 * sigma);
      SetStart(f1, 2, sigma);
    }
  } else if (kind == "expo") {
    double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const FitPoint& p : data) {
      if (p.fY <= 0) continue;
      const double ly = std::log(p.fY);
      s += 1;
      sx += p.fX;
      sy += ly;
      sxx += p.fX * p.fX;
      sxy += p.fX * ly;
    }
    const double det = s * sxx - sx * sx;
    if (s < 2 || det == 0) return;
    SetStart(f1, 1, (s * sxy - sx * sy) / det);
    SetStart(f1, 0, (sy * sxx - sx * sxy) / det);
  }
}

// Weighted linear least squares for polynomials: the free coefficients, their covariance.
bool SolvePolynomial(Problem& problem, Eigen::MatrixXd& cov) {
  const auto& data = *problem.fData;
  const size_t nfree = problem.fFree.size();
  const int npar = static_cast<int>(problem.fParams.size());
  Eigen::MatrixXd a(data.size(), nfree);
  Eigen::VectorXd b(data.size());
  std::vector<char> isFree(static_cast<size_t>(npar), 0);
  for (int k : problem.fFree) isFree[static_cast<size_t>(k)] = 1;
  for (size_t i = 0; i < data.size(); ++i) {
    const FitPoint& p = data[i];
    double fixedPart = 0, xk = 1;
    size_t col = 0;
    for (int k = 0; k < npar; ++k, xk *= p.fX) {
      if (isFree[static_cast<size_t>(k)]) a(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(col++)) = xk * p.fInvSigma;
      else fixedPart += problem.fParams[static_cast<size_t>(k)] * xk;
    }
    b(static_cast<Eigen::Index>(i)) = (p.fY - fixedPart) * p.fInvSigma;
  }
  if (!Covariance(a, cov)) return false;
  const Eigen::VectorXd solution = cov * (a.transpose() * b);
  for (size_t j = 0; j < nfree; ++j) problem.fParams[static_cast<size_t>(problem.fFree[j])] = solution(static_cast<Eigen::Index>(j));
  return true;
}

// Levenberg–Marquardt on the free parameters; returns the solver status.
int SolveNonLinear(Problem& problem) {
  const size_t n = problem.fData->size(), p = problem.fFree.size();
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  params.trs = gsl_multifit_nlinear_trs_lm;
  gsl_multifit_nlinear_workspace* work = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, p);
  if (!work) return GSL_ENOMEM;
  gsl_multifit_nlinear_fdf fdf;
  std::memset(&fdf, 0, sizeof(fdf));
  fdf.f = ResidualCallback;
  fdf.df = nullptr;  // finite differences
  fdf.fvv = nullptr;
  fdf.n = n;
  fdf.p = p;
  fdf.params = &problem;
  gsl_vector* x0 = gsl_vector_alloc(p);
  for (size_t j = 0; j < p; ++j) gsl_vector_set(x0, j, problem.fParams[static_cast<size_t>(problem.fFree[j])]);
  int status = gsl_multifit_nlinear_init(x0, &fdf, work);
  int info = 0;
  if (status == GSL_SUCCESS)
    status = gsl_multifit_nlinear_driver(kMaxIterations, 1e-10, 1e-10, 0.0, nullptr, nullptr, &info, work);
  problem.SetFree(gsl_multifit_nlinear_position(work));
  gsl_vector_free(x0);
  gsl_multifit_nlinear_free(work);
  return status;
}

void PrintSummary(const TF1& f1, const char* method, Int_t status, Double_t chi2, Int_t ndf) {
  std::printf("****************************************\n");
  std::printf("Minimizer is %s\n", method);
  if (status != 0) std::printf("Fit status                =  %11d\n", status);
  std::printf("Chi2                      = %12g\n", chi2);
  std::printf("NDf                       = %12d\n", ndf);
  for (Int_t i = 0; i < f1.GetNpar(); ++i) {
    if (f1.IsFixed(i)) {
      std::printf("%-26s= %12g   (fixed)\n", f1.GetParName(i), f1.GetParameter(i));
    } else {
      std::printf("%-26s= %12g   +/-   %g\n", f1.GetParName(i), f1.GetParameter(i), f1.GetParError(i));
    }
  }
}

}  // namespace

FitOptions ParseFitOptions(Option_t* option) {
  FitOptions options;
  for (const char* c = option ? option : ""; *c; ++c) {
    switch (*c) {
      case 'q': case 'Q': options.fQuiet = kTRUE; break;
      case 'r': case 'R': options.fUseRange = kTRUE; break;
      case 'b': case 'B': options.fBound = kTRUE; break;
      default: break;  // N, 0 and the rest change nothing here
    }
  }
  return options;
}

void FitRange(const TF1& f1, const FitOptions& options, Double_t xmin, Double_t xmax, Double_t axisMin,
              Double_t axisMax, Double_t& lo, Double_t& hi) {
  if (xmin < xmax) {
    lo = xmin;
    hi = xmax;
  } else if (options.fUseRange) {
    lo = f1.GetXmin();
    hi = f1.GetXmax();
  } else {
    lo = axisMin;
    hi = axisMax;
  }
}

Int_t FitFunction(TF1& f1, const std::vector<FitPoint>& data, const FitOptions& options, Double_t spacing,
                  Bool_t scaleErrors) {
  if (!f1.IsValid()) {
    ::Error("Fit", "function \"%s\" is not valid", f1.GetName());
    return -1;
  }
  if (data.empty()) {
    ::Warning("Fit", "Fit data is empty ");
    return -1;
  }
  if (!options.fBound) EstimateStart(f1, data, spacing);

  Problem problem{&f1, &data, std::vector<double>(f1.GetParameters(), f1.GetParameters() + f1.GetNpar()), {}};
  for (Int_t i = 0; i < f1.GetNpar(); ++i)
    if (!f1.IsFixed(i)) problem.fFree.push_back(i);
  const Int_t nfree = static_cast<Int_t>(problem.fFree.size());
  const Int_t npoints = static_cast<Int_t>(data.size());
  if (npoints < nfree) {
    ::Error("Fit", "%d points are fewer than the %d free parameters of \"%s\"", npoints, nfree, f1.GetName());
    return -1;
  }

  gsl_error_handler_t* previous = gsl_set_error_handler_off();
  const TFormula* formula = f1.GetFormula();
  const Bool_t linear = formula && formula->GetPolynomialDegree() >= 0;
  Int_t status = 0;
  Eigen::MatrixXd cov;
  if (linear) {
    if (!SolvePolynomial(problem, cov)) status = 4;
  } else if (nfree > 0) {
    SolveNonLinear(problem);
    const Eigen::MatrixXd jac = Jacobian(problem);
    if (!Covariance(jac, cov)) {
      status = 4;
    } else {
      // With ∂χ²/∂p = 2Jᵀr and ∂²χ²/∂p² ≈ 2JᵀJ, EDM = ½ gᵀH⁻¹g = (Jᵀr)ᵀ (JᵀJ)⁻¹ (Jᵀr).
      Eigen::VectorXd r(npoints);
      for (Int_t i = 0; i < npoints; ++i) r(i) = problem.Residual(data[static_cast<size_t>(i)]);
      const Eigen::VectorXd g = jac.transpose() * r;
      const double edm = g.dot(cov * g);
      if (!(edm < kEdmLimit)) status = 4;
    }
  }
  gsl_set_error_handler(previous);
  // gaus depends on its width only through its square: report the positive one, as ROOT's
  // bounded width does.
  if (formula && TString(formula->GetPredefinedName()) == "gaus" && problem.fParams.size() > 2 && !f1.IsFixed(2))
    problem.fParams[2] = std::fabs(problem.fParams[2]);
  for (double v : problem.fParams)
    if (!std::isfinite(v)) status = 4;

  const Double_t chi2 = problem.Chi2();
  const Int_t ndf = npoints - nfree;
  Double_t errorScale = 1;
  if (scaleErrors && ndf > 0) errorScale = std::sqrt(chi2 / ndf);
  f1.SetParameters(problem.fParams.data());
  for (Int_t i = 0; i < f1.GetNpar(); ++i) f1.SetParError(i, 0);
  if (cov.rows() == nfree) {
    for (Int_t j = 0; j < nfree; ++j) f1.SetParError(problem.fFree[static_cast<size_t>(j)], std::sqrt(cov(j, j)) * errorScale);
  }
  f1.SetChisquare(chi2);
  f1.SetNDF(ndf);
  f1.SetNumberFitPoints(npoints);
  if (!options.fQuiet) PrintSummary(f1, linear ? "Linear" : "Levenberg-Marquardt", status, chi2, ndf);
  return status;
}

}  // namespace onyx::root_hist
