// TGraph and TGraphErrors: growth, removal with shifting, in-place edits, copies, Eval.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TGraphErrors.h"

namespace {

TEST(GraphTest, SetPointGrowsAndZeroFillsTheGap) {
  TGraph g;
  g.SetPoint(0, 1, 10);
  g.SetPoint(3, 4, 40);
  ASSERT_EQ(g.GetN(), 4);
  double x = -1, y = -1;
  EXPECT_EQ(g.GetPoint(2, x, y), 2);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(g.GetPoint(4, x, y), -1);
  EXPECT_EQ(x, 0);  // untouched
  for (int i = 4; i < 1000; ++i) g.SetPoint(i, i, i);
  EXPECT_EQ(g.GetN(), 1000);
  EXPECT_EQ(g.GetY()[999], 999);
}

TEST(GraphTest, RemovePointShiftsLaterPoints) {
  const double x[] = {1, 2, 3, 4};
  const double y[] = {0, 5, 0, 7};
  TGraph g(4, x, y);
  // Drop the zero points, re-examining the point that moves into the freed index.
  for (int i = 0; i < g.GetN();) {
    if (g.GetY()[i] == 0) EXPECT_EQ(g.RemovePoint(i), i);
    else ++i;
  }
  ASSERT_EQ(g.GetN(), 2);
  EXPECT_EQ(g.GetX()[0], 2);
  EXPECT_EQ(g.GetX()[1], 4);
  EXPECT_EQ(g.RemovePoint(2), -1);
  EXPECT_EQ(g.RemovePoint(-1), -1);
}

TEST(GraphTest, ErrorsFollowTheirPoints) {
  const double x[] = {1, 2, 3};
  const double y[] = {4, 5, 6};
  const double ey[] = {0.1, 0.2, 0.3};
  TGraphErrors g(3, x, y, nullptr, ey);
  EXPECT_EQ(g.GetEX()[2], 0);
  EXPECT_EQ(g.GetErrorY(1), 0.2);
  g.RemovePoint(0);
  EXPECT_EQ(g.GetErrorY(0), 0.2);
  g.SetPoint(5, 9, 9);
  g.SetPointError(5, 0.5, 0.6);
  EXPECT_EQ(g.GetN(), 6);
  EXPECT_EQ(g.GetErrorY(5), 0.6);
  EXPECT_EQ(g.GetErrorY(3), 0);
  TGraph plain;
  EXPECT_EQ(plain.GetErrorY(0), -1);
  EXPECT_EQ(plain.GetEY(), nullptr);
}

TEST(GraphTest, CopiesAreDeepAndInPlaceEditsWork) {
  const double x[] = {1, 2};
  const double y[] = {3, 4};
  const double e[] = {0.5, 0.5};
  TGraphErrors g(2, x, y, e, e);
  g.SetName("g");
  TGraphErrors copy(g);
  std::vector<TGraphErrors> products{g, g};
  std::unique_ptr<TGraphErrors> clone(static_cast<TGraphErrors*>(g.Clone("c")));
  for (int i = 0; i < g.GetN(); ++i) g.GetY()[i] -= 3;  // subtract the minimum in place
  g.GetEY()[0] = 9;
  for (const TGraphErrors* c : {&copy, &products[1], clone.get()}) {
    EXPECT_EQ(c->GetY()[0], 3);
    EXPECT_EQ(c->GetEY()[0], 0.5);
    EXPECT_EQ(c->GetN(), 2);
  }
  EXPECT_STREQ(clone->GetName(), "c");
  EXPECT_EQ(g.GetY()[1], 1);
  TGraph assigned;
  assigned = g;
  EXPECT_EQ(assigned.GetY()[1], 1);
}

TEST(GraphTest, EvalInterpolatesAndExtrapolates) {
  const double x[] = {3, 1, 2};  // not sorted
  const double y[] = {30, 10, 20};
  TGraph g(3, x, y);
  EXPECT_DOUBLE_EQ(g.Eval(1.5), 15);
  EXPECT_DOUBLE_EQ(g.Eval(2), 20);
  EXPECT_DOUBLE_EQ(g.Eval(4), 40);
  EXPECT_DOUBLE_EQ(g.Eval(0), 0);
  EXPECT_EQ(TGraph().Eval(1), 0);
}

}  // namespace
