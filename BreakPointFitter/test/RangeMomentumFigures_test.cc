#include "BreakPointFitter/func/RangeMomentumFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

using bpfit::RangeMomentumFigures;

// Each muon lands in the bin of its true momentum only; the bias is the median and the width half
// the 16-84 % span of the relative differences, so one wild entry moves neither much.
TEST(RangeMomentumFigures, BinsBiasAndWidth)
{
  RangeMomentumFigures fig;
  // bin 1 (1-2 GeV/c): relative differences -0.04 .. +0.04 around +0.01, plus an outlier
  const double rels[] = {-0.03, -0.01, 0.0, 0.01, 0.01, 0.02, 0.03, 0.05, 0.9};
  for (double r : rels) fig.AddStopping(1.5, 1.5 * (1 + r));
  fig.AddStopping(0.5, 0.45);   // bin 0
  fig.AddStopping(2.0, 2.0);    // lower edge belongs to bin 2
  fig.AddStopping(3.0, 3.0);    // upper edge of the last bin: outside
  fig.AddStopping(0.2, 0.2);    // below the first edge
  fig.AddStopping(1.5, NAN);    // a failed range: not counted

  const auto bins = fig.StoppingBins();
  ASSERT_EQ(bins.size(), 3u);
  struct Expect { unsigned n; double bias; };
  const Expect expect[] = {{1, -0.1}, {9, 0.01}, {1, 0.0}};
  for (size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(bins[b].n, expect[b].n) << "bin " << b;
    EXPECT_NEAR(bins[b].bias, expect[b].bias, 1e-9) << "bin " << b;
  }
  // 16 % and 84 % quantiles of the nine sorted values: positions 1.28 and 6.72
  const double q16 = -0.01 + 0.28 * 0.01, q84 = 0.03 + 0.72 * 0.02;
  EXPECT_NEAR(bins[1].halfWidth68, 0.5 * (q84 - q16), 1e-9);
  EXPECT_EQ(bins[0].halfWidth68, 0.0);
}

TEST(RangeMomentumFigures, ExitingShareBelowTrue)
{
  RangeMomentumFigures fig;
  EXPECT_EQ(fig.ExitingBelowTrue(), 0.0);
  struct Case { double pTrue, pRange; };
  const Case cases[] = {{1.0, 0.6}, {2.0, 1.0}, {1.0, 1.2}, {2.5, 2.5}};
  for (const auto& c : cases) fig.AddExiting(c.pTrue, c.pRange);
  EXPECT_EQ(fig.NExiting(), 4u);
  EXPECT_DOUBLE_EQ(fig.ExitingBelowTrue(), 0.5);
  EXPECT_NE(fig.Format(7, 4).find("p_range < p_true fraction 0.500"), std::string::npos);
}

TEST(RangeMomentumFigures, RefusesBadEdges)
{
  const std::vector<std::vector<double>> bad = {{}, {1.0}, {1.0, 0.5}};
  for (const auto& edges : bad) EXPECT_THROW(RangeMomentumFigures{edges}, std::invalid_argument);
}

}  // namespace
