// Energy bins, quadrants, conversions, library probabilities and slice-level energies of showers.
#include "RecoQWShower/func/ShowerEnergy.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "RecoQWShower/func/ShowerLibrary.h"
#include "TH1D.h"

namespace {

TEST(ShowerEnergyTest, EnergyBins)
{
  struct Case {
    double g;
    int b0, b1;
    double d0, d1;
  };
  const Case cases[] = {
    {1.0, 2, 2, 0, 0},     // a bin centre uses that bin alone
    {5.0, 10, 10, 0, 0},
    {6.0, 10, 10, 1.0, -1.0},
    {0.1, 0, 0, -0.025, 0.025},
    {0.3, 0, 1, 0.175, 0.2},
    {0.125, 0, 0, 0, 0},
    {4.75, 9, 10, 0.25, 0.25},
  };
  for (const auto& c : cases) {
    const qwshower::EnergyBins b = qwshower::FindEnergyBins(c.g);
    EXPECT_EQ(b.b0, c.b0) << c.g;
    EXPECT_EQ(b.b1, c.b1) << c.g;
    EXPECT_NEAR(b.d0, c.d0, 1e-12) << c.g;
    EXPECT_NEAR(b.d1, c.d1, 1e-12) << c.g;
  }
}

TEST(ShowerEnergyTest, QuadrantsAndConversions)
{
  struct Case {
    double x, y;
    int r;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{1, -1, 1}, Case{-1, 1, 2}, Case{-1, -1, 3}, Case{0, -1, 3}, Case{-1, 0, 3},
                        Case{0, 0, 3}, Case{0, 1, 0}, Case{1, 0, 0}})
    EXPECT_EQ(qwshower::Region(TVector3(c.x, c.y, 5)), c.r) << c.x << " " << c.y;
  // Beyond the readout end the conversion is that at the end, never negative.
  for (geo::View_t v : {geo::kX, geo::kY}) {
    EXPECT_GT(qwshower::CellADCToGeV(0, v), 0);
    EXPECT_EQ(qwshower::CellADCToGeV(-40, v), qwshower::CellADCToGeV(0, v));
    EXPECT_GT(qwshower::CellADCToGeV(1500, v), 0);
  }
  EXPECT_EQ(qwshower::CellADCToGeV(100, geo::kXorY), 4080.5);
  EXPECT_EQ(qwshower::CellEDataMC(0, 100, geo::kX), 1);
  EXPECT_EQ(qwshower::CellEDataMC(1, -1, geo::kY), 1);
  EXPECT_NEAR(qwshower::CellEDataMC(1, 100, geo::kX), 1.60823 + 0.0519042 - 0.00247044, 1e-9);
  EXPECT_EQ(qwshower::PositionFactor(0, 0, true), 1);
}

// A cell's energy is split once among the showers that took it: the parts (share / own energy)
// add up to 1, an uncalibrated taker gets nothing, and the data/simulation factor divides once.
TEST(ShowerEnergyTest, CellSharing)
{
  using qwshower::CellClaim;
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<CellClaim> claims;
    bool byADC;
    std::vector<double> share;
  };
  const double pe = 100;
  const Case cases[] = {
    {"one taker: its full energy", {{5, 0.01, 0, 1}}, false, {1.0}},
    {"equal calibrations: by weight", {{1, 0.01, 0, 1}, {3, 0.01, 0, 1}}, false, {0.25, 0.75}},
    {"parts by weight / (GeV per PE)", {{1, 0.01, 0, 1}, {1, 0.02, 0, 1}}, false, {2.0 / 3, 2.0 / 3}},
    {"uncalibrated taker gets nothing", {{1, 0.01, 0, 1}, {1, 0, 0, 1}}, false, {1.0, 0}},
    {"not-a-number calibration", {{1, nan, 0, 1}, {2, 0.01, 0, 1}}, false, {0, 1.0}},
    {"a prong that did not take it", {{0, 0.01, 0, 1}, {2, 0.01, 0, 1}}, false, {0, 1.0}},
    {"no calibrated taker", {{1, 0, 0, 1}, {1, nan, 0, 1}}, false, {0, 0}},
    {"data factor once", {{1, 0.01, 0, 1.6}, {1, 0.01, 0, 1}}, false, {0.5 / 1.6, 0.5}},
    {"ADC scale: by weight", {{1, 0.01, 2.0, 1}, {3, 0, 2.2, 2}}, true, {0.5, 1.65 / 2}},
  };
  std::vector<double> share = {7, 7, 7};
  for (const Case& c : cases) {
    qwshower::ShareCellEnergy(pe, c.claims, c.byADC, share);
    ASSERT_EQ(share.size(), c.share.size()) << c.name;
    double parts = 0;
    for (std::size_t k = 0; k < share.size(); ++k) {
      EXPECT_NEAR(share[k], c.share[k], 1e-12) << c.name << " taker " << k;
      const double own = c.byADC ? c.claims[k].adcGeV : pe * c.claims[k].gevPerPE;
      if (share[k] > 0) parts += share[k] * c.claims[k].dataMC / own;
    }
    const bool anyShare = std::any_of(share.begin(), share.end(), [](double e) { return e > 0; });
    if (anyShare) EXPECT_NEAR(parts, 1.0, 1e-12) << c.name;
  }
}

