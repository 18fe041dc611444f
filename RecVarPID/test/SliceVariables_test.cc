// The study trees' slice and prong variables on hand-made slices: the plane profile and its
// windows, the roads and isolation ratios, the prong lists, balances and azimuth difference,
// the width, and the per-tree options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RecVarPID/func/SliceVariables.h"

using rvp::RvpHit;
using rvp::RvpProng;
using rvp::RvpSlice;

namespace {
RvpHit Hit(unsigned int plane, bool isX, float t, float gev, float pe = 50, float z = 0)
{
  RvpHit h;
  h.plane = plane;
  h.isX = isX;
  (isX ? h.x : h.y) = t;
  h.z = z;
  h.gev = gev;
  h.peCorr = pe;
  h.depth = 6;
  return h;
}

RvpSlice Slice(std::vector<RvpHit> hits)
{
  RvpSlice s;
  s.hits = std::move(hits);
  s.nCells = s.hits.size();
  unsigned int lo = ~0u, hi = 0;
  for (const RvpHit& h : s.hits) {
    lo = std::min(lo, h.plane);
    hi = std::max(hi, h.plane);
  }
  s.minPlane = lo;
  s.nPlanes = hi - lo + 1;
  s.hasVertex = true;
  return s;
}

RvpProng Prong(double e, float phi = 0, float theta = 0, bool is3D = true, bool noise = false, bool inX = true)
{
  RvpProng p;
  p.noise = noise;
  p.is3D = is3D;
  p.inXView = inX;
  p.energy = e;
  p.energyX = e / 4;
  p.energyY = 3 * e / 4;
  p.phi = phi;
  p.theta = theta;
  p.dir[2] = 1;
  return p;
}
}  // namespace

