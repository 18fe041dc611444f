#include "CosRej/func/NueCosRejVars.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Box |x| <= 100, |y| <= 200, 0 <= z <= 1000; beam along z.
cosrej::NueCosRejInput Base() {
  cosrej::NueCosRejInput in;
  in.halfWidth = 100;
  in.halfHeight = 200;
  in.length = 1000;
  in.sliceHits = 30;
  in.slicePlanes = 12;
  in.leading.start = TVector3(10, -50, 100);
  in.leading.stop = TVector3(20, 0, 400);
  in.leading.dir = TVector3(0, 0, 2);  // not unit length
  return in;
}

TEST(NueCosRejVars, FacesHitsPerPlaneAndMissingInputs) {
  const cosrej::NueCosRej r = cosrej::ComputeNueCosRej(Base());
  const struct {
    const char* name;
    double value, expected;
  } cases[] = {
      {"hits per plane", r.HitsPerPlane(), 2.5},
      {"start to top", r.StartDistToTop(), 250},     {"start to bottom", r.StartDistToBottom(), 150},
      {"start to front", r.StartDistToFront(), 100}, {"start to back", r.StartDistToBack(), 900},
      {"start to west (+x)", r.StartDistToWest(), 90}, {"start to east (-x)", r.StartDistToEast(), 110},
      {"stop to top", r.StopDistToTop(), 200},       {"stop to bottom", r.StopDistToBottom(), 200},
      {"stop to front", r.StopDistToFront(), 400},   {"stop to back", r.StopDistToBack(), 600},
      {"stop to west", r.StopDistToWest(), 80},      {"stop to east", r.StopDistToEast(), 120},
      // Without vertex, second shower or hits: the missing-input value.
      {"distance to vertex", r.ShowerDistToVtx(), -5}, {"prong pT", r.ProngTransMom(), -5},
      {"angle to next", r.AngleToNextShower(), -5},  {"shower max z", r.ShowerMaxZ(), -5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.value, c.expected) << c.name;
}

TEST(NueCosRejVars, VertexProngsSecondShowerAndShowerMaximum) {
  cosrej::NueCosRejInput in = Base();
  in.vertex = TVector3(10, -20, 100);  // 30 cm off the shower axis
  // Attached prongs: along the beam (pT 0) and at 90 degrees (pT 1), 1 GeV each; a photon-like
  // prong 20 cm away at 30 degrees, 2 GeV.
  in.prongs = {{TVector3(10, -20, 100), TVector3(0, 0, 1), 1.0},
               {TVector3(10, -20, 105), TVector3(1, 0, 0), 1.0},
               {TVector3(10, 0, 100), TVector3(0, std::sin(M_PI / 6), std::cos(M_PI / 6)), 2.0}};
  in.secondDir = TVector3(0, 1, 0);
  // Plane 7 holds the most weight; its weighted mean is at x = 12.5.
  in.leading.hits = {{6, TVector3(0, 0, 300), 5}, {7, TVector3(10, 0, 310), 3}, {7, TVector3(20, 0, 310), 1},
                     {7, TVector3(10, 0, 310), 3}, {8, TVector3(0, 0, 320), 0}};
  const cosrej::NueCosRej r = cosrej::ComputeNueCosRej(in);
  EXPECT_NEAR(r.ShowerDistToVtx(), 30, 1e-9);
  EXPECT_NEAR(r.ParticleShowerTransMom(), 0.5, 1e-12);
  EXPECT_NEAR(r.PhotonShowerTransMom(), 0.5, 1e-12);
  EXPECT_NEAR(r.ProngTransMom(), (1.0 + 2 * 0.5) / 4, 1e-12);
  EXPECT_NEAR(r.AngleToNextShower(), M_PI / 2, 1e-12);
  EXPECT_NEAR(r.ShowerMaxX(), (10 * 3 + 20 * 1 + 10 * 3) / 7.0, 1e-12);
  EXPECT_NEAR(r.ShowerMaxZ(), 310, 1e-12);
}

}  // namespace
