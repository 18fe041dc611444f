#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "RecVarPID/func/ScoreFigures.h"

namespace {

std::vector<float> Ramp(int n, float from = 0, float step = 1)
{
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(from + step * float(i));
  return v;
}

struct Case {
  const char* what;
  std::vector<float> signal, background;
  double rejection;
  long signalPass, backgroundPass;
  double cut;
};

}  // namespace

TEST(ScoreFigures, EfficiencyAtRejection)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      // background 0..99: the 10 highest (90..99) may pass, so the cut is 89
      {"same ramp", Ramp(100), Ramp(100), 0.9, 10, 10, 89},
      {"separated", Ramp(50, 200), Ramp(100), 0.9, 50, 10, 89},
      // 30 x 0.1 is 3 allowed despite rounding
      {"30 background", Ramp(30), Ramp(30), 0.9, 3, 3, 26},
      // ties at the cut are rejected, so fewer than the allowed pass
      {"ties", {0.5f, 0.5f, 0.6f}, {0.1f, 0.5f, 0.5f, 0.5f}, 0.75, 1, 0, 0.5},
      {"one value", {1, 2}, std::vector<float>(10, 1.0f), 0.9, 1, 0, 1},
      {"no background", {1, 2}, {}, 0.9, 2, 0, -inf},
      {"no rejection asked", {-5, 5}, Ramp(10), 0.0, 2, 10, -inf},
      // NaN scores never pass: the NaN background counts as rejected
      {"nan", {nan, 95}, [nan] { auto v = Ramp(99); v.push_back(nan); return v; }(), 0.9, 1, 10, 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const rvp::RejectionPoint r = rvp::EfficiencyAtRejection(c.signal, c.background, c.rejection);
    EXPECT_EQ(r.signalPass, c.signalPass);
    EXPECT_EQ(r.signalTotal, long(c.signal.size()));
    EXPECT_EQ(r.backgroundPass, c.backgroundPass);
    EXPECT_EQ(r.backgroundTotal, long(c.background.size()));
    EXPECT_EQ(r.cut, c.cut);
    EXPECT_GE(r.Rejection(), c.rejection);
  }
}
