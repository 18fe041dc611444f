// Reweight table, filter flags and the seed draw.
#include <gtest/gtest.h>

#include "Simulation/FilterFlags.h"
#include "Simulation/GENIEReweightTable.h"
#include "Simulation/Simulation.h"
#include "TRandom3.h"

TEST(GENIEReweightTable, GrowsWithUnitWeights)
{
  rwgt::GENIEReweightTable t;
  EXPECT_EQ(t.NShifts(), 0u);
  t.SetWeights(2, 0.8, 0.9, 1.1, 1.2);
  EXPECT_EQ(t.NShifts(), 3u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(t.Minus2Sigma(k), 1.0);
    EXPECT_EQ(t.Minus1Sigma(k), 1.0);
    EXPECT_EQ(t.Plus1Sigma(k), 1.0);
    EXPECT_EQ(t.Plus2Sigma(k), 1.0);
  }
  EXPECT_EQ(t.Plus2Sigma(2), 1.2);
  t.SetWeights(1, 0.5, 0.6, 1.4, 1.5);
  EXPECT_EQ(t.NShifts(), 3u);
  EXPECT_EQ(t.Minus2Sigma(1), 0.5);
  EXPECT_EQ(t.fPlus1Sigma.size(), 3u);
}

TEST(GENIEReweightTableDeathTest, KnobIndexIsChecked)
{
  rwgt::GENIEReweightTable t;
  t.SetWeights(0, 1, 1, 1, 1);
  EXPECT_DEATH(t.Plus1Sigma(1), "i < static_cast<int>\\(NShifts\\(\\)\\)");
  EXPECT_DEATH(t.Minus2Sigma(-1), "i >= 0");
}

TEST(GetRandomNumberSeed, InstallsAFreshGlobalGeneratorEachCall)
{
  TRandom* before = gRandom;
  const unsigned int seed = sim::GetRandomNumberSeed();
  EXPECT_LT(seed, 900000000u);
  TRandom* first = gRandom;
  EXPECT_NE(first, before);
  EXPECT_NE(dynamic_cast<TRandom3*>(first), nullptr);
  for (int i = 0; i < 50; ++i) EXPECT_LT(sim::GetRandomNumberSeed(), 900000000u);
  EXPECT_NE(gRandom, first);
  first->Rndm();  // a replaced generator stays usable
}

TEST(FilterFlags, Defaults)
{
  sim::FilterFlags f;
  EXPECT_TRUE(f.fRejectHits.empty());
  EXPECT_FALSE(f.fRejectInter);
  EXPECT_EQ(sim::kNoiseId, 1234567890);
  EXPECT_EQ(sim::kNoParticleId, -999);
}
