// The skim's framework-free steps: the shower search's start and end rules at their bounds, the
// muon weights of the cells nearest the track, and the digit reduction with its first-match rule.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BremShowerFilter/func/BremShowerAlg.h"

namespace {

using bsf::FindShowerPlanes;

/// Energies of planes lo.. from a list, MIP energy 1 per plane.
bsf::ShowerPlanes Search(const std::vector<double>& e, int lo, double cut = 0.5, int planeMin = 0,
                         int planeMax = 1000) {
  return FindShowerPlanes(e, std::vector<double>(e.size(), 1.0), lo, lo + static_cast<int>(e.size()) - 1, planeMin,
                          planeMax, cut);
}

TEST(ShowerSearch, StartEndEnergyAndRange) {
  struct Case {
    const char* what;
    std::vector<double> e;
    int start, end;
    double eshower;
  };
  const std::vector<Case> cases = {
      // Five planes above twice the MIP energy from plane 12, back to one MIP from plane 17 on.
      {"shower", {1, 1, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1}, 12, 18, 10},
      {"exactly twice the MIP energy is not above it", {1, 1, 2, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1}, -1, -1, 0},
      {"four planes are not enough", {1, 1, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1}, -1, -1, 0},
      {"a clipped range under six planes never starts", {3, 3, 3, 3, 3}, -1, -1, 0},
      {"no return to the MIP band: start kept, no end, no energy", {1, 3, 3, 3, 3, 3, 3, 3}, -1, -1, 0},
  };
  for (const auto& c : cases) {
    const auto s = Search(c.e, 10);
    EXPECT_EQ(s.startPlane, c.start) << c.what;
    if (c.start > 0) EXPECT_EQ(s.endPlane, c.end) << c.what;
    EXPECT_DOUBLE_EQ(s.eshower, c.eshower) << c.what;
  }
  // A shower below the energy cut is none; one reaching the window's edge is not summed.
  EXPECT_EQ(Search({1, 1, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1}, 10, 10.5).startPlane, -1);
  EXPECT_FALSE(Search({1, 1, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1}, 10, 0.5, 12).summed);
  EXPECT_DOUBLE_EQ(bsf::MipPlane(3, -0.5), 2 * 0.00157 * 3 / 0.5);
}

TEST(MuonWeights, ClosestTwoCellsShareTheMipEnergy) {
  struct Case {
    const char* what;
    std::vector<double> dist, energy, weights;
  };
  const std::vector<Case> cases = {
      {"closest below the MIP energy: whole hit, second takes the rest", {1, 2, 5}, {0.5, 2, 9}, {1, 0.25, 0}},
      {"closest at twice the MIP energy keeps half", {2, 1}, {9, 2}, {0, 0.5}},
      {"the two together below the MIP energy: both whole", {1, 2}, {0.2, 0.3}, {1, 1}},
      {"on a tie the earlier hit stays closest", {1, 1}, {4, 4}, {0.25, 0}},
      {"the second closest also when it comes after the closest", {3, 1, 2}, {9, 0.5, 2}, {0, 1, 0.25}},
      {"a single hit", {3}, {0.5}, {1}},
      {"none", {}, {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(bsf::MuonWeights(c.dist, c.energy, 1.0), c.weights) << c.what;
  // Negative or missing energies still give weights in [0, 1], with nothing to report.
  std::vector<std::string> notes;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(bsf::MuonWeights({1, 2}, {-1, 3}, 1.0, &notes), (std::vector<double>{1, 2.0 / 3}));
  EXPECT_EQ(bsf::MuonWeights({1, 2}, {0.5, -0.25}, 0.1, &notes), (std::vector<double>{0.2, 0}));
  EXPECT_EQ(bsf::MuonWeights({1, 2}, {nan, 0.5}, 1.0, &notes), (std::vector<double>{1, 0}));
  EXPECT_TRUE(notes.empty());
}

TEST(ReduceDigits, RemovesScalesAndKeepsUnmatched) {
  std::vector<rawdata::RawDigit> digits;
  std::vector<bsf::HitKey> keys;
  for (unsigned i = 0; i < 4; ++i) {
    digits.emplace_back(i, i, std::vector<int16_t>{static_cast<int16_t>(101 + i), 7}, static_cast<int32_t>(10 * i));
    keys.push_back({20 + i, 30, static_cast<int32_t>(10 * i)});
  }
  bsf::MuonList muons;
  muons.Add({20, 30, 0}, 1.0);   // removed
  muons.Add({21, 30, 10}, 0.5);  // half of 102
  muons.Add({21, 30, 10}, 1.0);  // a later entry of the same hit is not used
  muons.Add({22, 30, 99}, 1.0);  // another time stamp: digit 2 unmatched
  muons.Add({23, 30, 30}, 0.0);  // weight 0 keeps the whole sample
  for (const bool linear : {false, true}) {
    const auto out = bsf::ReduceDigits(digits, keys, muons, linear);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].ADC(0), 51);
    EXPECT_EQ(out[0].ADC(1), 7);
    EXPECT_EQ(out[1].ADC(0), 103);
    EXPECT_EQ(out[2].ADC(0), 104);
  }
}

}  // namespace
