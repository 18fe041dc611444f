// Histogram behaviour that callers rely on: bin layout with under/overflow, statistics that
// skip under/overflow, errors with and without Σw², whole-histogram operations, projections,
// copies and directory ownership. Expected values are worked out by hand in the comments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TDirectory.h"
#include "THashList.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH1I.h"
#include "TH2D.h"
#include "TH2F.h"
#include "TH3D.h"
#include "TList.h"
#include "TProfile.h"
#include "TROOT.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Histograms made by a test belong to the test, not to gROOT.
class HistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TH1::AddDirectory(kFALSE);
    TH1::SetDefaultSumw2(kFALSE);
  }
  void TearDown() override {
    TH1::AddDirectory(kTRUE);
    TH1::SetDefaultSumw2(kFALSE);
  }
};

// ---- Axis ------------------------------------------------------------------------------

struct BinCase {
  const char* what;
  int nbins;
  double lo, hi, x;
  int bin;
};

class FindBinTest : public ::testing::TestWithParam<BinCase> {};

TEST_P(FindBinTest, MatchesTheFormula) {
  const BinCase& c = GetParam();
  TAxis axis(c.nbins, c.lo, c.hi);
  EXPECT_EQ(axis.FindFixBin(c.x), c.bin) << c.what;
  EXPECT_EQ(axis.FindBin(c.x), c.bin) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Axis, FindBinTest,
    ::testing::Values(BinCase{"below the axis", 10, 0, 10, -0.5, 0}, BinCase{"low edge is in bin 1", 10, 0, 10, 0, 1},
                      BinCase{"inside", 10, 0, 10, 5.5, 6}, BinCase{"just below xmax", 10, 0, 10, 9.999999, 10},
                      BinCase{"xmax is overflow", 10, 0, 10, 10, 11}, BinCase{"NaN is overflow", 10, 0, 10, kNaN, 11},
                      BinCase{"-inf is underflow", 10, 0, 10, -INFINITY, 0},
                      BinCase{"+inf is overflow", 10, 0, 10, INFINITY, 11},
                      // 10·0.3/1 = 3.0000000000000004: ROOT's formula puts 0.3 in bin 4.
                      BinCase{"inexact edge 0.3 of [0,1]", 10, 0, 1, 0.3, 4},
                      BinCase{"edge 20 of 50 bins on [0,1000]", 50, 0, 1000, 20, 2},
                      BinCase{"largest double below xmax", 3, 0, 0.3, std::nextafter(0.3, 0.0), 3}));

// The multiply-by-inverse fast path must give exactly 1 + floor(N (x - lo) / (hi - lo)) on
// every axis and at every edge, where rounding is most likely to differ.
TEST(AxisTest, FastPathEqualsRootFormulaAtEdges) {
  const struct {
    int n;
    double lo, hi;
  } axes[] = {{10, 0, 1}, {7, -3.3, 1.1}, {100, 0, 1000}, {48, -12, 12}, {1000, -0.5, 999.5}, {3, 0, 0.3}, {64, 0, 64}};
  std::mt19937 rng(7);
  for (const auto& a : axes) {
    TAxis axis(a.n, a.lo, a.hi);
    std::vector<double> xs;
    for (int k = 0; k <= a.n; ++k) {
      const double edge = a.lo + k * (a.hi - a.lo) / a.n;
      xs.push_back(edge);
      xs.push_back(std::nextafter(edge, -INFINITY));
      xs.push_back(std::nextafter(edge, INFINITY));
      xs.push_back(a.lo + (a.hi - a.lo) * k / a.n);
    }
    std::uniform_real_distribution<double> u(a.lo, a.hi);
    for (int i = 0; i < 2000; ++i) xs.push_back(u(rng));
    for (double x : xs) {
      int expected;
      if (x < a.lo) expected = 0;
      else if (!(x < a.hi)) expected = a.n + 1;
      else expected = std::min(1 + static_cast<int>(a.n * (x - a.lo) / (a.hi - a.lo)), a.n);
      ASSERT_EQ(axis.FindFixBin(x), expected) << "axis (" << a.n << ", " << a.lo << ", " << a.hi << ") x=" << x;
    }
  }
}

