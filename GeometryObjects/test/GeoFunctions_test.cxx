// The free line, box and path functions against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>

#include "GeometryObjects/Geo.h"
#include "Utilities/func/MathUtil.h"
#include "cetlib_except/exception.h"

namespace {

template <class F>
std::string GeoMessage(F f)
{
  try {
    f();
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "Geo");
    return e.message();
  }
  ADD_FAILURE() << "no exception";
  return "";
}

struct ProjectCase {
  double start[3], dir[3], expect[3];
};

TEST(ProjectToBoxEdge, StopsAtTheFirstWall)
{
  const ProjectCase cases[] = {
    {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}},      // edge reached by both walls at one step
    {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},      // no direction: stays
    {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}},      // on a face, pointing out: step 0
    {{0, 0.5, 0}, {-2, 0, 0}, {-1, 0.5, 0}},  // unnormalised direction
  };
  for (const auto& c : cases) {
    double out[3];
    geo::ProjectToBoxEdge(c.start, c.dir, -1, 1, -1, 1, -1, 1, out);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(out[i], c.expect[i]);
  }
  const double outside[3] = {1 + 1e-9, 0, 0}, dir[3] = {1, 0, 0};
  double out[3] = {7, 7, 7};
  EXPECT_EQ(GeoMessage([&] { geo::ProjectToBoxEdge(outside, dir, -1, 1, -1, 1, -1, 1, out); }),
            "provided point is outside of the specified box");
  EXPECT_EQ(out[0], 7);
}

TEST(WhichWallofBox, HighestWallWins)
{
  const struct {
    double p[3];
    int wall;
  } cases[] = {{{0, 0, 10}, 6}, {{0.005, 5, 5}, 1}, {{0.02, 5, 5}, 0}, {{10, 10, 10}, 6}, {{10, 0.009, 5}, 3},
               {{5, 10.01, 5}, 4}};
  for (const auto& c : cases) EXPECT_EQ(geo::WhichWallofBox(c.p, 0, 10, 0, 10, 0, 10), c.wall) << c.p[0];
}

TEST(IntersectsBox, WholeLineCounts)
{
  const double along[3] = {0, 0, 1};
  const double besideX[3] = {5, 0, -50}, through[3] = {0.2, 0.3, -500}, behind[3] = {0.2, 0.3, 500};
  EXPECT_FALSE(geo::IntersectsBox(besideX, along, -1, 1, -1, 1, -1, 1));
  EXPECT_TRUE(geo::IntersectsBox(through, along, -1, 1, -1, 1, -1, 1));
  EXPECT_TRUE(geo::IntersectsBox(behind, along, -1, 1, -1, 1, -1, 1));  // both directions of the line
}

TEST(ProjectToBoxEdgeFromOutside, SignedPathToThePlane)
{
  const double p[3] = {0, 0, 0}, d[3] = {0, 3, 4};
  double out[3];
  geo::ProjectToBoxEdgeFromOutside(p, d, 2, -8, out);
  EXPECT_DOUBLE_EQ(out[1], -6);
  EXPECT_DOUBLE_EQ(out[2], -8);
  double untouched[3] = {9, 9, 9};
  geo::ProjectToBoxEdgeFromOutside(p, d, 0, 5, untouched);  // parallel to x = 5
  EXPECT_EQ(untouched[0], 9);
}

TEST(LineIntersection, InclusiveEndsAndParallels)
{
  double x, y;
  EXPECT_TRUE(geo::LineIntersection(0, 0, 1, 1, 1, 1, 2, 0, x, y));
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 1);
  EXPECT_FALSE(geo::LineIntersection(0, 0, 1, 0, 0, 1, 1, 1, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(geo::LineIntersection(0, 0, 1, 0, 3, -1, 3, 1, x, y));  // lines meet beyond the first segment
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 0);
}

