#include "SimFixtures/func/StraightTrack.h"

#include <gtest/gtest.h>

namespace {

using simfix::Box;
using simfix::ClipToBox;

struct ClipCase {
  const char* what;
  TVector3 a, b;
  bool hits;
  TVector3 ca, cb;
};

TEST(StraightTrack, ClipToBox)
{
  const Box box{100, 50, 200};
  const ClipCase cases[] = {
    {"inside stays", {0, 0, 10}, {10, 10, 20}, true, {0, 0, 10}, {10, 10, 20}},
    {"through along z", {0, 0, -50}, {0, 0, 250}, true, {0, 0, 0}, {0, 0, 200}},
    {"down from above", {0, 80, 100}, {0, -80, 100}, true, {0, 50, 100}, {0, -50, 100}},
    {"ends on a face", {0, 0, 100}, {0, 0, 200}, true, {0, 0, 100}, {0, 0, 200}},
    {"misses beside", {150, 0, 10}, {150, 0, 100}, false, {150, 0, 10}, {150, 0, 100}},
    {"misses the corner", {95, 60, 0}, {110, 45, 0}, false, {95, 60, 0}, {110, 45, 0}},
  };
  for (const auto& c : cases) {
    TVector3 a = c.a, b = c.b;
    EXPECT_EQ(ClipToBox(box, a, b), c.hits) << c.what;
    EXPECT_NEAR((a - c.ca).Mag(), 0, 1e-9) << c.what;
    EXPECT_NEAR((b - c.cb).Mag(), 0, 1e-9) << c.what;
  }
}

TEST(StraightTrack, KinematicsAndLosses)
{
  // A 1 GeV kinetic-energy muon: p = sqrt(T^2 + 2 T m).
  EXPECT_NEAR(simfix::MomentumFromKE(0.1056584, 1), 1.1006, 1e-4);
  EXPECT_NEAR(simfix::Speed(0, 1), 29.9792458, 1e-9);
  EXPECT_LT(simfix::Speed(0.938, 0.1), 0.5 * 29.9792458);
  EXPECT_EQ(simfix::DEdx(14), 0);
  EXPECT_GT(simfix::DEdx(2212), simfix::DEdx(13));
  EXPECT_EQ(simfix::Mass(-13), simfix::Mass(13));
}

}  // namespace