TEST(AxisTest, VariableBinsAndLabels) {
  const double edges[] = {0, 1, 3, 7};
  TAxis axis(3, edges);
  EXPECT_EQ(axis.FindFixBin(-1), 0);
  EXPECT_EQ(axis.FindFixBin(0.5), 1);
  EXPECT_EQ(axis.FindFixBin(3), 3);
  EXPECT_EQ(axis.FindFixBin(7), 4);
  EXPECT_DOUBLE_EQ(axis.GetBinCenter(3), 5);
  EXPECT_DOUBLE_EQ(axis.GetBinWidth(2), 2);
  EXPECT_DOUBLE_EQ(axis.GetBinUpEdge(2), 3);

  axis.SetBinLabel(2, "two");
  axis.SetBinLabel(2, "deux");
  EXPECT_STREQ(axis.GetBinLabel(2), "deux");
  EXPECT_STREQ(axis.GetBinLabel(1), "");
  EXPECT_EQ(axis.GetNlabels(), 1);
  // A renamed label is found under its new name, not its old one.
  EXPECT_NE(axis.GetLabels()->FindObject("deux"), nullptr);
  EXPECT_EQ(axis.GetLabels()->FindObject("two"), nullptr);
  TAxis copy(axis);
  axis.SetBinLabel(2, "zwei");
  EXPECT_STREQ(copy.GetBinLabel(2), "deux");
}

TEST(AxisTest, RangeSelectsBins) {
  TAxis axis(10, 0, 10);
  EXPECT_EQ(axis.GetFirst(), 1);
  EXPECT_EQ(axis.GetLast(), 10);
  axis.SetRangeUser(2, 5);  // bins 3..5: 5 is the low edge of bin 6, which stays out
  EXPECT_EQ(axis.GetFirst(), 3);
  EXPECT_EQ(axis.GetLast(), 5);
  axis.SetRange();
  EXPECT_FALSE(axis.TestBit(TAxis::kAxisRange));
  EXPECT_EQ(axis.GetLast(), 10);
}

// ---- Filling and statistics -------------------------------------------------------------

TEST_F(HistTest, FillsBelowInAboveAndNaN) {
  TH1F h("h", "h", 10, 0, 10);
  const struct {
    double x;
    int ret;
  } fills[] = {{-1, -1}, {0, 1}, {5.5, 6}, {9.999, 10}, {10, -1}, {kNaN, -1}};
  for (const auto& f : fills) EXPECT_EQ(h.Fill(f.x), f.ret) << f.x;
  EXPECT_EQ(h.GetEntries(), 6);
  EXPECT_EQ(h.GetBinContent(0), 1);
  EXPECT_EQ(h.GetBinContent(11), 2);  // 10 and NaN
  EXPECT_EQ(h.GetSumOfWeights(), 3);
  EXPECT_EQ(h.Integral(), 3);
  // Only in-range fills enter the sums, at their exact x.
  EXPECT_NEAR(h.GetMean(), (0 + 5.5 + 9.999) / 3, 1e-12);
}

TEST_F(HistTest, MeanAndRmsIgnoreOverflow) {
  // A 1200 cm track in a [0, 1000] histogram counts as an entry but not in the mean.
  TH1F h("h", "length", 100, 0, 1000);
  for (double x : {100.0, 200.0, 1200.0}) h.Fill(x);
  EXPECT_EQ(h.GetEntries(), 3);
  EXPECT_DOUBLE_EQ(h.GetMean(), 150);
  EXPECT_DOUBLE_EQ(h.GetRMS(), 50);
  EXPECT_DOUBLE_EQ(h.GetStdDev(), 50);
}

