// Reads the flux job's summary file (jobs/zevmaker_flux.fcl): the favourite neutrino's beam
// fields come from the associated flux record, and the reweight list has one entry per knob of
// the interaction's table (none for a table without knobs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TTree.h"

namespace {

TEST(FluxFile, BeamFieldsAndReweightListsOfTheFavouriteNeutrino) {
  const char* path = std::getenv("SUMMARY_FILE");
  ASSERT_NE(path, nullptr);
  TFile file(path);
  ASSERT_FALSE(file.IsZombie()) << path;
  auto* tree = file.Get<TTree>("recTree");
  ASSERT_NE(tree, nullptr);
  zev::StandardRecord* rec = nullptr;
  ASSERT_EQ(tree->SetBranchAddress("rec", &rec), 0);
  // The planter's knob k weights: -2, -1, +1, +2 sigma.
  const float weights[2][4] = {{0.8f, 0.9f, 1.1f, 1.2f}, {0.6f, 0.8f, 1.2f, 1.4f}};
  // Muon-neutrino appearance from an electron neutrino at 2 GeV over 810 km.
  const float expectedOsc = float(0.05 * std::pow(std::sin(1.20586725), 2));
  int withNeutrino = 0, withWeights = 0;
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    const auto& mc = rec->mc;
    if (mc.nu.empty()) {
      EXPECT_TRUE(mc.rwgt.empty()) << "record " << i;
      continue;
    }
    ++withNeutrino;
    EXPECT_EQ(mc.nu[0].pdg, 14) << "record " << i;
    EXPECT_EQ(mc.nu[0].pdgorig, 12) << "record " << i;
    EXPECT_FLOAT_EQ(mc.nu[0].woscdumb, expectedOsc) << "record " << i;
    const unsigned knobs = rec->hdr.evt % 2 == 0 ? 2 : 0;
    ASSERT_EQ(mc.rwgt.size(), knobs) << "record " << i << " of event " << rec->hdr.evt;
    if (knobs) ++withWeights;
    for (unsigned k = 0; k < knobs; ++k) {
      EXPECT_FLOAT_EQ(mc.rwgt[k].minus2sigma, weights[k][0]);
      EXPECT_FLOAT_EQ(mc.rwgt[k].minus1sigma, weights[k][1]);
      EXPECT_FLOAT_EQ(mc.rwgt[k].plus1sigma, weights[k][2]);
      EXPECT_FLOAT_EQ(mc.rwgt[k].plus2sigma, weights[k][3]);
    }
  }
  EXPECT_GT(withNeutrino, 0);
  EXPECT_GT(withWeights, 0);
  EXPECT_LT(withWeights, withNeutrino);
}

}  // namespace