// Plane windows: the window ending on the last plane is never evaluated; a slice of at most k
// planes gets 1 for k; empty planes inside the extent hold zeros.
TEST(SliceVariables, PlaneProfileAndWindows)
{
  struct Case {
    std::string name;
    std::vector<RvpHit> hits;
    std::vector<double> planeE;
    std::vector<int> planeN;
    double frac2, frac4, frac6, efrac20;
  };
  std::vector<RvpHit> fifty;
  for (unsigned int p = 0; p < 50; ++p) fifty.push_back(Hit(p, p % 2 == 0, 0, p < 20 ? 0.02f : 0.01f));
  std::vector<double> fiftyE;
  for (unsigned int p = 0; p < 50; ++p) fiftyE.push_back(p < 20 ? 0.02f : 0.01f);
  std::vector<int> fiftyN(50, 1);
  const std::vector<Case> cases = {
      {"one plane", {Hit(7, true, 0, 1), Hit(7, true, 3, 1)}, {2}, {2}, 1, 1, 1, 1},
      {"three planes", {Hit(0, true, 0, 1), Hit(1, false, 0, 2), Hit(2, true, 0, 1)}, {1, 2, 1}, {1, 1, 1}, 0.75, 1, 1, 1},
      {"empty plane inside", {Hit(4, true, 0, 1), Hit(6, true, 0, 3)}, {1, 0, 3}, {1, 0, 1}, 0.25, 1, 1, 1},
      // seven planes: k = 6 has the one window of planes 0..5; k = 2 ends at plane 5
      {"seven planes",
       {Hit(0, true, 0, 1), Hit(1, true, 0, 1), Hit(2, true, 0, 1), Hit(3, true, 0, 1), Hit(4, true, 0, 1),
        Hit(5, true, 0, 1), Hit(6, true, 0, 4)},
       {1, 1, 1, 1, 1, 1, 4}, {1, 1, 1, 1, 1, 1, 1}, 0.2, 0.4, 0.6, 1},
      {"fifty planes", fifty, fiftyE, fiftyN, 0.04f / 0.7f, 0.08f / 0.7f, 0.12f / 0.7f, 0.4 / 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto v = rvp::ComputeSliceVariables(Slice(c.hits));
    ASSERT_EQ(v.planeE.size(), c.planeE.size());
    for (std::size_t p = 0; p < c.planeE.size(); ++p) {
      EXPECT_NEAR(v.planeE[p], c.planeE[p], 1e-6) << p;
      EXPECT_EQ(v.planeN[p], c.planeN[p]) << p;
      if (c.planeN[p] == 0) {
        EXPECT_EQ(v.planeZ[p], 0);
        EXPECT_EQ(v.planeDedx[p], 0);
      }
    }
    EXPECT_NEAR(v.frac2, c.frac2, 1e-5);
    EXPECT_NEAR(v.frac4, c.frac4, 1e-5);
    EXPECT_NEAR(v.frac6, c.frac6, 1e-5);
    EXPECT_NEAR(v.Efrac20(), c.efrac20, 1e-5);
  }
}

// Roads about each plane's energy centre, the isolation ratios and the hit pass.
TEST(SliceVariables, RoadsIsolationAndHitPass)
{
  // Plane 0: 1 GeV at 0 and 1 GeV at 10 (centre 5, both 5 cm off); plane 1: 2 GeV on its centre.
  RvpSlice s = Slice({Hit(0, true, 0, 1, 150), Hit(0, true, 10, 1, 244.9f), Hit(1, false, 30, 2, 245), Hit(1, false, 0, 5)});
  s.hits[3].calibrated = false;
  const auto v = rvp::ComputeSliceVariables(s);
  EXPECT_EQ(v.nTotal, 3);
  EXPECT_EQ(v.nMip, 2);  // 245 itself is excluded
  EXPECT_DOUBLE_EQ(v.recoE, 4);
  EXPECT_DOUBLE_EQ(v.road20, 2);  // 5 cm is outside 4 cm
  EXPECT_DOUBLE_EQ(v.road40, 4);
  EXPECT_DOUBLE_EQ(v.esig[1], 2);  // k = 2: 4 cm
  EXPECT_DOUBLE_EQ(v.esig[2], 4);  // k = 3: 6 cm
  EXPECT_DOUBLE_EQ(v.eiso[1], 1);  // (4 - 2) / 2
  EXPECT_DOUBLE_EQ(v.eiso[2], 0);

  // A road that holds nothing gives isolation 0, not a division by zero.
  const auto w = rvp::ComputeSliceVariables(Slice({Hit(0, true, 0, 1), Hit(0, true, 100, 1)}));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(w.eiso[k], 0) << k;

  // One uncalibrated hit among 20.
  std::vector<RvpHit> twenty;
  for (unsigned int i = 0; i < 20; ++i) twenty.push_back(Hit(i / 2, true, 0, 0.1f));
  twenty[7].calibrated = false;
  const auto u = rvp::ComputeSliceVariables(Slice(twenty));
  EXPECT_EQ(u.nTotal, 19);
  EXPECT_NEAR(u.recoE, 1.9, 1e-6);
}

// Energy loss per plane: the leading prong's cos(theta) over the cell depth; 0 without prongs
// and with the option off; planes beyond the limit are left out of every loop.
TEST(SliceVariables, EnergyLossAndOptions)
{
  RvpSlice s = Slice({Hit(125, true, 0, 0.6f), Hit(126, false, 0, 0.3f), Hit(127, true, 0, 0.9f)});
  s.prongs = {Prong(1, 0, float(M_PI / 3))};
  const auto v = rvp::ComputeSliceVariables(s);
  EXPECT_NEAR(v.cosTheta, 0.5, 1e-6);
  EXPECT_NEAR(v.planeDedx[0], 0.6 * 0.5 / 6, 1e-7);
  EXPECT_NEAR(v.recoE, 1.8, 1e-6);

  rvp::VariableOptions val;
  val.maxPlane = 126;
  const auto r = rvp::ComputeSliceVariables(s, val);
  EXPECT_NEAR(r.recoE, 0.9, 1e-6);
  EXPECT_EQ(r.nTotal, 2);
  ASSERT_EQ(r.planeE.size(), 3u);  // the extent still covers every cell
  EXPECT_EQ(r.planeE[2], 0);

  rvp::VariableOptions single;
  single.dedx = false;
  for (double d : rvp::ComputeSliceVariables(s, single).planeDedx) EXPECT_EQ(d, 0);

  s.prongs.clear();  // no prong: cos(theta) 0
  for (double d : rvp::ComputeSliceVariables(s).planeDedx) EXPECT_EQ(d, 0);

  // Prong energies honour the plane limit too.
  RvpProng p;
  p.hits = {Hit(126, true, 0, 1), Hit(127, false, 0, 2), Hit(10, false, 0, 4)};
  p.hits[2].calibrated = false;
  rvp::SumProngEnergies(p, val);
  EXPECT_EQ(p.energy, 1);
  EXPECT_EQ(p.energyX, 1);
  EXPECT_EQ(p.energyY, 0);
}

TEST(SliceVariables, ProngListsBalancesAndAzimuth)
{
  struct Case {
    std::string name;
    std::vector<RvpProng> prongs;
    int n3, n2, lead1, lead2;
    double balance, dphi, balance2D;
  };
  std::vector<RvpProng> many;
  for (int i = 0; i < 25; ++i) many.push_back(Prong(i == 22 ? 9 : 1 + 0.01 * i));
  const std::vector<Case> cases = {
      {"no prong", {}, 0, 0, -1, -1, 1, 0, 1},
      {"one prong", {Prong(2, 1)}, 1, 0, 0, -1, 1, 0, 1},
      {"two equal", {Prong(2, 0.5f), Prong(2, 0.1f)}, 2, 0, 0, 1, 0, 0.4, 1},
      {"azimuths -3 and +3", {Prong(3, -3), Prong(1, 3)}, 2, 0, 0, 1, 0.5, 2 * M_PI - 6, 1},
      {"25 prongs: the first 20", many, 20, 0, 19, 18, (1.19 - 1.18) / (1.19 + 1.18), 0, 1},
      {"noise prongs left out", {Prong(9, 0, 0, true, true), Prong(1), Prong(5, 0, 0, false, true)}, 1, 0, 0, -1, 1, 0, 1},
      // a y-view 2-D leader against the leader's y-view energy (3/4 of 4 = 3)
      {"y-view 2-D leader", {Prong(4), Prong(1, 0, 0, false, false, true), Prong(1.5, 0, 0, false, false, false)}, 1, 2, 0,
       -1, 1, 0, 1.5 / 4.5},
      {"x-view 2-D leader", {Prong(4), Prong(3, 0, 0, false, false, true)}, 1, 1, 0, -1, 1, 0, 2.0 / 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RvpSlice s = Slice({Hit(0, true, 0, 1)});
    s.prongs = c.prongs;
    const auto v = rvp::ComputeSliceVariables(s);
    EXPECT_EQ(int(v.prongs3D.size()), c.n3);
    EXPECT_EQ(int(v.prongs2D.size()), c.n2);
    EXPECT_EQ(v.lead1, c.lead1);
    EXPECT_EQ(v.lead2, c.lead2);
    EXPECT_NEAR(v.balance, c.balance, 1e-6);
    EXPECT_NEAR(v.dphi, c.dphi, 1e-6);
    EXPECT_NEAR(v.balance2D, c.balance2D, 1e-6);
    if (c.n3 == 0) {
      EXPECT_EQ(v.cosTheta, 0);
      EXPECT_EQ(v.width, 0);
    }
  }
}

TEST(SliceVariables, WidthAboutTheLeadingProng)
{
  // Axis along z from the origin, 10 cm long: hits 3 cm (1 GeV) and 4 cm (3 GeV) off the axis.
  RvpHit a = Hit(0, true, 3, 1, 50, 5);
  RvpHit b = Hit(1, false, 4, 3, 50, 20);  // beyond the prong's end: still its distance from the line
  RvpSlice s = Slice({a, b});
  s.prongs = {Prong(1)};
  s.prongs[0].length = 10;
  EXPECT_NEAR(rvp::ComputeSliceVariables(s).width, ((1 * 9 + 3 * 16) / 10.0) / 4.0, 1e-6);
  s.prongs[0].length = 0;  // a zero-length prong has no width
  EXPECT_EQ(rvp::ComputeSliceVariables(s).width, 0);
}

TEST(SliceVariables, LongestTrack)
{
  struct Case {
    std::string name;
    std::vector<double> lengths;
    std::vector<bool> is3D;
    bool only3D;
    int expected;
  };
  const std::vector<Case> cases = {
      {"none", {}, {}, false, -1},
      {"zero lengths are never taken", {0, 0}, {true, true}, false, -1},
      {"first of equal lengths", {5, 7, 7}, {true, true, true}, false, 1},
      {"only 3-D", {9, 4}, {false, true}, true, 1},
      {"only 2-D tracks", {9}, {false}, true, -1},
  };
  for (const Case& c : cases) {
    std::vector<rvp::RvpTrack> t(c.lengths.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i].length = c.lengths[i];
      t[i].is3D = c.is3D[i];
    }
    EXPECT_EQ(rvp::LongestTrack(t, c.only3D), c.expected) << c.name;
  }
}

// The identifier's inputs are the variables' values.
TEST(SliceVariables, InputsAreTheVariables)
{
  RvpSlice s = Slice({Hit(0, true, 0, 1, 150), Hit(1, false, 0, 2), Hit(2, true, 0, 1)});
  s.prongs = {Prong(3), Prong(1), Prong(1, 0, 0, false, false, false)};
  s.longestTrackLength = 50;
  s.longestTrackCells = 1;
  const auto v = rvp::ComputeSliceVariables(s);
  const auto in = rvp::ComputeRvpInputs(s);
  EXPECT_EQ(in, rvp::RvpInputs(s, v));
  EXPECT_FLOAT_EQ(in[6], float(v.Efrac20()));
  EXPECT_FLOAT_EQ(in[7], float(v.frac2));
  EXPECT_FLOAT_EQ(in[11], float(v.balance));
  EXPECT_FLOAT_EQ(in[14], float(v.eiso[2]));
}