TEST(ShowerEnergyTest, NeutrinoEnergyAndPairing)
{
  EXPECT_EQ(qwshower::NueEnergy(2.0, 0), 2.0);
  EXPECT_EQ(qwshower::NueEnergy(2.0, -0.01), 2.0);  // the fit's denominator would cross zero here
  EXPECT_GT(qwshower::NueEnergy(2.0, 0.5), 2.5);
  EXPECT_TRUE(std::isfinite(qwshower::NueEnergy(1.0, 1e-6)));

  const std::vector<double> e2 = {1.5, 1.5};
  const std::vector<TVector3> back = {TVector3(0, 0, 1), TVector3(0, 0, -1)};
  for (std::size_t i = 0; i < 2; ++i) {
    const qwshower::Pairing p = qwshower::PairShower(e2, back, i);
    EXPECT_NEAR(p.mass, 3.0, 1e-12);
    EXPECT_EQ(p.partner, int(1 - i));
  }
  const qwshower::Pairing alone = qwshower::PairShower({2.0}, {TVector3(0, 0, 1)}, 0);
  EXPECT_EQ(alone.mass, 0);
  EXPECT_EQ(alone.partner, -1);
  // Of two partners the one giving the mass nearer 0.15 GeV wins.
  const std::vector<double> e3 = {1, 1, 0.01};
  const std::vector<TVector3> d3 = {TVector3(0, 0, 1), TVector3(0, 0, -1), TVector3(0, 1, 0)};
  EXPECT_EQ(qwshower::PairShower(e3, d3, 0).partner, 2);
}

TEST(ShowerEnergyTest, LibraryLookups)
{
  qwshower::ShowerLibrary lib;
  // Electron, region 0, bin 2: flat unit density at position 6, nothing at 7 (empty).
  auto flat = std::make_unique<TH1D>("f", "f", 200, 0, 0.1);
  for (int b = 1; b <= 200; ++b) flat->SetBinContent(b, 1);
  flat->SetEntries(200);
  lib.SetPlaneDedx(0, 0, 2, 6, std::move(flat));
  lib.SetPlaneDedx(0, 0, 2, 7, std::make_unique<TH1D>("e", "e", 200, 0, 0.1));
  const qwshower::EnergyBins at1GeV = qwshower::FindEnergyBins(1.0);
  struct Case {
    unsigned int q;
    double dirZ;
    int h, region;
    double p;
  };
  const Case cases[] = {
    {3, 0.5, 0, 0, 1.0},   // positions 6 and 7 weighted 1 and 0
    {3, -0.5, 0, 0, 1.0},  // |Dir.z|
    {7, 1.0, 0, 0, 0.0},   // an empty histogram
    {3, 0.5, 4, 0, 0.0},   // the hadron has no library
    {250, 1.0, 0, 0, 1.0}, // beyond the library
    {3, 0.0, 0, 0, 1.0},   // an axis along the planes reads no position of the library
    {1, 0.5, 1, 0, 0.0},   // photon: nothing loaded
  };
  for (const auto& c : cases)
    EXPECT_NEAR(qwshower::InterPlaneDedxProb(lib, c.q, c.dirZ, 0.05, c.h, c.region, at1GeV), c.p, 1e-12)
      << c.q << " " << c.dirZ << " " << c.h;
  const std::vector<double> dedx = {0.05, 0.05, 0.05, 0.05};
  // Plane 3 at |Dir.z| 0.5 has p = 1; planes 0..2 read empty positions → ln 1e-4 each.
  EXPECT_NEAR(qwshower::DedxLongLL(lib, dedx, 0.5, 0, 0, at1GeV, false, false), 3 * std::log(1e-4) / 4, 1e-9);
  // With the dead-plane rule, planes at dE/dx 0 do not count; all of them dead gives 0.
  EXPECT_EQ(qwshower::DedxLongLL(lib, {0, 0, 0}, 0.5, 0, 0, at1GeV, true, false), 0);
  // The reversed profile: q = 0 sees dE/dx 0; without the dead-plane rule it still counts.
  const std::vector<double> rising = {0.0, 0.0, 0.0, 0.05};
  EXPECT_NEAR(qwshower::DedxLongLL(lib, rising, 0.5, 0, 0, at1GeV, true, true), std::log(1e-4), 1e-9);
}

}  // namespace

namespace {

TEST(ShowerEnergyTest, TransverseLikelihood)
{
  qwshower::ShowerLibrary lib;
  const qwshower::EnergyBins at1GeV = qwshower::FindEnergyBins(1.0);
  double bands[20];
  for (double& b : bands) b = -1;  // no band reached
  EXPECT_EQ(qwshower::DedxTransLL(lib, bands, 0, 0, at1GeV), 0);
  bands[3] = 0.01;  // one band, no library loaded: probability 0 → ln 1e-4
  EXPECT_NEAR(qwshower::DedxTransLL(lib, bands, 0, 0, at1GeV), std::log(1e-4), 1e-12);
  // Out of the library's ranges the probability is 1.
  EXPECT_EQ(qwshower::InterCellTransDedxProb(lib, 20, 0.01, 0, 0, at1GeV), 1);
  EXPECT_EQ(qwshower::InterCellTransDedxProb(lib, 3, 0.01, 0, 4, at1GeV), 1);
  EXPECT_EQ(qwshower::InterCellTransDedxProb(lib, 3, 0.01, 4, 0, at1GeV), 0);
}

}  // namespace