TEST_F(HistTest, WeightedFillSumsAndErrors) {
  TH1D h("h", "h", 4, 0, 4);
  h.Fill(1.5, 2);
  h.Fill(1.5, 3);
  h.Fill(2.5);
  EXPECT_EQ(h.GetBinContent(2), 5);
  EXPECT_DOUBLE_EQ(h.GetBinError(2), std::sqrt(13.0));  // weighted fills switch Σw² on
  EXPECT_DOUBLE_EQ(h.GetBinError(3), 1);
  EXPECT_DOUBLE_EQ(h.GetMean(), (2 * 1.5 + 3 * 1.5 + 2.5) / 6);
  EXPECT_DOUBLE_EQ(h.GetEffectiveEntries(), 36.0 / 14.0);
}

TEST_F(HistTest, ClampedReadsAndDroppedWrites) {
  TH1F h("h", "h", 10, 0, 10);
  h.Fill(50);
  h.Fill(-3);
  EXPECT_EQ(h.GetBinContent(15), 1);  // N+5 reads the overflow
  EXPECT_EQ(h.GetBinContent(-2), 1);  // below 0 reads the underflow
  EXPECT_EQ(h.GetBin(15), 11);
  h.SetBinContent(12, 7);  // N+2: outside the cells, dropped
  h.SetBinContent(-1, 7);
  EXPECT_EQ(h.GetBinContent(11), 1);
  EXPECT_EQ(h.GetBinContent(0), 1);
  EXPECT_EQ(h.GetEntries(), 4);  // each SetBinContent counts as an entry, as ROOT

  TH2F h2("h2", "h2", 4, 0, 4, 3, 0, 3);
  EXPECT_EQ(h2.GetBin(9, 9), 5 + 6 * 4);  // both indices clamp to their overflow
  h2.SetBinContent(9, 9, 2.5);
  EXPECT_EQ(h2.GetBinContent(5, 4), 2.5);
}

TEST_F(HistTest, SetBinContentMakesStatisticsComeFromBinCentres) {
  TH1D h("h", "h", 10, 0, 10);
  h.Fill(1.2);
  h.SetBinContent(4, 3);  // centre 3.5
  // Sums recomputed from the bins: bin 2 (centre 1.5) holds 1, bin 4 holds 3.
  EXPECT_DOUBLE_EQ(h.GetMean(), (1.5 + 3 * 3.5) / 4);
  EXPECT_EQ(h.GetEntries(), 2);
}

TEST_F(HistTest, AxisRangeRestrictsStatisticsAndExtrema) {
  TH1D h("h", "h", 10, 0, 10);
  for (double x : {0.5, 1.5, 1.5, 8.5}) h.Fill(x);
  h.GetXaxis()->SetRange(1, 5);
  EXPECT_DOUBLE_EQ(h.GetMean(), (0.5 + 1.5 + 1.5) / 3);
  EXPECT_EQ(h.Integral(), 3);
  EXPECT_EQ(h.GetMaximum(), 2);
  h.GetXaxis()->SetRange();
  EXPECT_DOUBLE_EQ(h.GetMean(), 3);
}

TEST_F(HistTest, MaximumMinimumAndFirstMaximumBin) {
  TH1F h("h", "h", 5, 0, 5);
  for (double x : {1.5, 1.5, 3.5, 3.5, 4.5}) h.Fill(x);
  h.Fill(-1, 10);  // underflow never counts
  EXPECT_EQ(h.GetMaximum(), 2);
  EXPECT_EQ(h.GetMaximumBin(), 2);  // first of the equal maxima
  EXPECT_EQ(h.GetMinimum(), 0);
  h.SetMaximum(7);
  EXPECT_EQ(h.GetMaximum(), 7);
  h.SetMaximum();
  EXPECT_EQ(h.GetMaximum(), 2);
}

