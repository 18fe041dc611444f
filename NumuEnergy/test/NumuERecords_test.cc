// The energy record's defaults and constructor, and the scattering network's index rule and
// overflow guard.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "NumuEnergy/NumuE.h"
#include "NumuEnergy/ScatterEnergy.h"

// The first test pins the values an energy record holds before anything fills it, those its
// six-argument constructor sets and those it leaves alone; the second checks that the scattering
// network answers only for index 0 and stays finite for extreme inputs.
TEST(NumuE, DefaultsAndSixArgumentConstructor)
{
  const numue::NumuE d;
  EXPECT_EQ(d.E(), 0);
  EXPECT_EQ(d.CalCCE(), -1);
  EXPECT_EQ(d.FScatterE(), -1);
  EXPECT_EQ(d.NDTrkTranX(), 999);
  EXPECT_EQ(d.NDTrkTranY(), 999);

  const numue::NumuE r(2.5f, 2.4f, 2.3f, 2.2f, 2.1f, 0.7f);
  EXPECT_EQ(r.E(), 2.5f);
  EXPECT_EQ(r.CalCCE(), 2.4f);
  EXPECT_EQ(r.TrkQEE(), 2.3f);
  EXPECT_EQ(r.TrkNonQEE(), 2.2f);
  EXPECT_EQ(r.AngleQEE(), 2.1f);
  EXPECT_EQ(r.HadCalE(), 0.7f);
  // Fields the constructor takes no argument for must keep -1, so a reader can tell unset from a
  // measured 0.
  for (const float v : {r.AngleQEError(), r.HadTrkE(), r.UCCCE(), r.NDTrkLenAct(), r.NDTrkLenCat(), r.NDTrkCalAct(),
                        r.NDTrkCalTran(), r.NDTrkCalCat(), r.NDHadCalAct(), r.NDHadCalTran(), r.NDHadCalCat(),
                        r.NDHadTrkAct(), r.NDHadTrkTran(), r.NDHadTrkCat(), r.FScatterE()})
    EXPECT_EQ(v, -1);
  EXPECT_EQ(r.NDTrkTranX(), 999);

  numue::NumuE s;
  // A value below the -1 default, and an infinity, must come back unclamped.
  s.SetUCCCE(-3);
  s.SetFScatterE(std::numeric_limits<float>::infinity());
  EXPECT_EQ(s.UCCCE(), -3);
  EXPECT_TRUE(std::isinf(s.FScatterE()));
}

TEST(ScatterEnergy, IndexRuleAndOverflowGuard)
{
  numue::ScatterEnergy net;
  const double v = net.Value(0, 10, 2, 8, 30);
  EXPECT_TRUE(std::isfinite(v));
  // The array order must match the four scalar arguments, since the results are compared exactly.
  double in[4] = {10, 2, 8, 30};
  EXPECT_EQ(net.Value(0, in), v) << "both forms agree";
  EXPECT_EQ(net.Value(1, 10, 2, 8, 30), 0);
  EXPECT_EQ(net.Value(-1, 10, 2, 8, 30), 0);
  // Huge negative sums in layer 1 give exactly 0 there (no overflow); the result stays finite.
  EXPECT_TRUE(std::isfinite(net.Value(0, 0, 0, 0, -1e6)));
  EXPECT_TRUE(std::isfinite(net.Value(0, 0, 0, 0, 1e6)));
}
