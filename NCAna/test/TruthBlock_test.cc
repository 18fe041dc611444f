// The truth block: the oscillation weight's rows, the quasi-elastic test, and the primary
// neutral pions with the choice of the most energetic and its decay.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NCAna/TruthBlock.h"
#include "TLorentzVector.h"
#include "cetlib_except/exception.h"

namespace {
// The oscillation phase is 2.4117345 / E, so a phase of pi/2 falls at about 1.535 GeV.
const double kMaxMixing = 2.4117345 / (M_PI / 2);  // sin^2 = 1

TEST(TruthBlock, OscillationWeight)
{
  struct Case {
    std::string name;
    int ccnc, pdg, flux;
    double energy, weight;
  };
  const double E2 = 2.4117345 / (M_PI / 6);  // sin^2 = 1/4
  // Neutral current weighs 1 whatever the flavours. For charged current, appearance between
  // electron and muon flavours is 0.05 sin^2, electron survival 1 - 0.1 sin^2 and muon survival 1
  // - sin^2. At E2 these give 0.0125, 0.975 and 0.75.
  const std::vector<Case> cases = {
      {"NC nu_mu from nu_mu", 1, 14, 14, kMaxMixing, 1},
      {"NC of another flavour", 1, 12, -14, 3, 1},
      {"CC nu_mu from nu_mu at maximal mixing", 0, 14, 14, kMaxMixing, 0},
      {"CC nu_e from nu_mu at maximal mixing", 0, 12, 14, kMaxMixing, 0.05},
      {"CC anti-nu_e from anti-nu_mu", 0, -12, -14, E2, 0.05 * 0.25},
      {"CC nu_e from nu_e", 0, 12, 12, E2, 1 - 0.1 * 0.25},
      {"CC nu_mu from nu_e", 0, 14, 12, E2, 0.05 * 0.25},
      {"CC nu_mu from nu_mu off maximum", 0, 14, 14, E2, 0.75},
      {"CC nu_tau", 0, 16, 14, kMaxMixing, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(ncs::OscWeight(c.ccnc, c.pdg, c.flux, c.energy), c.weight, 1e-9) << c.name;

  // The same charged-current nu_e from nu_mu case as in the table, now with the flavour, current
  // and energy read from the records. The flux type supplies the original flavour.
  simb::MCParticle nu(-1, 12, "primary");
  nu.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, kMaxMixing, kMaxMixing));
  const simb::MCNeutrino cc(nu, simb::MCParticle(), 0, 0, 1001, 0, 2112, 0, 1, 0.5, 0.5, 1);
  simb::MCFlux flux;
  flux.fntype = 14;
  EXPECT_NEAR(ncs::SimpleOscProb(flux, cc), 0.05, 1e-9);
}

TEST(TruthBlock, QuasiElastic)
{
  for (int t : {0, 1001}) EXPECT_TRUE(ncs::IsQE(t)) << t;
  // The neighbours of 1001 are refused, so the test is for exact codes and not for a range.
  for (int t : {1, 1000, 1002, 1091, -1}) EXPECT_FALSE(ncs::IsQE(t)) << t;
}

// A navigator of particles (id, pdg, mother, energy, daughters); mother 0 marks a primary.
struct P {
  int id, pdg, mother;
  double e;
  std::vector<int> daughters;
  // Being last with a default lets most tables leave it out; only the box test sets it.
  double z = 100;
};
sim::ParticleNavigator Navigator(const std::vector<P>& ps)
{
  std::vector<sim::Particle> parts;
  for (const P& p : ps) {
    // The process name is what separates a primary from a decay product here, so a pion given a
    // nonzero mother would not count as primary.
    sim::Particle q(p.id, p.pdg, p.mother == 0 ? "primary" : "Decay", p.mother, 0.135);
    q.AddTrajectoryPoint(TLorentzVector(0, 0, p.z, 0), TLorentzVector(0.1, 0.2, 0.3, p.e));
    for (int d : p.daughters) q.AddDaughter(d);
    parts.push_back(q);
  }
  return sim::ParticleNavigator(parts);
}

TEST(TruthBlock, NeutralPionCases)
{
  struct Case {
    std::string name;
    std::vector<P> particles;
    int hasPi0, nDaus, pmPDG, hasP2GG, nPions;
    double epi0;
  };
  std::vector<P> many;
  // The one 5 GeV pion is the 24th of 25, so a choice made over a shortened list would miss it.
  for (int i = 1; i <= 25; ++i) many.push_back({i, 111, 0, i == 24 ? 5.0 : 1.0, {}});
  // hasP2GG and epi0 are set only when the chosen pion has exactly two daughters, both photons;
  // otherwise epi0 stays -1. With equal energies the first pion wins even though it has no
  // daughters, hence 0 daughters and no photon pair, where choosing the second would give 2 and 1.
  const std::vector<Case> cases = {
      {"no pion", {{1, 13, 0, 1, {}}}, 0, 0, -1, 0, 0, -1},
      {"two photons", {{1, 111, 0, 1, {2, 3}}, {2, 22, 1, 0.5, {}}, {3, 22, 1, 0.5, {}}}, 1, 2, -1, 1, 1, 1},
      {"Dalitz decay", {{1, 111, 0, 1, {2, 3, 4}}, {2, 22, 1, 0.5, {}}, {3, 11, 1, 0.2, {}}, {4, -11, 1, 0.2, {}}},
       1, 3, -1, 0, 1, -1},
      {"six daughters: five stored",
       {{1, 111, 0, 1, {2, 3, 4, 5, 6, 7}}, {2, 22, 1, 1, {}}, {3, 22, 1, 1, {}}, {4, 22, 1, 1, {}}, {5, 22, 1, 1, {}},
        {6, 22, 1, 1, {}}, {7, 22, 1, 1, {}}},
       1, 5, -1, 0, 1, -1},
      {"equal energies: the first", {{1, 111, 0, 2, {}}, {2, 111, 0, 2, {3, 4}}, {3, 22, 2, 1, {}}, {4, 22, 2, 1, {}}},
       1, 0, -1, 0, 2, -1},
      {"25 pions: the most energetic of all", many, 1, 0, -1, 0, 25, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ncs::Pi0Block b = ncs::NeutralPions(Navigator(c.particles));
    EXPECT_EQ(b.hasPi0, c.hasPi0);
    EXPECT_EQ(b.nDaus, c.nDaus);
    EXPECT_EQ(b.pmPDG, c.pmPDG);
    EXPECT_EQ(b.hasP2GG, c.hasP2GG);
    EXPECT_EQ(int(b.pions.size()), c.nPions);
    EXPECT_FLOAT_EQ(b.epi0, float(c.epi0));
    // Without a two-photon decay the photon slot keeps its -1 filler, even when photons are among
    // the daughters.
    if (!c.hasP2GG) EXPECT_EQ(b.gam1.e, -1);
  }
  EXPECT_EQ(ncs::NeutralPions(Navigator(many)).chosen->TrackId(), 24);
  // Index 3 is the six-daughter case, so a case inserted before it shifts this check onto another
  // decay.
  const auto six = ncs::NeutralPions(Navigator(cases[3].particles));
  for (int d = 0; d < 5; ++d) EXPECT_EQ(six.dausPDG[d], 22);
  // A daughter the navigator does not hold ends the job with the navigator's error.
  EXPECT_THROW(ncs::NeutralPions(Navigator({{1, 111, 0, 1, {2, 9}}, {2, 22, 1, 0.5, {}}})), cet::exception);
}

TEST(TruthBlock, IdenticalInteractions)
{
  // Only the flavour, current, mode, lepton and neutrino momentum vary; the remaining fields are
  // equal in all records, so a mismatch can come only from these five.
  auto truth = [](int pdg, int ccnc, int mode, int lepton, double pz) {
    simb::MCParticle nu(-1, pdg, "primary"), lep(-1, lepton, "primary");
    nu.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, pz, pz));
    lep.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1, 1));
    simb::MCTruth t;
    t.fMCNeutrino = simb::MCNeutrino(nu, lep, ccnc, mode, 1001, 0, 2112, 0, 1, 0.5, 0.5, 1);
    t.fNeutrinoSet = true;
    return t;
  };
  // Entry 3 repeats entry 0. Entry 1 differs by 1e-7 in momentum, which is lost in single
  // precision, so the match must compare doubles exactly. Entry 2 differs in current and lepton,
  // entry 4 in flavour and lepton.
  const std::vector<simb::MCTruth> list = {truth(14, 0, 1, 13, 2), truth(14, 0, 1, 13, 2.0000001), truth(14, 1, 1, 14, 2),
                                           truth(14, 0, 1, 13, 2), truth(12, 0, 1, 11, 2)};
  const auto same = ncs::IdenticalInteractions(list, list[0].GetNeutrino());
  EXPECT_EQ(same, (std::vector<std::size_t>{0, 3}));  // two identical interactions: the later one's record wins
  EXPECT_EQ(ncs::IdenticalInteractions(list, list[4].GetNeutrino()), (std::vector<std::size_t>{4}));
}

