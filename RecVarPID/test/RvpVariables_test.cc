#include <gtest/gtest.h>

#include "RecVarPID/func/RvpVariables.h"

using rvp::RvpHit;

namespace {
RvpHit Hit(unsigned int plane, bool isX, float t, float gev, float pe = 50)
{
  RvpHit h;
  h.plane = plane;
  h.isX = isX;
  (isX ? h.x : h.y) = t;
  h.gev = gev;
  h.peCorr = pe;
  return h;
}
}  // namespace

TEST(RvpVariables, OnePlaneSliceWithoutVertex)
{
  rvp::RvpSlice s;
  s.nCells = 3;
  s.minPlane = 10;
  s.nPlanes = 1;
  s.hits = {Hit(10, true, 0, 1, 150), Hit(10, true, 20, 1), Hit(10, true, 2, 1)};
  s.hits[2].calibrated = false;  // left out of every sum
  const auto v = rvp::ComputeRvpInputs(s);
  EXPECT_EQ(v[0], 3);                  // all hits
  EXPECT_FLOAT_EQ(v[1], 2);            // calibrated energy
  EXPECT_FLOAT_EQ(v[4], 0.5f);         // 1 MIP-like of 2 calibrated
  EXPECT_EQ(v[5], 1);
  EXPECT_FLOAT_EQ(v[6], 1);            // all energy in the first 20 planes
  EXPECT_EQ(v[7], 1);                  // at most k planes: window fractions 1
  EXPECT_EQ(v[8], 1);
  EXPECT_EQ(v[9], 0);                  // centre 10: both hits 10 cm away, outside the 4 cm road
  EXPECT_EQ(v[10], 0);                 // no vertex: no prongs, balances 1
  EXPECT_EQ(v[11], 1);
  EXPECT_EQ(v[12], 0);
  EXPECT_EQ(v[13], 1);
  EXPECT_EQ(v[14], 0);                 // nothing inside 6 cm: isolation 0
  EXPECT_EQ(v[3], 0);                  // no track
}

TEST(RvpVariables, WindowsAndProngBalances)
{
  rvp::RvpSlice s;
  s.nCells = 3;
  s.nPlanes = 3;
  s.hits = {Hit(0, true, 0, 1), Hit(1, false, 0, 2), Hit(2, true, 0, 1)};
  s.longestTrackLength = 100;
  s.longestTrackCells = 2;
  s.hasVertex = true;
  s.prongs = {{false, true, true, 3, 1, 2}, {true, true, true, 9, 9, 0}, {false, true, true, 1, 1, 0},
              {false, false, false, 1, 0, 1}};
  const auto v = rvp::ComputeRvpInputs(s);
  EXPECT_FLOAT_EQ(v[3], 2.f / 3.f);
  EXPECT_FLOAT_EQ(v[7], 0.75f);  // n = 3: only the window of planes 0 and 1 (1 + 2 of 4 GeV)
  EXPECT_EQ(v[8], 1);            // k = 6 > n
  EXPECT_FLOAT_EQ(v[9], 1);      // one hit per plane: every hit on its centre
  EXPECT_EQ(v[10], 2);           // the noise prong is left out
  EXPECT_FLOAT_EQ(v[11], 0.5f);  // (3 - 1) / (3 + 1)
  EXPECT_EQ(v[12], 1);
  EXPECT_FLOAT_EQ(v[13], 1.f / 3.f);  // 2-D prong in Y (1 GeV) against the leader's Y energy 2
}
