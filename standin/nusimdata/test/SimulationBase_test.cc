// Generator truth records: particle kinematics and family, trajectory thinning, neutrino filling.
#include <gtest/gtest.h>

#include <cmath>

#include "cetlib_except/exception.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

simb::MCParticle Muon(int id, int mother = -1, std::string process = "primary", int status = 1)
{
  simb::MCParticle p(id, 13, process, mother, simb::MCParticle::s_uninitialized, status);
  p.AddTrajectoryPoint(TLorentzVector(1, 2, 3, 4), TLorentzVector(0.3, 0.4, 1.2, 1.5));
  p.AddTrajectoryPoint(TLorentzVector(1, 2, 13, 5), TLorentzVector(0, 0, 0.5, 0.8));
  return p;
}

}  // namespace

TEST(MCParticle, PdgMassKinematicsAndEnds)
{
  const simb::MCParticle p = Muon(3);
  EXPECT_NEAR(p.Mass(), 0.1056583755, 1e-6);
  EXPECT_EQ(p.StatusCode(), 1);
  EXPECT_EQ(p.Mother(), -1);
  EXPECT_DOUBLE_EQ(p.Pt(), 0.5);
  EXPECT_NEAR(p.P(), std::sqrt(1.5 * 1.5 - p.Mass() * p.Mass()), 1e-12);
  EXPECT_DOUBLE_EQ(p.EndZ(), 13);
  EXPECT_DOUBLE_EQ(p.EndE(), 0.8);
  EXPECT_DOUBLE_EQ(p.Trajectory().TotalLength(), 10);
  EXPECT_THROW(p.Position(2), cet::exception);
  EXPECT_THROW(simb::MCParticle().EndPosition(), cet::exception);
  EXPECT_EQ(simb::MCParticle(1, 22, "primary", -1, 0.5).Mass(), 0.5);
}

TEST(MCParticle, DaughtersAscendingAndOffsetCopy)
{
  simb::MCParticle p = Muon(3, 1, "muIoni");
  for (int d : {9, 4, 7}) p.AddDaughter(d);
  EXPECT_EQ(p.NumberDaughters(), 3);
  EXPECT_EQ(p.Daughter(0), 4);
  EXPECT_EQ(p.Daughter(2), 9);
  EXPECT_EQ(p.FirstDaughter(), 4);
  EXPECT_EQ(p.LastDaughter(), 9);
  EXPECT_THROW(p.Daughter(3), cet::exception);
  const simb::MCParticle shifted(p, 100);
  EXPECT_EQ(shifted.TrackId(), 103);
  EXPECT_EQ(shifted.Mother(), 101);
  EXPECT_EQ(shifted.Daughter(0), 104);
  EXPECT_EQ(shifted.NumberTrajectoryPoints(), 2u);
  // A primary's mother names no track and stays.
  EXPECT_EQ(simb::MCParticle(Muon(1, 0), 100).Mother(), 0);
}

TEST(MCTrajectory, SparsifyKeepsEndsAndBends)
{
  simb::MCTrajectory t;
  const TLorentzVector m(0, 0, 1, 1);
  for (double z : {0., 1., 2., 3.}) t.Add(TLorentzVector(0, 0, z, z), m);
  t.Add(TLorentzVector(5, 0, 3, 4), m);  // a bend
  t.Add(TLorentzVector(10, 0, 3, 5), m);
  simb::MCTrajectory a = t;
  a.Sparsify(0.1);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_DOUBLE_EQ(a.Z(1), 3);
  EXPECT_DOUBLE_EQ(a.X(1), 0);
  EXPECT_DOUBLE_EQ(a.X(2), 10);
  simb::MCTrajectory b = t;
  b.Sparsify(0.1, true);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_DOUBLE_EQ(b.X(2), 5);
  EXPECT_DOUBLE_EQ(a.TotalLength(), t.TotalLength());
}

TEST(MCTrajectory, SparsifyOfATrackStuckOnOneSpotStaysCheap)
{
  // A track crawling on the spot for 10^5 steps: every point lies within the margin of any
  // segment, so only the bound on the points one segment may skip limits the work and the
  // points kept (one in 257 and the ends).
  simb::MCTrajectory t;
  const TLorentzVector m(0, 0, 1, 1);
  const int n = 100000;
  for (int i = 0; i < n; ++i) t.Add(TLorentzVector(1e-9 * i, 0, 5000, 0), m);
  t.Add(TLorentzVector(3, 0, 5000, 1), m);
  t.Sparsify(0.1);
  EXPECT_EQ(t.size(), std::size_t((n - 1) / 257 + 2));
  EXPECT_DOUBLE_EQ(t.X(t.size() - 1), 3);
  EXPECT_DOUBLE_EQ(t.X(0), 0);
}

TEST(MCTruth, SetNeutrinoFindsNeutrinoAndLepton)
{
  simb::MCTruth truth;
  truth.SetOrigin(simb::kBeamNeutrino);
  simb::MCParticle nu(-1, 14, "primary", -1, 0., 0);
  nu.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 2, 2));
  truth.Add(nu);
  simb::MCParticle proton(1, 2212, "primary", -1, simb::MCParticle::s_uninitialized, 1);
  proton.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0.1, 0.2, 1));
  truth.Add(proton);
  truth.Add(Muon(2));
  EXPECT_FALSE(truth.NeutrinoSet());
  truth.SetNeutrino(simb::kCC, simb::kQE, simb::kCCQE, 1000060120, 2112, 0, 0.9, 0.5, 0.3, 0.4);
  ASSERT_TRUE(truth.NeutrinoSet());
  const simb::MCNeutrino& n = truth.GetNeutrino();
  EXPECT_EQ(n.Nu().PdgCode(), 14);
  EXPECT_EQ(n.Lepton().PdgCode(), 13);
  EXPECT_EQ(n.InteractionType(), 1001);
  EXPECT_DOUBLE_EQ(n.QSqr(), 0.4);
  EXPECT_DOUBLE_EQ(n.Pt(), 0.5);
  EXPECT_NEAR(n.Theta(), std::atan2(0.5, 1.2), 1e-12);
  EXPECT_EQ(truth.Origin(), simb::kBeamNeutrino);
  EXPECT_THROW(truth.GetParticle(3), cet::exception);
  EXPECT_THROW(truth.SetNeutrino(simb::kNC, 0, simb::kNCQE, 0, 0, 0, 0, 0, 0, 0), cet::exception);
}

TEST(TruthRecords, EnumValuesAndDefaults)
{
  EXPECT_EQ(simb::kNCCOH, 1096);
  EXPECT_EQ(simb::kCCCOH, 1097);
  EXPECT_EQ(simb::kCCDIS, 1091);
  EXPECT_EQ(simb::kInverseMuDecay, 1099);
  EXPECT_EQ(simb::kSingleParticle, 4);
  EXPECT_LT(simb::GTruth().fgQ2, 0);
  simb::MCFlux f;
  f.fntype = 14;
  f.Reset();
  EXPECT_EQ(f.fntype, -9999);
  EXPECT_EQ(f.fFluxType, simb::kGenerator);
}
