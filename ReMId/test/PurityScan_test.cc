// The efficiency at a required purity: the loosest cut that reaches it, the "no value" bin never
// selected but counted, a purity that dips below the requirement at a tighter cut, none reached.
#include <gtest/gtest.h>

#include <vector>

#include "ReMId/func/PurityScan.h"

namespace {

struct Case {
  const char* what;
  std::vector<double> signal, background;  // underflow, "no value", three value bins, overflow
  bool found;
  std::size_t bin;
  double efficiency;
};

}  // namespace

TEST(PurityScan, LoosestCutReachingThePurity)
{
  const Case cases[] = {
    {"every value bin pure enough", {0, 0, 10, 20, 70, 0}, {0, 0, 0, 1, 2, 0}, true, 2, 1.0},
    {"the background's bin is left out", {0, 0, 10, 20, 70, 0}, {0, 0, 30, 1, 2, 0}, true, 3, 0.9},
    {"no value: counted, never selected", {0, 20, 10, 20, 50, 0}, {0, 50, 0, 0, 1, 0}, true, 2, 0.8},
    {"a tighter cut below the purity does not stop the scan", {0, 0, 10, 0, 90, 0}, {0, 0, 0, 5, 0, 0}, true, 2, 1.0},
    {"overflow entries are selected", {0, 0, 0, 0, 0, 10}, {0, 0, 0, 0, 5, 0}, true, 5, 1.0},
    {"empty bins below a cut do not move it", {0, 0, 0, 0, 10, 0}, {0, 0, 0, 0, 0, 0}, true, 4, 1.0},
    {"no cut reaches it", {0, 0, 10, 10, 10, 0}, {0, 0, 10, 10, 10, 0}, false, 0, 0.0},
    {"no events", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, false, 0, 0.0},
  };
  for (const Case& c : cases) {
    const remid::PurityPoint p = remid::EfficiencyAtPurity(c.signal, c.background, 2, 0.95);
    EXPECT_EQ(p.found, c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(p.bin, c.bin) << c.what;
    EXPECT_DOUBLE_EQ(p.Efficiency(), c.efficiency) << c.what;
    EXPECT_GE(p.Purity(), 0.95) << c.what;
  }
}

TEST(PurityScan, ExactlyThePurityCounts)
{
  // 19 of 20 is 0.95 exactly.
  const remid::PurityPoint p = remid::EfficiencyAtPurity({0, 0, 19, 0}, {0, 0, 1, 0}, 2, 0.95);
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.signal, 19);
  EXPECT_EQ(p.background, 1);
}
