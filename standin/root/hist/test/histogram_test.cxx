#include <gtest/gtest.h>

#include "TH1F.h"

TEST(Histogram, Smoke) {
  TH1F h("h", "h", 10, 0, 10);
  h.Fill(3.5);
  EXPECT_EQ(h.GetBinContent(4), 1);
}
