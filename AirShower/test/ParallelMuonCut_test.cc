// The air-shower slice test at the edges of its bands.
#include <gtest/gtest.h>

#include "AirShower/func/ParallelMuonCut.h"

namespace {

TEST(ParallelMuonCut, Bands)
{
  struct Case {
    air::SliceSummary slice;
    bool passes;
  };
  const Case cases[] = {
      {{false, 40000, 900, 250}, true},  // mean 160
      {{false, 40000, 900, 249}, false},
      {{false, 50000, 900, 300}, true},  // mean 166.67
      {{false, 50000.5, 900, 300}, false},
      {{false, 39999.9, 950, 260}, false},
      {{false, 45000, 899.9, 280}, false},
      {{false, 45000, 900, 301}, false},
      {{false, 42000, 1000, 300}, true},   // mean 140
      {{false, 41999, 1000, 300}, false},  // mean below 140
      {{false, 42500, 1000, 250}, true},   // mean 170
      {{false, 42501, 1000, 250}, false},
      {{true, 45000, 1200, 280}, false},  // the noise slice never passes
  };
  for (const auto& c : cases)
    EXPECT_EQ(air::IsParallelMuonSlice(c.slice), c.passes)
        << c.slice.totalADC << " " << c.slice.extentZ << " " << c.slice.nCell << " " << c.slice.isNoise;
}

}  // namespace