TEST(ClosestApproach, PointLineAndTwoLines)
{
  TVector3 closest;
  EXPECT_DOUBLE_EQ(geo::ClosestApproach(TVector3(1, 2, 0), TVector3(0, 0, 0), TVector3(2, 0, 0), closest), 2);
  EXPECT_DOUBLE_EQ(closest.X(), 1);
  const double pt[3] = {0, 0, 5}, icpt[3] = {1, 1, 1}, sl[3] = {0, 0, 0};
  double c[3];
  EXPECT_DOUBLE_EQ(geo::ClosestApproach(pt, icpt, sl, c), std::sqrt(1 + 1 + 16));  // no slope: the intercept
  EXPECT_EQ(c[2], 1);

  double s = -1, t = -1;
  TVector3 pc, qc;
  // Parallel lines 2 apart: squared distance 4, s = 0.
  EXPECT_DOUBLE_EQ(geo::ClosestApproach(TVector3(0, 0, 0), TVector3(0, 0, 1), TVector3(2, 0, 3), TVector3(2, 0, 4),
                                        &s, &t, &pc, &qc),
                   4);
  EXPECT_EQ(s, 0);
  EXPECT_DOUBLE_EQ(t, -3);
  // Skew lines along x at z = 0 and along y at z = 3.
  EXPECT_DOUBLE_EQ(geo::ClosestApproach(TVector3(-5, 0, 0), TVector3(5, 0, 0), TVector3(1, 7, 3), TVector3(1, 8, 3),
                                        &s, &t, &pc, &qc),
                   9);
  EXPECT_DOUBLE_EQ(s, 6);
  EXPECT_DOUBLE_EQ(t, -7);
  EXPECT_DOUBLE_EQ(geo::ClosestApproach(TVector3(-5, 0, 0), TVector3(5, 0, 0), TVector3(1, 7, 3), TVector3(1, 8, 3),
                                        nullptr, nullptr, nullptr, nullptr),
                   9);
}

TEST(DsqrToLine, DistancesAndCoincidentPoints)
{
  EXPECT_DOUBLE_EQ(geo::DsqrToLine(0, 3, -1, 0, 1, 0), 9);
  EXPECT_DOUBLE_EQ(geo::DsqrToLine(3, 4, 0, 0, 0, 0), 25);
  EXPECT_NEAR(geo::DsqrToLine(0, 0, 1, 0, 0, 1), 0.5, 1e-15);
}

TEST(LinFit, FitsAndSwapsAxes)
{
  double x1, y1, x2, y2;
  EXPECT_NEAR(geo::LinFit({0, 1, 2}, {1, 3, 5}, {1, 1, 1}, &x1, &y1, &x2, &y2), 0, 1e-12);
  EXPECT_DOUBLE_EQ(x1, 0);
  EXPECT_NEAR(y1, 1, 1e-12);
  EXPECT_DOUBLE_EQ(x2, 2);
  EXPECT_NEAR(y2, 5, 1e-12);
  // Vertical line: x fitted against y, end points at the extreme y, sharing the x.
  geo::LinFit({4, 4, 4}, {0, 1, 5}, {1, 1, 1}, &x1, &y1, &x2, &y2);
  EXPECT_NEAR(x1, 4, 1e-12);
  EXPECT_NEAR(x2, 4, 1e-12);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(y2, 5);
  // chi2 of points off the line: residuals +-1 about y = 1.
  EXPECT_NEAR(geo::LinFit({0, 1, 2, 3}, {0, 2, 0, 2}, {1, 1, 1, 1}, &x1, &y1, &x2, &y2), 3.2, 1e-12);
  EXPECT_EQ(geo::LinFit({1, 1}, {2, 2}, {1, 1}, &x1, &y1, &x2, &y2), 0);  // identical points
  EXPECT_EQ(GeoMessage([&] { geo::LinFit({1}, {2}, {1}, &x1, &y1, &x2, &y2); }),
            "Input vectors to LinFit are not the correct length. x size: 1 y size: 1 w size: 1");
  EXPECT_EQ(GeoMessage([&] { geo::LinFitMinDperp({1, 2}, {2, 3}, {1}, &x1, &y1, &x2, &y2); }),
            "Input vectors to LinFit are not the correct length. x size: 2 y size: 2 w size: 1");
}

