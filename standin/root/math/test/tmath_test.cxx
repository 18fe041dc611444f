// TMath: values against closed forms and an independent numerical integration of the Landau
// density p(x) = (1/π) ∫₀^∞ exp(−t ln t − x t) sin(π t) dt.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TMath.h"

TEST(TMath, SpecialFunctionsMatchReferenceValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double got;
    double want;
    double tol;
  } cases[] = {
      {"Gaus at 1 sigma", TMath::Gaus(1), std::exp(-0.5), 1e-15},
      {"Gaus normalised peak", TMath::Gaus(0, 0, 1, kTRUE), 1 / std::sqrt(2 * M_PI), 1e-15},
      {"Gaus shifted, wide", TMath::Gaus(5, 3, 2), std::exp(-0.5), 1e-15},
      {"Gaus sigma 0", TMath::Gaus(1, 0, 0), 1e30, 0},
      {"Gaus beyond 39 sigma", TMath::Gaus(40), 0, 0},
      {"Landau(-2)", TMath::Landau(-2), 0.0439854784, 1e-8},
      {"Landau near mode", TMath::Landau(-0.22278), 0.1806556338, 1e-8},
      {"Landau(0)", TMath::Landau(0), 0.1788541607, 1e-8},
      {"Landau(1)", TMath::Landau(1), 0.1452066371, 1e-8},
      {"Landau(5)", TMath::Landau(5), 0.0391634196, 1e-8},
      {"Landau(20)", TMath::Landau(20), 0.0030049794, 1e-9},
      {"Landau scaled", TMath::Landau(3, 1, 2), 0.1452066371, 1e-8},
      {"Landau normalised", TMath::Landau(3, 1, 2, kTRUE), 0.1452066371 / 2, 1e-8},
      {"Landau sigma 0", TMath::Landau(1, 0, 0), 0, 0},
      {"Prob ndf 2 = exp(-chi2/2)", TMath::Prob(2, 2), std::exp(-1.0), 1e-14},
      {"Prob ndf 4", TMath::Prob(4, 4), 3 * std::exp(-2.0), 1e-14},
      {"Prob 3.84 ndf 1", TMath::Prob(3.841458820694124, 1), 0.05, 1e-12},
      {"Prob chi2 0", TMath::Prob(0, 5), 1, 0},
      {"Prob chi2 < 0", TMath::Prob(-1, 5), 0, 0},
      {"Prob ndf 0", TMath::Prob(1, 0), 0, 0},
      {"Gamma(5)", TMath::Gamma(5.0), 24, 1e-12},
      {"incomplete Gamma(1,x) = 1-exp(-x)", TMath::Gamma(1.0, 2.0), 1 - std::exp(-2.0), 1e-14},
      {"incomplete Gamma a <= 0", TMath::Gamma(0.0, 2.0), 0, 0},
      {"ACos above 1", TMath::ACos(1.5), 0, 0},
      {"ACos below -1", TMath::ACos(-1.5), M_PI, 0},
      {"ASin above 1", TMath::ASin(2), M_PI / 2, 0},
      {"ATan2 on the y axis", TMath::ATan2(-1, 0), -M_PI / 2, 0},
      {"ATan2 at the origin", TMath::ATan2(0, 0), 0, 0},
      {"Sign takes b's sign", TMath::Sign(-3.0, 2.0), 3, 0},
      {"Sign negative", TMath::Sign(3.0, -0.5), -3, 0},
      {"Nint 2.5 to even", double(TMath::Nint(2.5)), 2, 0},
      {"Nint 3.5 to even", double(TMath::Nint(3.5)), 4, 0},
      {"Nint -2.5 to even", double(TMath::Nint(-2.5)), -2, 0},
      {"Nint 2.6", double(TMath::Nint(2.6)), 3, 0},
      {"Min mixed types", TMath::Min(2, 1.5), 1.5, 0},
      {"Max", TMath::Max(2.0, 3.0), 3, 0},
      {"Hypot", TMath::Hypot(3, 4), 5, 0},
      {"Power", TMath::Power(2.0, 10), 1024, 0},
      {"Power int, double", TMath::Power(2, 0.5), std::sqrt(2.0), 1e-15},
      {"Power int, int", TMath::Power(3, 4), 81, 0},
      {"Erf(0)", TMath::Erf(0), 0, 0},
      {"IsNaN", double(TMath::IsNaN(nan)), 1, 0},
      {"Finite infinity", double(TMath::Finite(TMath::Infinity())), 0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.tol) << c.what;
}

TEST(TMath, ArrayHelpers) {
  const double edges[] = {0, 1, 2, 4, 8};
  struct Case {
    double value;
    Long64_t want;
  } cases[] = {{-1, -1}, {0, 0}, {0.5, 0}, {1, 1}, {3.9, 2}, {8, 4}, {100, 4}};
  for (const Case& c : cases) EXPECT_EQ(TMath::BinarySearch(5, edges, c.value), c.want) << c.value;
  const double a[] = {3, 1, 4, 1, 5};
  EXPECT_EQ(TMath::LocMin(5, a), 1);
  EXPECT_EQ(TMath::LocMax(5, a), 4);
  EXPECT_DOUBLE_EQ(TMath::Mean(5, a), 14.0 / 5);
  int index[5];
  TMath::Sort(5, a, index);
  EXPECT_EQ(index[0], 4);
  EXPECT_EQ(index[4], 3);  // stable: the second 1 last
  TMath::Sort(5, a, index, kFALSE);
  EXPECT_EQ(index[0], 1);
  EXPECT_EQ(index[4], 4);
}
