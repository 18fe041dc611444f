#include "TMath.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>

namespace {

// GSL's default error handler aborts; ours report through return values only.
struct GslQuiet {
  GslQuiet() { gsl_set_error_handler_off(); }
};
const GslQuiet gQuiet;

}  // namespace

Double_t TMath::Landau(Double_t x, Double_t mpv, Double_t sigma, Bool_t norm) {
  if (sigma <= 0) return 0;
  const Double_t den = gsl_ran_landau_pdf((x - mpv) / sigma);
  return norm ? den / sigma : den;
}

Double_t TMath::Prob(Double_t chi2, Int_t ndf) {
  if (ndf <= 0) return 0;
  if (chi2 <= 0) return chi2 < 0 ? 0 : 1;
  gsl_sf_result result;
  if (gsl_sf_gamma_inc_Q_e(0.5 * ndf, 0.5 * chi2, &result) != GSL_SUCCESS) return 0;
  return result.val;
}

Double_t TMath::Gamma(Double_t z) {
  gsl_sf_result result;
  return gsl_sf_gamma_e(z, &result) == GSL_SUCCESS ? result.val : QuietNaN();
}

Double_t TMath::Gamma(Double_t a, Double_t x) {
  if (a <= 0 || x <= 0) return 0;
  gsl_sf_result result;
  return gsl_sf_gamma_inc_P_e(a, x, &result) == GSL_SUCCESS ? result.val : QuietNaN();
}

Double_t TMath::LnGamma(Double_t z) {
  gsl_sf_result result;
  return gsl_sf_lngamma_e(z, &result) == GSL_SUCCESS ? result.val : QuietNaN();
}

Double_t TMath::Poisson(Double_t x, Double_t par) {
  if (x < 0) return 0;
  if (x == 0.0) return std::exp(-par);
  return std::exp(x * std::log(par) - LnGamma(x + 1.) - par);
}
