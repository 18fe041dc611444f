#include "ZEVMaker/func/TruthRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zev::StoredParticle;

TEST(TruthRules, PrimaryLeptonFirstThenOtherPrimaries) {
  // Track ids ascending: a proton, the muon, a pion, the muon's daughter electron, a second muon
  // at another energy.
  const std::vector<StoredParticle> cc = {
      {1, 0, 2212, 1.2}, {2, 0, 13, 2.0}, {3, 0, 211, 0.4}, {4, 2, 11, 0.05}, {5, 0, 13, 0.3}};
  const struct {
    const char* name;
    std::vector<StoredParticle> particles;
    int lepPdg;
    double lepEnergy;
    std::vector<size_t> order;
    size_t nLeptons;
  } cases[] = {
      {"muon at the generator's energy", cc, 13, 2.0, {1, 0, 2, 4}, 1},
      {"within the tolerance", cc, 13, 2.0 + 0.00005, {1, 0, 2, 4}, 1},
      {"0.0002 GeV off: none, all primaries ascending", cc, 13, 2.0002, {0, 1, 2, 4}, 0},
      {"NC without a stored outgoing neutrino", cc, 14, 1.5, {0, 1, 2, 4}, 0},
      {"two matching leptons, each once", {{1, 0, 13, 2.0}, {2, 0, 2212, 1}, {3, 0, 13, 2.0}}, 13, 2.0, {0, 2, 1}, 2},
      {"a lepton-like daughter does not count", {{1, 0, 2212, 1}, {2, 1, 13, 2.0}}, 13, 2.0, {0}, 0},
      {"NaN energy never matches", {{1, 0, 13, std::nan("")}}, 13, 2.0, {0}, 0},
  };
  for (const auto& c : cases) {
    const zev::PrimaryOrder got = zev::OrderPrimaries(c.particles, c.lepPdg, c.lepEnergy);
    EXPECT_EQ(got.order, c.order) << c.name;
    EXPECT_EQ(got.nLeptons, c.nLeptons) << c.name;
  }
}

TEST(TruthRules, MichelElectron) {
  const struct {
    int pdg, mother, motherPdg;
    const char* process;
    bool michel;
  } cases[] = {
      {11, 2, 13, "Decay", true},   {-11, 2, -13, "Decay", true}, {11, 2, 13, "muIoni", false},
      {11, 2, 211, "Decay", false}, {11, 2, 0, "Decay", false},   {11, 0, 13, "Decay", false},
      {13, 2, 13, "Decay", false},  {11, 2, 13, "decay", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zev::IsMichelElectron(c.pdg, c.mother, c.motherPdg, c.process), c.michel)
        << c.pdg << " " << c.motherPdg << " " << c.process;
}

TEST(TruthRules, CosmicCrossingOfTheDetectorBox) {
  const TVector3 never(-5e9, -5e9, -5e9);
  // Box |x| <= 100, |y| <= 100, 0 <= z <= 500.
  const struct {
    const char* name;
    std::vector<TVector3> points;
    bool entered;
    TVector3 enter, exit;
  } cases[] = {
      {"down through the top and out of the bottom", {{0, 200, 50}, {0, 0, 50}, {0, -200, 50}}, true, {0, 100, 50}, {0, -100, 50}},
      {"starting inside, ending inside", {{0, 0, 10}, {0, -50, 10}}, true, {0, 0, 10}, {0, -50, 10}},
      {"starting inside, leaving through the side", {{0, 0, 10}, {200, 0, 10}}, true, {0, 0, 10}, {100, 0, 10}},
      {"never entering", {{0, 300, 50}, {0, 200, 50}}, false, never, never},
      {"on the face counts as inside", {{100, 0, 10}}, true, {100, 0, 10}, {100, 0, 10}},
      // Re-entering after the exit changes nothing.
      {"re-entry ignored", {{0, 200, 50}, {0, 0, 50}, {0, -200, 50}, {0, 0, 60}}, true, {0, 100, 50}, {0, -100, 50}},
  };
  for (const auto& c : cases) {
    const zev::BoxCrossing got = zev::CrossDetectorBox(c.points, 100, 100, 500);
    EXPECT_EQ(got.entered, c.entered) << c.name;
    EXPECT_NEAR((got.enter - c.enter).Mag(), 0, 1e-9) << c.name;
    EXPECT_NEAR((got.exit - c.exit).Mag(), 0, 1e-9) << c.name;
    EXPECT_EQ(got.stop, c.points.back()) << c.name;
  }
}

TEST(TruthRules, VisibleEnergyFractionsOfTheGeneratorEntries) {
  const struct {
    const char* name;
    std::vector<double> visE, fraction;
  } cases[] = {
      {"shares of the sum", {1.0, 3.0}, {0.25, 0.75}},
      {"one entry", {0.7}, {1.0}},
      {"an entry without energy", {0.0, 2.0}, {0.0, 1.0}},
      {"no energy at all: unchanged", {0.0, 0.0}, {0.5, 0.5}},
      {"no entries", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<zev::SRGenerator> gens(c.visE.size());
    for (std::size_t i = 0; i < gens.size(); ++i) {
      gens[i].visEinslc = c.visE[i];
      gens[i].fVisEfraction = 0.5;
    }
    zev::CalculateVisEFraction(gens);
    for (std::size_t i = 0; i < gens.size(); ++i) EXPECT_DOUBLE_EQ(gens[i].fVisEfraction, c.fraction[i]) << c.name << " " << i;
  }
}

}  // namespace