TEST(LinFitMinDperp, PerpendicularFitAndDegenerateSets)
{
  double x1, y1, x2, y2;
  // Points on y = x: perpendicular distances 0.
  EXPECT_NEAR(geo::LinFitMinDperp({0, 1, 2, 3}, {0, 1, 2, 3}, {1, 1, 1, 1}, &x1, &y1, &x2, &y2), 0, 1e-9);
  EXPECT_NEAR(y2, 3, 1e-9);
  // All y within 0.1: box corners of the weighted points (weight-0 point ignored).
  EXPECT_EQ(geo::LinFitMinDperp({0, 5, 100}, {1, 1.05, 40}, {1, 1, 0}, &x1, &y1, &x2, &y2), 0);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 1);
  EXPECT_EQ(x2, 5);
  EXPECT_EQ(y2, 1.05);
  EXPECT_EQ(GeoMessage([&] { geo::LinFitMinDperp({0, 1}, {0, 1}, {1, -1}, &x1, &y1, &x2, &y2); }),
            "sum of weights is 0 in LinFitMinDperp");
}

TEST(DistToEdge, NearestWall)
{
  double p[3] = {-90, 10, 30};
  EXPECT_DOUBLE_EQ(geo::DistToEdge(p, 100, 100, 1000), 10);
  double q[3] = {0, 0, 995};
  EXPECT_DOUBLE_EQ(geo::DistToEdge(q, 100, 100, 1000), 5);
}

TEST(PathTable, SpotValuesAndInterpolation)
{
  EXPECT_NEAR(geo::GetAvgPath2D(0.01), 3.8175421317, 1e-9);
  EXPECT_NEAR(geo::GetAvgPath2D(0.49), 3.2339396607, 1e-9);
  EXPECT_NEAR(geo::GetAvgPath2D(0.99), 4.9223203267, 1e-9);
  ASSERT_EQ(geo::gPathTable.size(), 52u);
  EXPECT_NEAR(geo::gPathTable.rbegin()->second, 5.8811881188, 1e-9);
  EXPECT_DOUBLE_EQ(geo::gPathTable.begin()->second, geo::gPathTable.find(0.01)->second);
  EXPECT_DOUBLE_EQ(geo::GetAvgPath2D(-0.3), geo::GetAvgPath2D(0.3));
  EXPECT_EQ(GeoMessage([] { geo::GetAvgPath2D(1.02); }), "cannot find the point after dx: 1.02");
  EXPECT_EQ(GeoMessage([] { geo::InitializePathTable(); }), "trying to non-empty initialize path table.");
}

TEST(AverageCellPathLength, ByView)
{
  EXPECT_EQ(geo::AverageCellPathLength(geo::kX, 0, std::cos(0.1), std::sin(0.1)), 393);
  EXPECT_EQ(geo::AverageCellPathLength(geo::kY, std::cos(0.1), 0, std::sin(0.1)), 262);
  EXPECT_NEAR(geo::AverageCellPathLength(geo::kX, 0, 0, 1), 5.4018, 1e-4);
  EXPECT_NEAR(geo::AverageCellPathLength(geo::kX, 1, 0, 0), 3.8175, 1e-4);
  EXPECT_EQ(GeoMessage([] { geo::AverageCellPathLength(geo::kX, 0, 0, 1.1); }),
            "provided values are not a unit vector - (dx, dy, dz) = (0 ,0 ,1.1)");
}

TEST(MathUtil, SquaresAndLengths)
{
  EXPECT_EQ(util::sqr(-3), 9);
  EXPECT_EQ(util::sqr(0.5f), 0.25f);
  EXPECT_EQ(util::pythag(3, 4), 5);
  EXPECT_EQ(util::pythag(1, 2, 2), 3);
  EXPECT_EQ(util::pythag(0, 0), 0);
  EXPECT_TRUE(std::isnan(util::pythag(NAN, 1)));
  EXPECT_TRUE(std::isinf(util::pythag(INFINITY, 1, 1)));
}

}  // namespace