TEST(TruthBlock, PionsInTheBox)
{
  // The position goes to the pion alone, while its daughters stay at the default z of 100. The
  // pion at 1300.5 is therefore dropped for its own position.
  auto pion = [](int id, double z, int d2pdg) {
    return std::vector<P>{{id, 111, 0, 1, {id + 1, id + 2}, z}, {id + 1, 22, id, 0.5, {}}, {id + 2, d2pdg, id, 0.5, {}}};
  };
  std::vector<P> ps;
  // Each call uses three consecutive track ids, so the first ids step by 3 to stay unique in the
  // navigator.
  for (const auto& part : {pion(1, 0, 22), pion(4, 1300, 22), pion(7, 1300.5, 22), pion(10, 500, 11)})
    ps.insert(ps.end(), part.begin(), part.end());
  const sim::ParticleNavigator nav = Navigator(ps);
  const auto kept = ncs::PionsInBox(nav);
  // This must stop the test on a wrong count, since the lines below index both entries.
  ASSERT_EQ(kept.size(), 2u);  // the boundary is inside; 1300.5 cm and a non-photon daughter are not
  EXPECT_EQ(kept[0].pion->TrackId(), 1);
  EXPECT_EQ(kept[1].pion->TrackId(), 4);
  // Pion 4 has daughters 5 and 6, so the second photon is 6.
  EXPECT_EQ(kept[1].gam2->TrackId(), 6);
}
}  // namespace
