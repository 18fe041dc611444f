// Summary figures of the validation: mean, RMS/mean, median and the Gaussian core under tails.
#include "RecoQWShower/func/SampleFigures.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

using qwshower::Summarise;

TEST(SampleFigures, MeanMedianAndRatio)
{
  const auto f = Summarise({1, 2, 3, 6});
  EXPECT_EQ(f.n, 4u);
  EXPECT_DOUBLE_EQ(f.mean, 3);
  EXPECT_DOUBLE_EQ(f.median, 2.5);
  EXPECT_NEAR(f.rmsOverMean, std::sqrt(3.5) / 3, 1e-12);
  EXPECT_DOUBLE_EQ(Summarise({5, 1, 3}).median, 3);
  const auto empty = Summarise({});
  EXPECT_EQ(empty.n, 0u);
  EXPECT_EQ(empty.coreSigma, 0);
  EXPECT_EQ(Summarise({0, 0}).rmsOverMean, 0);  // no division by a zero mean
}

TEST(SampleFigures, CoreSigmaIgnoresTails)
{
  // 2000 values of N(1, 0.1) and 10 % far tails: the core keeps σ, the RMS does not.
  std::mt19937 gen(7);
  std::normal_distribution<double> core(1.0, 0.1);
  std::vector<double> v;
  for (int i = 0; i < 2000; ++i) v.push_back(core(gen));
  for (int i = 0; i < 200; ++i) v.push_back(i % 2 ? 3.0 : 0.1);
  const auto f = Summarise(v);
  EXPECT_NEAR(f.coreSigma, 0.1, 0.01);
  EXPECT_GT(f.rmsOverMean * f.mean, 0.3);
}
