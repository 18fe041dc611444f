#include "LEM/PIDVariables.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "LEM/PIDDetails.h"

namespace {

using lem::MatchSummary;

MatchSummary M(bool sig, float p, float w = 1, bool enrich = false, float y = 0.2f, float qfrac = 0.5f) {
  MatchSummary m;
  m.isSig = sig;
  m.potential = p;
  m.weight = w;
  m.enrich = enrich;
  m.y = y;
  m.qFrac = qfrac;
  m.ccnc = sig ? 0 : 1;
  m.pdg = 12;
  m.origPdg = 14;
  m.mode = 0;
  return m;
}

bool AllDefault(const lem::PIDExtraVars& v) {
  const lem::PIDExtraVars d;
  return std::memcmp(&v, &d, sizeof v) == 0;
}

TEST(PIDDetails, DefaultsValueConstructorAndCopies) {
  const lem::PIDDetails d;
  EXPECT_EQ(d.Pdg(), 0);
  EXPECT_EQ(d.Value(), 0);
  EXPECT_TRUE(d.matchList.matches.empty());
  EXPECT_EQ(d.matchList.headIdx, -1);
  EXPECT_TRUE(AllDefault(d.vars));
  lem::PIDDetails v(0.75);
  EXPECT_EQ(v.Pdg(), 12);
  EXPECT_EQ(v.Value(), 0.75);
  v.matchList.matches.push_back(M(true, 0.1f));
  v.vars.fDISNumuFracExp = 3;
  const lem::PIDDetails c = v;
  EXPECT_EQ(c.matchList.matches.size(), 1u);
  EXPECT_EQ(c.vars.fDISNumuFracExp, 3);
  EXPECT_EQ(std::memcmp(&c.vars, &v.vars, sizeof c.vars), 0);
}

TEST(PIDVariables, ThreeMatchesByHand) {
  lem::PIDCalculator calc(true, 10, 1);
  lem::PIDExtraVars v;
  ASSERT_TRUE(calc.Compute({M(true, 0.1f), M(false, 0.2f), M(true, 0.3f)}, v));
  struct Case {
    const char* name;
    double got, want;
  } cases[] = {
      {"fPIDFit", v.fPIDFit, 2. / 3},  // flat line through 1, 0, 1
      {"fPIDFitUnweight", v.fPIDFitUnweight, 2. / 3},
      {"fMeanY", v.fMeanY, 0.2},
      {"fMeanQFrac", v.fMeanQFrac, 0.5},
      {"fEnergyDiff", v.fEnergyDiff, 0.},  // both sides average 0.2
      {"fBestSigPotential", v.fBestSigPotential, 0.1},
      {"fBestBkgPotential", v.fBestBkgPotential, 0.2},
      {"fChiBkg", v.fChiBkg, 0.285714},
      {"fChiSig", v.fChiSig, 0.238095},
      {"fAvgInvE", v.fAvgInvE, (1 / 0.10001 - 1 / 0.20001 + 1 / 0.30001) / (1 / 0.10001 + 1 / 0.20001 + 1 / 0.30001)},
      {"fAvgSigE", v.fAvgSigE, (1 / 1.1 - 1 / 1.2 + 1 / 1.3) / (1 / 1.1 + 1 / 1.2 + 1 / 1.3)},
      {"fQESigFracExp (all signal is mode 0)", v.fQESigFracExp, v.fPIDExp},
      {"fMeanL0PiOnlyExp", std::isnan(v.fMeanL0PiOnlyExp), 1.},  // no enriched match: not a number
      {"fMeanL0Fit", v.fMeanL0Fit, -1.},
      {"fBestEnrichPotential", v.fBestEnrichPotential, 2.},
      {"fFannId (no classifier)", v.fFannId, -1.},
      {"fDecTreePID (no classifier)", v.fDecTreePID, -1.},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-5) << c.name;
  // Positional weights fall along the list, so the better signal match counts most.
  EXPECT_GT(v.fPIDExp, 2. / 3);
}

TEST(PIDVariables, EdgeCases) {
  lem::PIDCalculator calc(true, 10, 1);
  lem::PIDExtraVars v;
  // Only enriched matches: the -1 record.
  EXPECT_FALSE(calc.Compute({M(false, 0.1f, 1, true)}, v));
  EXPECT_TRUE(AllDefault(v));
  // Padding of merged lists (weight and potential -1) is no match.
  EXPECT_FALSE(calc.Compute({MatchSummary(), MatchSummary()}, v));
  ASSERT_TRUE(calc.Compute({MatchSummary(), M(true, 0.1f)}, v));
  EXPECT_EQ(v.fPIDExp, 1);
  // A single main match: every fit -1, the chi values 0.
  EXPECT_EQ(v.fPIDFit, -1);
  EXPECT_EQ(v.fMeanYSigY90Fit, -1);
  EXPECT_EQ(v.fChiSig, 0);
  EXPECT_EQ(v.fChiBkgExp, 0);
  // No weight under the scheme: not a number.
  EXPECT_TRUE(std::isnan(calc.AvgAndFit({M(false, 0.1f), M(false, 0.2f)}, lem::kSigOnly, lem::kY).first));
  // y exactly 0.5: kept by kSig50Only, not counted by kSigFrac50.
  const std::vector<MatchSummary> half = {M(true, 0.1f, 1, false, 0.5f, 0.25f)};
  EXPECT_EQ(calc.AvgAndFit(half, lem::kSig50Only, lem::kQFrac).first, 0.25);
  EXPECT_EQ(calc.AvgAndFit(half, lem::kSimple, lem::kSigFrac50).first, 0);
  EXPECT_EQ(calc.AvgAndFit(half, lem::kSimple, lem::kSigFrac90).first, 1);
  // Positional factor of the first match is 1; by potential, the last match gets exp(-1/L).
  EXPECT_EQ(calc.Positional(half, 0), 1);
  const lem::PIDCalculator byPotential(false, 2, 1);
  const std::vector<MatchSummary> two = {M(true, 0.2f), M(false, 0.4f)};
  EXPECT_NEAR(byPotential.Positional(two, 1), std::exp(-0.5), 1e-12);
  EXPECT_NEAR(byPotential.Positional({M(true, 0), M(true, 0)}, 1), 1, 1e-12);  // all potentials 0: no 0/0
}

TEST(PIDVariables, EnrichedListCompetesWithMainSignal) {
  lem::PIDCalculator calc(true, 10, 1);
  lem::PIDExtraVars v;
  // One enriched place; the main list's signal match at 0.1 beats the enriched match at 0.15.
  ASSERT_TRUE(calc.Compute({M(true, 0.1f), M(false, 0.2f), M(false, 0.15f, 1, true)}, v));
  EXPECT_EQ(v.fEnrichFrac, 0);
  EXPECT_EQ(v.fBestEnrichPotential, 2);
  ASSERT_TRUE(calc.Compute({M(true, 0.3f), M(false, 0.2f, 1, true), M(false, 0.25f, 1, true)}, v));
  EXPECT_EQ(v.fEnrichFrac, 1);
  EXPECT_NEAR(v.fBestEnrichPotential, 0.2, 1e-6);
}

TEST(PIDVariables, Reweighting) {
  lem::PIDCalculator calc(true, 10, 1);
  lem::LibrarySummary s;
  s.nTrueNC = 1;
  s.nSwapNC = 3;
  s.totBkg = 11;
  s.totSig = 4;
  s.totEnrich = 0;  // no enriched events: factor 1, said so
  const std::string warn = calc.SetScales(s);
  EXPECT_EQ(calc.fNCScale, 0.25);
  EXPECT_EQ(calc.fSigScale, 2);
  EXPECT_EQ(calc.fEnrichScale, 1);
  EXPECT_NE(warn.find("fEnrichScale"), std::string::npos);
  EXPECT_EQ(calc.ReweightedLine(s), "Reweighted to sig, bkg, enrich = 8, 7.25, 0");
  lem::PIDExtraVars v;
  // Signal weight 2, neutral-current background weight 0.25: fraction 2 / 2.25.
  ASSERT_TRUE(calc.Compute({M(true, 0.1f), M(false, 0.2f)}, v));
  EXPECT_NEAR(v.fMeanY, 0.2, 1e-6);
  const double a = 2 * std::exp(-0.1), b = 0.25 * std::exp(-0.2);
  EXPECT_NEAR(v.fAvgExpE, (a - b) / (a + b), 1e-6);
}

}  // namespace