TEST_F(HistTest, InterpolateBetweenCentres) {
  TH1D h("h", "h", 4, 0, 4);  // centres 0.5 1.5 2.5 3.5
  const double contents[] = {2, 4, 8, 6};
  for (int b = 1; b <= 4; ++b) h.SetBinContent(b, contents[b - 1]);
  const struct {
    double x, y;
  } cases[] = {{-5, 2}, {0.5, 2}, {1.0, 3}, {1.5, 4}, {2.25, 7}, {3.0, 7}, {3.5, 6}, {9, 6}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(h.Interpolate(c.x), c.y) << c.x;
  EXPECT_TRUE(std::isnan(h.Interpolate(kNaN)));
}

TEST_F(HistTest, ScaleKeepsEntriesAndScalesErrors) {
  TH1F h("h", "h", 10, 0, 10);
  for (int i = 0; i < 4; ++i) h.Fill(2.5);
  h.Fill(7.5);
  h.Scale(1.0 / 5);
  EXPECT_FLOAT_EQ(h.GetBinContent(3), 0.8f);
  EXPECT_NEAR(h.GetBinError(3), 2.0 / 5, 1e-7);  // √4 × 1/5
  EXPECT_EQ(h.GetEntries(), 5);
  EXPECT_NEAR(h.GetMean(), (4 * 2.5 + 7.5) / 5, 1e-12);
  EXPECT_NEAR(h.Integral(), 1.0, 1e-6);
}

TEST_F(HistTest, AddRequiresTheSameBinningAndAddsEntries) {
  TH1D a("a", "a", 10, 0, 10), b("b", "b", 10, 0, 10), other("o", "o", 20, 0, 10);
  a.Fill(1.5);
  b.Fill(1.5);
  b.Fill(2.5);
  ASSERT_TRUE(a.Add(&b, 2));
  EXPECT_EQ(a.GetBinContent(2), 3);
  EXPECT_EQ(a.GetBinContent(3), 2);
  EXPECT_EQ(a.GetEntries(), 5);  // 1 + 2·2
  EXPECT_DOUBLE_EQ(a.GetMean(), (1.5 + 2 * (1.5 + 2.5)) / 5);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(a.Add(&other));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error in <TH1D::Add>"), std::string::npos);
  EXPECT_EQ(a.GetBinContent(2), 3);
}

TEST_F(HistTest, IntegralRanges) {
  TH3D h("h", "h", 2, 0, 2, 2, 0, 2, 2, 0, 2);
  h.Fill(0.5, 0.5, 0.5);
  h.Fill(1.5, 1.5, 1.5, 2);
  h.Fill(5, 0.5, 0.5);  // x overflow
  EXPECT_EQ(h.Integral(), 3);
  EXPECT_EQ(h.Integral(0, 3, 0, 3, 0, 3), 4);
  TH1D h1("h1", "h1", 4, 0, 4);
  for (double x : {-1.0, 0.5, 1.5, 2.5, 3.5, 9.0}) h1.Fill(x);
  EXPECT_EQ(h1.Integral(2, 3), 2);
  EXPECT_EQ(h1.Integral(-5, 100), 6);
  EXPECT_EQ(h1.Integral(1, 4, "width"), 4);
}

TEST_F(HistTest, IntegerHistogramSaturates) {
  TH1I h("h", "h", 2, 0, 2);
  h.AddBinContent(1, 2e9);
  h.AddBinContent(1, 2e9);
  EXPECT_EQ(h.GetBinContent(1), 2147483647.0);
  h.AddBinContent(2, -3e9);
  EXPECT_EQ(h.GetBinContent(2), -2147483647.0);
}

TEST_F(HistTest, SetTitleSplitsAxisTitles) {
  const struct {
    const char* title;
    const char* main;
    const char* x;
    const char* y;
  } cases[] = {{"t;x;y", "t", "x", "y"},
               {";#Deltat (sec)", "", "#Deltat (sec)", ""},
               {"TotalPOT;; POT", "TotalPOT", "", " POT"},
               {"plain", "plain", "", ""},
               {"a#;b;x#;y", "a#;b", "x;y", ""}};
  for (const auto& c : cases) {
    TH2D h("h", c.title, 2, 0, 1, 2, 0, 1);
    EXPECT_STREQ(h.GetTitle(), c.main) << c.title;
    EXPECT_STREQ(h.GetXaxis()->GetTitle(), c.x) << c.title;
    EXPECT_STREQ(h.GetYaxis()->GetTitle(), c.y) << c.title;
  }
}

// ---- Σw² kept lazily: every observable equals keeping it from the start -------------------

struct Sumw2Case {
  const char* what;
  void (*steps)(TH1D& h);
  double content3, error3;
};

class Sumw2Test : public ::testing::TestWithParam<Sumw2Case> {
 protected:
  void TearDown() override { TH1::SetDefaultSumw2(kFALSE); }
};

TEST_P(Sumw2Test, DefaultSumw2) {
  TH1::AddDirectory(kFALSE);
  TH1::SetDefaultSumw2(kTRUE);
  TH1D h("h", "h", 5, 0, 5);
  EXPECT_EQ(h.GetSumw2N(), 7);
  GetParam().steps(h);
  EXPECT_DOUBLE_EQ(h.GetBinContent(3), GetParam().content3) << GetParam().what;
  EXPECT_DOUBLE_EQ(h.GetBinError(3), GetParam().error3) << GetParam().what;
  EXPECT_EQ(h.GetSumw2()->GetSize(), 7);
  EXPECT_DOUBLE_EQ(h.GetSumw2()->GetAt(3), GetParam().error3 * GetParam().error3);
  TH1::AddDirectory(kTRUE);
}

INSTANTIATE_TEST_SUITE_P(
    Lazy, Sumw2Test,
    ::testing::Values(
        Sumw2Case{"unit fills", [](TH1D& h) { for (int i = 0; i < 9; ++i) h.Fill(2.5); }, 9, 3},
        Sumw2Case{"weighted fill", [](TH1D& h) { h.Fill(2.5); h.Fill(2.5, 3); }, 4, std::sqrt(10.0)},
        // SetBinContent leaves Σw² alone: the error stays that of the two fills.
        Sumw2Case{"SetBinContent after fills", [](TH1D& h) { h.Fill(2.5); h.Fill(2.5); h.SetBinContent(3, 10); },
                  10, std::sqrt(2.0)},
        Sumw2Case{"SetBinError", [](TH1D& h) { h.Fill(2.5); h.SetBinError(3, 0.5); }, 1, 0.5},
        Sumw2Case{"Scale", [](TH1D& h) { for (int i = 0; i < 4; ++i) h.Fill(2.5); h.Scale(0.5); }, 2, 1},
        Sumw2Case{"Reset then fill", [](TH1D& h) { h.Fill(2.5, 2); h.Reset(); h.Fill(2.5); }, 1, 1},
        Sumw2Case{"AddBinContent", [](TH1D& h) { h.Fill(2.5); h.AddBinContent(3, 5); }, 6, 1}));

TEST(Sumw2FloatTest, ImplicitSumw2StaysExactBeyondFloatPrecision) {
  TH1::AddDirectory(kFALSE);
  TH1::SetDefaultSumw2(kTRUE);
  TH1F h("h", "h", 1, 0, 1);
  const int n = (1 << 24) + 10;
  for (int i = 0; i < n; ++i) h.Fill(0.5);
  // The float cell stops at 2^24; Σw² (a double) keeps counting, as ROOT's does.
  EXPECT_EQ(h.GetBinContent(1), 16777216.0);
  EXPECT_DOUBLE_EQ(h.GetBinError(1), std::sqrt(double(n)));
  TH1::SetDefaultSumw2(kFALSE);
  TH1::AddDirectory(kTRUE);
}

TEST_F(HistTest, Sumw2WarnsWhenAlreadyOn) {
  TH1F h("h", "h", 3, 0, 3);
  h.Fill(0.5, 2);
  testing::internal::CaptureStderr();
  h.Sumw2();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning in <TH1F::Sumw2>: Sum of squares of weights structure already created\n");
  h.Sumw2(kFALSE);
  EXPECT_EQ(h.GetSumw2N(), 0);
  EXPECT_DOUBLE_EQ(h.GetBinError(1), std::sqrt(2.0));
}

// ---- Projections -------------------------------------------------------------------------

TEST_F(HistTest, ProjectionYOverAnXWindowThenAdd) {
  TH2D h("h", "tof;x;t", 50, 0, 50, 200, 0, 200);
  for (int ix = 0; ix < 50; ++ix)
    for (int k = 0; k <= ix % 3; ++k) h.Fill(ix + 0.5, 2 * ix + 0.5);
  h.Fill(15.5, 500);  // y overflow inside the window
  // x bins 11..22 are ix 10..21: (ix % 3) + 1 fills each.
  TH1D* py = h.ProjectionY("py", 11, 22);
  ASSERT_NE(py, nullptr);
  EXPECT_STREQ(py->GetName(), "py");
  EXPECT_EQ(py->GetNbinsX(), 200);
  EXPECT_STREQ(py->GetXaxis()->GetTitle(), "t");
  double expected = 0;
  for (int ix = 10; ix <= 21; ++ix) {
    EXPECT_EQ(py->GetBinContent(2 * ix + 1), ix % 3 + 1) << ix;
    expected += ix % 3 + 1;
  }
  EXPECT_EQ(py->GetBinContent(201), 1);
  EXPECT_EQ(py->GetEntries(), expected + 1);  // summed contents, overflow included
  EXPECT_EQ(py->GetBinContent(2 * 5 + 1), 0);  // ix 5 is outside the window
  // Statistics from the projected bins at their centres (the overflow is not in them).
  EXPECT_NEAR(py->GetMean(), [&] {
    double s = 0;
    for (int ix = 10; ix <= 21; ++ix) s += (ix % 3 + 1) * (2 * ix + 0.5);
    return s / expected;
  }(), 1e-9);

  TH1D sum("sum", "sum", 200, 0, 200);
  ASSERT_TRUE(sum.Add(py));
  ASSERT_TRUE(sum.Add(py));
  EXPECT_EQ(sum.GetBinContent(21), 2 * (10 % 3 + 1));
  delete py;
}

TEST_F(HistTest, DefaultProjectionTakesEveryBinAndErrorsInQuadrature) {
  TH2F h("h2", "h2", 3, 0, 3, 2, 0, 2);
  h.Sumw2();
  h.Fill(0.5, 0.5, 2);
  h.Fill(-1, 0.5, 3);  // x underflow is part of the default projection
  h.Fill(2.5, 1.5);
  std::unique_ptr<TH1D> py(h.ProjectionY());
  EXPECT_STREQ(py->GetName(), "h2_py");
  EXPECT_EQ(py->GetBinContent(1), 5);
  EXPECT_DOUBLE_EQ(py->GetBinError(1), std::sqrt(4.0 + 9.0));
  EXPECT_EQ(py->GetBinContent(2), 1);
  std::unique_ptr<TH1D> px(h.ProjectionX("px"));
  EXPECT_EQ(px->GetBinContent(0), 3);
  EXPECT_EQ(px->GetBinContent(1), 2);
}

TEST(ProjectionDirectoryTest, SameNameIsReused) {
  TH1::AddDirectory(kTRUE);
  TDirectory dir("projdir", "projections");
  TDirectory::TContext context(&dir);
  auto* h = new TH2D("h", "h", 4, 0, 4, 3, 0, 3);
  h->Fill(1.5, 1.5);
  TH1D* first = h->ProjectionY("p");
  h->Fill(1.5, 0.5);
  TH1D* second = h->ProjectionY("p");
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->GetBinContent(1), 1);
  EXPECT_EQ(second->GetDirectory(), &dir);
}

