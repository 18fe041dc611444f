#include "VertexFinder/DOCAInfo.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(DOCAInfo, Cases)
{
  struct Case {
    const char* what;
    TVector3 i1, d1, i2, d2;
    double doca, angle;
    TVector3 vtx;
    bool vtxNaN, angleNaN;
  } cases[] = {
    {"crossing lines", {1, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, -2, 0}, 0, 0, {0, 0, 0}, false, false},
    {"skew lines along x and y", {0, 0, 0}, {1, 0, 0}, {0, 0, 5}, {0, 1, 0}, 5, 0, {0, 0, 2.5}, false, false},
    {"same direction, crossing behind the starts", {3, 0, 0}, {1, 1, 0}, {-3, 0, 0}, {2, 2, 0}, 0, 1, {0, 0, 0}, true, false},
    {"opposite directions", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -3}, 0, -1, {0, 0, 0}, true, false},
    {"zero direction", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0, 0, {0, 0, 0}, true, true},
  };
  for (const auto& c : cases) {
    vf::DOCAInfo d(rb::Track(art::PtrVector<rb::CellHit>(), c.i1, TVector3(0, 0, 1), 0),
                   rb::Track(art::PtrVector<rb::CellHit>(), c.i2, TVector3(0, 0, 1), 0));
    d.DoCalculation(c.i1, c.i2, c.i1 + c.d1, c.i2 + c.d2);
    EXPECT_NEAR(d.Doca(), c.doca, 1e-12) << c.what;
    if (c.angleNaN)
      EXPECT_TRUE(std::isnan(d.AngleReco())) << c.what;
    else
      EXPECT_NEAR(d.AngleReco(), c.angle, 1e-12) << c.what;
    if (c.vtxNaN)
      EXPECT_TRUE(std::isnan(d.VertexReco().X())) << c.what;
    else
      EXPECT_NEAR((d.VertexReco() - c.vtx).Mag(), 0, 1e-12) << c.what;
  }
}

TEST(DOCAInfo, FromTracks)
{
  // Track starts and unit directions: along x through the origin, along y through (0, 0, 5).
  const vf::DOCAInfo d(rb::Track(art::PtrVector<rb::CellHit>(), TVector3(0, 0, 0), TVector3(1, 0, 0), 0),
                       rb::Track(art::PtrVector<rb::CellHit>(), TVector3(0, 0, 5), TVector3(0, 1, 0), 0));
  EXPECT_NEAR(d.Doca(), 5, 1e-12);
  EXPECT_NEAR((d.VertexReco() - TVector3(0, 0, 2.5)).Mag(), 0, 1e-12);
}

}  // namespace
