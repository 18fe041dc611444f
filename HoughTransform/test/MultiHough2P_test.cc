#include "HoughTransform/MultiHough2P.h"

#include <cmath>

#include <gtest/gtest.h>

#include "TH2F.h"

namespace {

using hough::MultiHough2P;

MultiHough2P Transform(geo::View_t view = geo::kX, int loops = 3)
{
  return MultiHough2P(view, 2, 0.02, 1, 1, 400 * 400, 2, loops, 3);
}

// Hits on v = m z + b every 6 cm of z.
void AddLine(rb::HitList& h, geo::View_t view, double m, double b, int n, double z0 = 0, double t0 = 100)
{
  for (int i = 0; i < n; ++i) {
    const double z = z0 + 6.0 * i;
    h.AddHit(view, m * z + b, z, t0 + i, 2, 3, 1);
  }
}

TEST(MultiHough2P, FindsLinesInDescendingHeight)
{
  rb::HitList h;
  AddLine(h, geo::kX, 0.5, 10, 30);
  AddLine(h, geo::kX, -1.0, 100, 12);
  AddLine(h, geo::kY, 3, 0, 40);  // the other view never votes
  MultiHough2P t = Transform();
  t.MultiMap(h);
  ASSERT_GE(t.fH.fPeak.size(), 2u);
  for (std::size_t k = 1; k < t.fH.fPeak.size(); ++k) EXPECT_GE(t.fH.fPeak[k - 1].fH, t.fH.fPeak[k].fH);
  const struct {
    double m, b;
  } expect[2] = {{0.5, 10}, {-1.0, 100}};
  for (int k = 0; k < 2; ++k) {
    double m, b;
    t.fH.SlopeIcept(k, &m, &b);
    EXPECT_NEAR(m, expect[k].m, 0.03) << k;
    EXPECT_NEAR(b, expect[k].b, 3) << k;
    EXPECT_GT(t.fH.fPeak[k].fThr, 0);
    EXPECT_GT(t.fH.fPeak[k].fH, t.fH.fPeak[k].fThr);
  }
  // The origin is the centroid of the view's hits, the window their time span.
  EXPECT_EQ(t.fH.fView, geo::kX);
  EXPECT_NEAR(t.fH.fTNSlo, 100, 1e-9);
  EXPECT_NEAR(t.fH.fTNShi, 129, 1e-9);
  ASSERT_NE(t.MapToTH2F(), nullptr);
  EXPECT_GT(t.MapToTH2F()->GetEntries() + t.MapToTH2F()->GetMaximum(), 0);
}

TEST(MultiHough2P, EmptyViewsAndShortPairs)
{
  struct Case {
    const char* what;
    double rsqr;
    int loops;
    bool xhits;
    bool peaks;
    bool map;
  } cases[] = {
    {"no hit of the view: no peak, no map", 400 * 400, 3, false, false, false},
    {"no loop: a map is never made", 400 * 400, 0, true, false, false},
    {"pairs farther apart than sqrt(Rsqr) do not vote", 5 * 5, 3, true, false, true},
    {"all pairs vote", 400 * 400, 3, true, true, true},
  };
  for (const auto& c : cases) {
    rb::HitList h;
    if (c.xhits) AddLine(h, geo::kX, 0.2, 0, 20);
    AddLine(h, geo::kY, 0.2, 0, 20);
    MultiHough2P t(geo::kX, 2, 0.02, 1, 1, c.rsqr, 2, c.loops, 3);
    t.MultiMap(h);
    EXPECT_EQ(!t.fH.fPeak.empty(), c.peaks) << c.what;
    EXPECT_EQ(t.MapToTH2F() != nullptr, c.map) << c.what;
  }
}

TEST(MultiHough2P, VerticalLineHasTheSmallestSine)
{
  // All hits at one z: the line's normal lies along z (theta near 0 or pi).
  rb::HitList h;
  for (int i = 0; i < 15; ++i) h.AddHit(geo::kY, -50 + 4.0 * i, 300, 0, 2, 3, 1);
  MultiHough2P t = Transform(geo::kY, 1);
  t.MultiMap(h);
  ASSERT_EQ(t.fH.fPeak.size(), 1u);
  EXPECT_LT(std::abs(std::sin(t.fH.fPeak[0].fTheta)), 0.05);
  // |rho| stays within the range of the centroid origin.
  EXPECT_LT(std::abs(t.fH.fPeak[0].fRho), 5);
}

}  // namespace