// ---- Profiles ----------------------------------------------------------------------------

TEST_F(HistTest, ProfileMeanAndErrorOnTheMean) {
  TProfile p("p", "p", 2, 0, 2);
  for (double y : {1.0, 2.0, 3.0, 6.0}) p.Fill(0.5, y);
  p.Fill(1.5, 4);
  EXPECT_DOUBLE_EQ(p.GetBinContent(1), 3);
  EXPECT_DOUBLE_EQ(p.GetBinEntries(1), 4);
  // spread² = (1+4+9+36)/4 − 9 = 3.5; error = √3.5 / √4
  EXPECT_DOUBLE_EQ(p.GetBinError(1), std::sqrt(3.5) / 2);
  EXPECT_DOUBLE_EQ(p.GetBinContent(2), 4);
  EXPECT_DOUBLE_EQ(p.GetBinError(2), 0);
  EXPECT_DOUBLE_EQ(p.GetMean(2), 16.0 / 5);
  TProfile copy(p);
  p.Fill(0.5, 100);
  EXPECT_DOUBLE_EQ(copy.GetBinContent(1), 3);
  p.SetErrorOption("s");
  p.Reset();
  EXPECT_EQ(p.GetBinEntries(1), 0);
}

// ---- Copies and ownership ----------------------------------------------------------------

