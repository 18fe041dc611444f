#include "ElasticArms/art/BoxCrossing.h"

#include <vector>

#include <gtest/gtest.h>

#include "TLorentzVector.h"

namespace {

simb::MCParticle Path(const std::vector<TVector3>& pts)
{
  simb::MCParticle p(1, 13, "primary");
  for (const TVector3& x : pts) p.AddTrajectoryPoint(TLorentzVector(x, 0), TLorentzVector(0, 0, 1, 1));
  return p;
}

TEST(BoxEntryExit, Cases)
{
  // Box |x| <= 100, |y| <= 50, 0 <= z <= 200.
  const TVector3 never(-5e9, -5e9, -5e9);
  struct Case {
    const char* what;
    std::vector<TVector3> pts;
    TVector3 entry, exit;
  } cases[] = {
    {"starts inside, leaves through +z", {{0, 0, 10}, {0, 0, 150}, {0, 0, 300}}, {0, 0, 10}, {0, 0, 200}},
    {"a muon from above ending inside", {{0, 90, 100}, {0, 20, 100}}, {0, 50, 100}, {0, 20, 100}},
    {"never enters", {{0, 90, 100}, {0, 80, 100}}, never, never},
    {"no trajectory point", {}, never, never},
    {"leaves and comes back: the first crossings count",
     {{0, 0, 100}, {150, 0, 100}, {0, 0, 100}, {0, 0, 300}},
     {0, 0, 100},
     {100, 0, 100}},
  };
  for (const auto& c : cases) {
    TVector3 entry(1, 2, 3), exit(4, 5, 6);
    earms::BoxEntryExit(Path(c.pts), 100, 50, 200, entry, exit);
    EXPECT_NEAR((entry - c.entry).Mag(), 0, 1e-9) << c.what;
    EXPECT_NEAR((exit - c.exit).Mag(), 0, 1e-9) << c.what;
  }
}

}  // namespace
