// The pooled attenuation fit on profiles like those of the simulated detectors: the far
// detector's 15.6 m cells (the photon transport's two exponentials, which the free fit follows)
// and the near detector's 3.8 m cells (a response within 10 % along the cell, on which the free
// fit does not converge and the lambda scan takes over). Either way the curve with its
// interpolation points must give back each bin's mean, stay positive, and be written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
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

// The calibration hits' selection keeps, where the light is low, more hits with extra deposit: the
// true MeV per estimated cm rises by 10 % towards the far end while the light per MeV follows the
// fibre. A pe / path profile takes that rise for light; the truth-weighted one gives back the light
// per MeV, scaled to the reference deposit per cm, and the fitted curve follows it.
TEST(AttenFit, TruthWeightedProfileFollowsTheLightPerDeposit)
{
  const double L = 1560, path = 4, reference = 2.0;
  const int bins = 20;
  calib::AttenProfile plain(L, bins), truth(L, bins);
  truth.SetReference(reference);
  for (int b = 0; b < bins; ++b) {
    const double w = -L / 2 + (b + 0.5) * L / bins;
    const double perCm = reference * (1 + 0.1 * (0.5 - w / L));  // 1.10 x at the far end, 1.00 at the readout
    for (int k = 0; k < 40; ++k) {
      const double mev = perCm * path * (1 + 0.3 * ((k % 2) ? 1 : -1) * ((k / 2) % 4) / 3.0);  // mean 1
      const double pe = TwoExponentials(w, L) / reference * mev;  // light per MeV times the deposit
      plain.Fill(w, pe / path);
      truth.FillTruth(w, pe, mev);
    }
  }
  truth.FillTruth(0, 50, 0);  // no deposit: left out
  EXPECT_EQ(truth.NHits(), 40L * bins);
  const auto first = plain.Populated().front(), last = plain.Populated().back();
  EXPECT_GT(first.mean / TwoExponentials(first.w, L), 1.09) << "pe / path takes the deposit's rise for light";
  EXPECT_NEAR(last.mean / TwoExponentials(last.w, L), 1.0025, 0.003);
  calib::AttenCurve curve;
  ASSERT_TRUE(calib::FitAttenuation(truth, curve));
  for (const calib::AttenProfile::Bin& b : truth.Populated()) {
    EXPECT_NEAR(b.mean / TwoExponentials(b.w, L), 1, 1e-9) << "w = " << b.w;
    EXPECT_LT(b.error / b.mean, 1e-5) << "pe proportional to the deposit: no spread of the ratio";
    EXPECT_NEAR(curve.MeanPEPerCmAt(b.w) / b.mean, 1, 1e-4) << "w = " << b.w;
  }
  EXPECT_THROW(truth.Fill(0, 5), std::logic_error);
  EXPECT_THROW(plain.FillTruth(0, 5, 1), std::logic_error);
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