TEST_F(HistTest, CopiesAndClonesAreIndependent) {
  TH2F h("h", "h", 3, 0, 3, 3, 0, 3);
  h.Fill(1.5, 1.5);
  TH2F copy(h);
  std::unique_ptr<TH2F> clone(static_cast<TH2F*>(h.Clone("clone")));
  std::vector<TH2F> vec{h, h};
  TH2F assigned;
  assigned = h;
  h.Fill(1.5, 1.5, 4);
  h.GetXaxis()->SetTitle("changed");
  for (const TH2F* c : {&copy, clone.get(), &vec[1], &assigned}) {
    EXPECT_EQ(c->GetBinContent(2, 2), 1);
    EXPECT_EQ(c->GetEntries(), 1);
    EXPECT_STREQ(c->GetXaxis()->GetTitle(), "");
    EXPECT_EQ(c->GetNcells(), 25);
  }
  EXPECT_STREQ(clone->GetName(), "clone");
  EXPECT_EQ(h.GetBinContent(2, 2), 5);
}

TEST(OwnershipTest, DirectoryOwnsAttachedHistograms) {
  TH1::AddDirectory(kTRUE);
  auto* dir = new TDirectory("own", "ownership");
  TH1F* kept = nullptr;
  {
    TDirectory::TContext context(dir);
    auto* attached = new TH1F("attached", "a", 5, 0, 5);
    kept = new TH1F("kept", "k", 5, 0, 5);
    EXPECT_EQ(attached->GetDirectory(), dir);
    EXPECT_EQ(dir->FindObject("attached"), attached);
    kept->SetDirectory(nullptr);
    EXPECT_EQ(dir->FindObject("kept"), nullptr);
    auto* gone = new TH1F("gone", "g", 5, 0, 5);
    delete gone;  // detaches itself
    EXPECT_EQ(dir->FindObject("gone"), nullptr);
    TH1* clone = static_cast<TH1*>(attached->Clone("attached_clone"));
    EXPECT_EQ(clone->GetDirectory(), dir);
  }
  delete dir;  // deletes "attached" and its clone
  kept->Fill(1);
  EXPECT_EQ(kept->GetEntries(), 1);
  delete kept;

  TH1::AddDirectory(kFALSE);
  TH1F loose("loose", "l", 5, 0, 5);
  EXPECT_EQ(loose.GetDirectory(), nullptr);
  TH1::AddDirectory(kTRUE);
}

}  // namespace
