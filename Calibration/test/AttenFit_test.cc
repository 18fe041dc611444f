// The pooled attenuation fit on profiles like those of the simulated detectors: the far
// detector's 15.6 m cells (the photon transport's two exponentials, which the free fit follows)
// and the near detector's 3.8 m cells (a response within 10 % along the cell, on which the free
// fit does not converge and the lambda scan takes over). Either way the curve with its
// interpolation points must give back each bin's mean, stay positive, and be written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Calibration/func/AttenFit.h"

namespace {

struct Case {
  std::string what;
  double length;
  int bins;
  std::function<double(double)> response;  ///< mean PE/cm at curve coordinate w
};

// Light reaching the readout directly (distance L/2 - w) and by the far end (1.5 L + w).
double TwoExponentials(double w, double L)
{
  auto f = [](double d) { return 0.25 * std::exp(-d / 300) + 0.75 * std::exp(-d / 1100); };
  return 12 * (f(L / 2 - w) + f(1.5 * L + w));
}

TEST(AttenFit, CurveGivesBackTheBinMeans)
{
  const Case cases[] = {
      {"far cell, two exponentials", 1560, 40, [](double w) { return TwoExponentials(w, 1560); }},
      {"near cell, nearly flat", 380, 20, [](double w) { return TwoExponentials(w, 380); }},
      {"near cell, low at both ends", 380, 20,
       [](double w) { return 20 * (1 - 0.14 * std::pow(std::abs(w) / 190, 6)) * (1 + 0.0002 * w); }},
  };
  for (const Case& c : cases) {
    calib::AttenProfile profile(c.length, c.bins);
    // 50 hits per bin spread +/- 20 % about the response (exact means per bin centre).
    for (int b = 0; b < c.bins; ++b) {
      const double w = -c.length / 2 + (b + 0.5) * c.length / c.bins;
      for (int k = 0; k < 50; ++k) profile.Fill(w, c.response(w) * (1 + 0.2 * ((k % 2) ? 1 : -1) * (k % 5) / 4.0));
    }
    calib::AttenCurve curve;
    double lambdaError = -1;
    ASSERT_TRUE(calib::FitAttenuation(profile, curve, &lambdaError)) << c.what;
    EXPECT_GT(curve.atten_length, 0) << c.what;
    EXPECT_GE(lambdaError, 0) << c.what;
    EXPECT_LT(curve.chisq, 0.2f) << c.what;
    for (const calib::AttenProfile::Bin& b : profile.Populated()) {
      const double value = curve.MeanPEPerCmAt(b.w);
      EXPECT_GT(value, 0) << c.what;
      EXPECT_NEAR(value / b.mean, 1, 1e-4) << c.what << " at w = " << b.w;
    }
  }
}

TEST(AttenFit, TooFewBinsIsNoFit)
{
  calib::AttenProfile profile(380, 20);
  for (int k = 0; k < 10; ++k) {
    profile.Fill(-100, 20 + k);
    profile.Fill(100, 20 - k);
  }
  calib::AttenCurve curve;
  EXPECT_FALSE(calib::FitAttenuation(profile, curve));
  EXPECT_FALSE(curve.initialized);
}

}  // namespace
