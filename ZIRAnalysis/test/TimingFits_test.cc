// The line fits of the upward-muon timing study: outlier dropping in list order, the too-few-points
// result, the hypothesis probabilities, the fixed-slope fit's removal quota and range, r^2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ZIRAnalysis/func/TimingFits.h"

namespace {

using namespace onyxddt::timing;

struct Points {
  std::vector<double> x, y, e;
  void Add(double xi, double yi, double ei)
  {
    x.push_back(xi);
    y.push_back(yi);
    e.push_back(ei);
  }
  Points Without(std::vector<int> drop) const
  {
    Points p;
    for (int i = 0; i < int(x.size()); ++i)
      if (std::find(drop.begin(), drop.end(), i) == drop.end()) p.Add(x[i], y[i], e[i]);
    return p;
  }
};

/// Points on y = slope * x + c with alternating +-0.3 scatter, error 1, and the listed points
/// `offset` off with error `outlierError` (light, so they hardly move the first fit).
Points Line(int n, double slope, double c, std::vector<int> outliers = {}, double offset = 1000,
            double outlierError = 100)
{
  Points p;
  for (int i = 0; i < n; ++i) {
    const bool off = std::find(outliers.begin(), outliers.end(), i) != outliers.end();
    p.Add(i * 5.0, slope * i * 5.0 + c + (i % 2 ? 0.3 : -0.3) + (off ? offset : 0), off ? outlierError : 1);
  }
  return p;
}

TEST(TimingFits, OutliersAreDroppedInListOrderUpToTheQuota)
{
  // 10 % of 10 is 1, plus one: the outliers at 2 and 5 go, the one at 8 stays.
  const Points all = Line(10, 1, 7, {2, 5, 8});
  const LLRResult r = LinFitLLR(all.x, all.y, all.e);
  const Points kept = all.Without({2, 5});
  float fit[2];
  LinFit(kept.x, kept.y, kept.e, fit);
  EXPECT_FLOAT_EQ(float(r.slope), fit[1]);
  double chi2 = 0;
  for (std::size_t i = 0; i < kept.x.size(); ++i) chi2 += std::pow((kept.y[i] - (fit[0] + fit[1] * kept.x[i])) / kept.e[i], 2);
  EXPECT_NEAR(r.chi2, chi2 / 6, 1e-3 * r.chi2);
}

TEST(TimingFits, TooFewPointsLeftGiveTheNoFitResult)
{
  struct Case {
    int n;
    bool fitted;
  };
  // One outlier each; the quota of 5 and 6 points is 0, so exactly the outlier goes.
  for (const Case c : {Case{5, false}, Case{6, true}}) {
    const Points p = Line(c.n, 1, 7, {0});
    const LLRResult r = LinFitLLR(p.x, p.y, p.e);
    if (!c.fitted) {
      EXPECT_EQ(r.slope, 0);
      EXPECT_EQ(r.chi2, 999);
      EXPECT_EQ(r.pUp, 1e-30);
      EXPECT_EQ(r.pDown, 1e-30);
      continue;
    }
    const Points kept = p.Without({0});
    float fit[2];
    LinFit(kept.x, kept.y, kept.e, fit);
    double chi2 = 0;
    for (std::size_t i = 0; i < kept.x.size(); ++i) chi2 += std::pow(kept.y[i] - (fit[0] + fit[1] * kept.x[i]), 2);
    EXPECT_NEAR(r.chi2, chi2 / 3, 1e-4) << c.n;  // five points: n - 2 = 3
  }
}

TEST(TimingFits, HypothesisProbabilities)
{
  Points exact;
  for (int i = 0; i < 30; ++i) exact.Add(i, i + 7, 2);
  const LLRResult up = LinFitLLR(exact.x, exact.y, exact.e);
  EXPECT_NEAR(up.slope, 1, 1e-6);
  EXPECT_DOUBLE_EQ(up.pUp, 1);
  EXPECT_LT(up.pDown, 1e-6);
  EXPECT_GE(up.pDown, 1e-30);

  const Points down = Line(30, -1, 50);
  const LLRResult dn = LinFitLLR(down.x, down.y, down.e);
  EXPECT_GT(dn.pDown, 0.5);
  EXPECT_EQ(dn.pUp, 1e-30);
  EXPECT_EQ(ChiSquareProbability(NAN, 3), 1e-30);
  EXPECT_EQ(ChiSquareProbability(2, 0), 1e-30);
}

TEST(TimingFits, FixedSlopeFitRemovesAtMostFivePercent)
{
  // The probability of the pol1 fit with slope fixed is that of the intercept-only chi-square.
  const auto expected = [](const Points& p) {
    double s = 0, sd = 0;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      s += 1 / (p.e[i] * p.e[i]);
      sd += (p.y[i] - p.x[i]) / (p.e[i] * p.e[i]);
    }
    const double c = sd / s;
    double chi2 = 0;
    for (std::size_t i = 0; i < p.x.size(); ++i) chi2 += std::pow((p.y[i] - p.x[i] - c) / p.e[i], 2);
    return ChiSquareProbability(chi2, double(p.x.size() - 1));
  };
  struct Case {
    int n;
    std::vector<int> outliers, removed;
  };
  for (const Case& c : {Case{19, {4}, {}}, Case{40, {3, 10, 20}, {3, 10}}}) {
    Points p;
    for (int i = 0; i < c.n; ++i) {
      const bool off = std::find(c.outliers.begin(), c.outliers.end(), i) != c.outliers.end();
      p.Add(i * 3.0, i * 3.0 + 4 + (i % 2 ? 0.5 : -0.5) + (off ? 12 : 0), 1);
    }
    EXPECT_NEAR(RootFitLLR(p.x, p.y, p.e, 1), expected(p.Without(c.removed)), 1e-5) << c.n;
  }
  // A point beyond x = 150 is outside the fit range.
  Points p;
  for (int i = 0; i < 20; ++i) p.Add(i * 7.0, i * 7.0 + 4 + (i % 2 ? 0.5 : -0.5), 1);
  const float inRange = RootFitLLR(p.x, p.y, p.e, 1);
  p.Add(151, 151 + 4 + 3, 1);
  EXPECT_FLOAT_EQ(RootFitLLR(p.x, p.y, p.e, 1), inRange);
}

TEST(TimingFits, LineFits)
{
  float fit[3];
  LinFit({1, 2, 3, 4}, {3, 5, 7, 9}, fit);
  EXPECT_FLOAT_EQ(fit[0], 1);
  EXPECT_FLOAT_EQ(fit[1], 2);
  EXPECT_FLOAT_EQ(fit[2], 1);
  // x symmetric about 0: the second normal equation cannot give the intercept.
  float w[2];
  LinFit({-2, -1, 1, 2}, {1, 3, 7, 9}, {1, 1, 1, 1}, w);
  EXPECT_FLOAT_EQ(w[0], 5);
  EXPECT_FLOAT_EQ(w[1], 2);
}

}  // namespace
