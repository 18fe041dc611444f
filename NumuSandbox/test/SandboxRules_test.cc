// The sandbox's missing-energy rule per particle and the outside regions of getNewContain.
#include <vector>

#include <gtest/gtest.h>

#include "NumuSandbox/NumuSandFxs.h"

namespace {

TEST(SandboxRules, MissingEnergyPerParticle)
{
  const double front = 0, back = 5900;
  const TVector3 in(0, 0, 1000), in2(100, 100, 2000), outX(800, 0, 1000), beyond(0, 0, 6000);
  struct Case {
    const char* what;
    int pdg;
    double e;
    TVector3 start, end;
    bool counts;
  };
  const std::vector<Case> cases = {
    {"contained muon", 13, 1, in, in2, false},
    {"muon leaving through the side", 13, 1, in, outX, true},
    {"antimuon leaving through the back", -13, 1, in, beyond, true},
    {"electron and positron", -11, 1, in, beyond, true},
    {"negative pion", -211, 1, in, outX, true},
    {"proton leaving", 2212, 1, in, outX, true},
    {"antiproton never", -2212, 1, in, outX, false},
    {"neutron never", 2112, 1, in, outX, false},
    {"photon leaving", 22, 1, in, outX, true},
    {"0.0009 GeV never", 13, 0.0009, in, outX, false},
    {"exactly 1 MeV counts", 13, 0.001, in, outX, true},
    {"starts outside, ends inside: counts", 13, 1, outX, in, true},
    {"ends on the x face: not strictly inside", 13, 1, in, TVector3(762, 0, 1000), true},
    {"ends on the front face: not strictly inside", 13, 1, in2, TVector3(0, 0, 0), true},
  };
  for (const Case& c : cases) EXPECT_EQ(numusand::CountsAsMissing(c.pdg, c.e, c.start, c.end, front, back), c.counts) << c.what;
}

TEST(SandboxRules, OutsideRegions)
{
  struct Case {
    double x, y, z;
    int region;
  };
  const std::vector<Case> cases = {
    {701, 661, 1000, 0},  // top wins over x
    {0, -701, 1000, 1}, {701, 0, 1000, 2}, {-701, 0, 1000, 3}, {0, 0, 10, 4}, {0, 0, 5900, 5},
    {700, 660, 1000, -1}, {-700, -700, 50, -1}, {0, 0, 5850, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numusand::OutsideRegion(c.x, c.y, c.z, 50, 5850), c.region) << c.x << " " << c.y << " " << c.z;
}

}  // namespace
