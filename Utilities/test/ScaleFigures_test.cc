#include "Utilities/func/EnergyTargets.h"

#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace {

TEST(ScaleFigures, MedianHalfWidthAndRmsOfAKnownSample)
{
  // 0.50, 0.51, ..., 1.50: median 1.00, 16th/84th percentiles 0.66 and 1.34.
  std::vector<double> v;
  for (int i = 0; i <= 100; ++i) v.push_back(0.5 + 0.01 * i);
  const util::ScaleFigures f = util::MeasureScale(v);
  EXPECT_EQ(f.n, 101u);
  EXPECT_NEAR(f.median, 1.0, 1e-12);
  EXPECT_NEAR(f.halfWidth, 0.34, 1e-12);
  EXPECT_NEAR(f.rmsOverMean, std::sqrt((101.0 * 101.0 - 1) / 12.0) * 0.01, 1e-9);
  EXPECT_GT(f.medianError, 0);
}

TEST(ScaleFigures, BootstrapErrorsFollowTheSampleSize)
{
  std::mt19937 rng(7);
  std::normal_distribution<double> g(1.0, 0.1);
  std::vector<double> small, large;
  for (int i = 0; i < 100; ++i) small.push_back(g(rng));
  for (int i = 0; i < 10000; ++i) large.push_back(g(rng));
  const util::ScaleFigures a = util::MeasureScale(small), b = util::MeasureScale(large);
  // Gaussian: error of the median 1.2533 sigma / sqrt(n).
  EXPECT_NEAR(a.medianError, 0.0125, 0.006);
  EXPECT_NEAR(b.medianError, 0.00125, 0.0005);
  EXPECT_NEAR(b.halfWidth, 0.1, 0.005);
  // Same sample, same errors.
  EXPECT_EQ(util::MeasureScale(small).medianError, a.medianError);
}

TEST(ScaleFigures, EmptyAndSingleSamples)
{
  const util::ScaleFigures none = util::MeasureScale({});
  EXPECT_EQ(none.n, 0u);
  EXPECT_EQ(none.median, 0);
  const util::ScaleFigures one = util::MeasureScale({2.0});
  EXPECT_EQ(one.median, 2.0);
  EXPECT_EQ(one.medianError, 0);
  EXPECT_TRUE(util::PrintEnergyTarget(1, {}, 20));           // nothing to judge
  EXPECT_TRUE(util::PrintEnergyTarget(1, {3.0, 3.0}, 20));   // too few to judge
  EXPECT_TRUE(util::PrintEnergyTarget(1, std::vector<double>(50, 1.0), 20));
  // A median out of reach for a documented cause is printed but does not fail; a reachable width
  // that is missed does.
  EXPECT_TRUE(util::PrintEnergyTarget(3, std::vector<double>(50, 1.2), 20));
  std::vector<double> wide;
  for (int i = 0; i < 51; ++i) wide.push_back(0.5 + i / 50.0);  // half-width about 0.34
  EXPECT_FALSE(util::PrintEnergyTarget(3, wide, 20));
}

TEST(EnergyTargets, MedianJudgedWithTheErrorOfAMedian)
{
  // 101 values evenly over m +- 0.1: 68 % half-width 0.068, error of the median 1.2533 x 0.068 /
  // sqrt(101) = 0.0085. The slice-energy target (0.97-1.03) has no documented cause: a median
  // within twice its error of the range passes, one beyond fails; its width is only printed.
  const auto sample = [](double m) {
    std::vector<double> v;
    for (int i = 0; i <= 100; ++i) v.push_back(m - 0.1 + 0.002 * i);
    return v;
  };
  struct Case {
    double median;
    bool ok;
  } cases[] = {{1.00, true}, {1.04, true}, {1.06, false}, {0.96, true}, {0.94, false}};
  for (const Case& c : cases) EXPECT_EQ(util::PrintEnergyTarget(4, sample(c.median), 20), c.ok) << c.median;
  EXPECT_TRUE(util::PrintEnergyTarget(4, sample(1.5), 200));  // too few values to judge
}

TEST(ScaleFigures, TargetMissedOnlyBeyondTwiceTheError)
{
  struct Case {
    double value, error;
    bool met;
  } cases[] = {{1.00, 0.0, true},  {1.03, 0.0, true},   {1.031, 0.0, false}, {1.05, 0.01, true},
               {1.051, 0.01, false}, {0.95, 0.01, true}, {0.949, 0.01, false}};
  for (const Case& c : cases) EXPECT_EQ(util::MeetsTarget(c.value, c.error, 0.97, 1.03), c.met) << c.value << " " << c.error;
}

}  // namespace