TEST(PIDFigures, CutAreaAndEnergy) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // value, signal, weight, CC, reco and true energy
  const std::vector<lem::PIDRecord> recs = {
      {0.9, true, 1, true, 1.1, 1}, {0.8, false, 1, false, 5, 1}, {0.7, true, 1, true, 0.8, 1},
      {0.2, false, 2, true, nan, 2}, {nan, true, 0.1, true, 1, 0}};
  const lem::PIDFigures f = lem::ComputeFigures(recs);
  EXPECT_EQ(f.nSig, 3);
  EXPECT_EQ(f.nBkg, 2);
  // s/sqrt(s+b) is largest keeping 0.9, 0.8 and 0.7: s = 2, b = 1.
  EXPECT_DOUBLE_EQ(f.cut, 0.7);
  EXPECT_DOUBLE_EQ(f.sigEff, 2 / 2.1);
  EXPECT_DOUBLE_EQ(f.bkgRej, 1 - 1 / 3.);
  EXPECT_DOUBLE_EQ(f.fom, 2 / std::sqrt(3.));
  // Signal above background, by weight: 0.9 over both (1 + 2), 0.7 over 0.2 (2), NaN over none.
  EXPECT_DOUBLE_EQ(f.auc, 5 / 6.3);
  // Charged current with finite reco energy and positive true energy: +0.1 and -0.2.
  EXPECT_EQ(f.nEnergy, 2);
  EXPECT_NEAR(f.eResMean, -0.05, 1e-12);
  EXPECT_NEAR(f.eResRMS, 0.15, 1e-12);

  struct Case {
    const char* what;
    std::vector<lem::PIDRecord> recs;
    double auc;
  } cases[] = {
      {"a tie counts one half", {{0.5, true, 1, false, -1, 0}, {0.5, false, 1, false, -1, 0}}, 0.5},
      {"reversed order", {{0.1, true, 1, false, -1, 0}, {0.5, false, 1, false, -1, 0}}, 0},
      {"no background", {{0.1, true, 1, false, -1, 0}}, nan},
      {"no records", {}, nan},
  };
  for (const Case& c : cases) {
    const lem::PIDFigures g = lem::ComputeFigures(c.recs);
    if (std::isnan(c.auc)) {
      EXPECT_TRUE(std::isnan(g.auc) && std::isnan(g.sigEff) && std::isnan(g.eResMean)) << c.what;
    } else {
      EXPECT_DOUBLE_EQ(g.auc, c.auc) << c.what;
    }
  }
  EXPECT_NE(lem::FiguresText(f).find("ROC area 0.79"), std::string::npos) << lem::FiguresText(f);
}

// The per-event figure's weighted efficiency; the cut itself is target::EfficiencyAtRejection's
// (Utilities/test/TargetCheck_test.cc).
TEST(PIDFigures, WeightedEfficiencyAtTheCut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<lem::EventValue> sig;
    double cut, effW;
  } cases[] = {
      {"weighted apart from the count, strictly above the cut", {{0.95, 3}, {0.8, 1}, {0.5, 1}, {-10, 1}}, 0.8, 0.5},
      {"not a number never passes", {{nan, 1}, {0.2, 1}}, -INFINITY, 0.5},
      {"signal without weight", {{0.95, 0}}, 0.8, nan},
      {"no cut (no figure)", {{0.95, 1}}, nan, nan},
  };
  for (const Case& c : cases) {
    const double w = lem::WeightedEfficiency(c.sig, c.cut);
    if (std::isnan(c.effW)) {
      EXPECT_TRUE(std::isnan(w)) << c.what;
    } else {
      EXPECT_DOUBLE_EQ(w, c.effW) << c.what;
    }
  }
  // The values keep the order and the not-a-number of the events.
  const std::vector<double> v = lem::Values({{0.5, 2}, {nan, 1}});
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_TRUE(std::isnan(v[1]));
}
