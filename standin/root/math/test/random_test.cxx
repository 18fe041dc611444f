// Random numbers: TRandom3 reproduces std::mt19937 exactly, seed 0 is unique, the LCG of
// TRandom follows ROOT's recurrence, and gRandom behaves as a replaceable global.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "TRandom.h"
#include "TRandom3.h"

TEST(TRandom3, MatchesStdMt19937ForFixedSeeds) {
  for (UInt_t seed : {4357u, 12345u, 1u, 4294967295u}) {
    TRandom3 rnd(seed);
    std::mt19937 reference(seed);
    EXPECT_EQ(rnd.GetSeed(), seed);
    for (int i = 0; i < 5000; ++i) {  // crosses several state regenerations
      UInt_t y = reference();
      while (y == 0) y = reference();
      ASSERT_EQ(rnd.Rndm(), y * std::ldexp(1.0, -32)) << "seed " << seed << " draw " << i;
    }
  }
}

TEST(TRandom3, SetSeedRestartsTheSequence) {
  TRandom3 rnd(99);
  const double first = rnd.Rndm();
  rnd.Rndm();
  rnd.SetSeed(99);
  EXPECT_EQ(rnd.Rndm(), first);
}

TEST(TRandom3, UniformAndIntegerRanges) {
  TRandom3 rnd(12345);
  for (int i = 0; i < 10000000; ++i) ASSERT_LT(rnd.Integer(900000000), 900000000u);
  for (int i = 0; i < 100000; ++i) {
    const double u = rnd.Uniform(0, 2 * M_PI);
    ASSERT_GE(u, 0);
    ASSERT_LT(u, 2 * M_PI);
    const double r = rnd.Rndm();
    ASSERT_GT(r, 0);
    ASSERT_LT(r, 1);
  }
  TRandom3 a(7), b(7);
  EXPECT_EQ(a.Uniform(2, 5), 2 + 3 * b.Rndm());
}

TEST(TRandom3, SeedZeroIsUniquePerConstructionAndThread) {
  std::set<UInt_t> seeds;
  for (int i = 0; i < 1000; ++i) seeds.insert(TRandom3(0).GetSeed());
  EXPECT_EQ(seeds.size(), 1000u);
  EXPECT_EQ(seeds.count(0u), 0u);

  double fromThread[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) threads.emplace_back([&fromThread, t] { fromThread[t] = TRandom3(0).Rndm(); });
  for (auto& th : threads) th.join();
  EXPECT_NE(fromThread[0], fromThread[1]);
}

TEST(TRandom3, GaussianMomentsAreRight) {
  TRandom3 rnd(2024);
  const int n = 200000;
  double sum = 0, sum2 = 0;
  for (int i = 0; i < n; ++i) {
    const double g = rnd.Gaus(3, 2);
    sum += g;
    sum2 += g * g;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 3, 0.02);
  EXPECT_NEAR(std::sqrt(sum2 / n - mean * mean), 2, 0.02);
  double psum = 0;
  for (int i = 0; i < n; ++i) psum += rnd.Poisson(40);
  EXPECT_NEAR(psum / n, 40, 0.1);
}

TEST(TRandom, LinearCongruentialSequenceAsRoot) {
  TRandom rnd;  // seed 65539
  const UInt_t states[] = {331357056u, 908912057u, 1697799678u};
  for (UInt_t state : states) {
    EXPECT_DOUBLE_EQ(rnd.Rndm(), state * 4.6566128730774E-10);
    EXPECT_EQ(rnd.GetSeed(), state);
  }
}

TEST(TRandom, GlobalIsATRandom3Seeded4357AndReplaceable) {
  TRandom* original = gRandom;
  ASSERT_NE(original, nullptr);
  EXPECT_STREQ(original->ClassName(), "TRandom3");
  auto* mine = new TRandom3(0);  // constructing does not install it
  EXPECT_EQ(gRandom, original);
  gRandom = mine;
  EXPECT_EQ(gRandom->GetSeed(), mine->GetSeed());
  gRandom = original;
  delete mine;
  TRandom3 fresh;
  EXPECT_EQ(fresh.GetSeed(), 4357u);
}
