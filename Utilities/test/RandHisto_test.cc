// Draws from a histogram follow its contents.
#include <gtest/gtest.h>

#include "CLHEP/Random/JamesRandom.h"
#include "Utilities/func/RandHisto.h"

namespace {

// Bins of width 1 from 0: contents 0, 3, 1, -2 (the negative bin counts as empty).
struct FourBins {
  double c[4] = {0, 3, 1, -2};
  int GetNbinsX() const { return 4; }
  double GetBinContent(int i) const { return c[i - 1]; }
  double GetBinLowEdge(int i) const { return i - 1.0; }
  double GetBinWidth(int) const { return 1.0; }
};

TEST(RandHisto, DrawsFollowTheContents)
{
  CLHEP::HepJamesRandom engine(11);
  RandHisto r(engine);
  int counts[4] = {0, 0, 0, 0};
  const int n = 40000;
  for (int i = 0; i < n; ++i) {
    const double v = r.GetRandom(FourBins());
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    ++counts[static_cast<int>(v)];
  }
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[3], 0);
  EXPECT_NEAR(counts[1] / double(n), 0.75, 0.01);
  FourBins empty;
  empty.c[1] = empty.c[2] = 0;
  EXPECT_EQ(r.GetRandom(empty), 0);
}

}  // namespace
