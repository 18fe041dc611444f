// The electron identification's condensation of a slice's shower records: leader choice, the
// second shower, the no-shower and no-energy values, masses, sums and the oscillation weight.
#include "RecoQWShower/func/ElectronSelection.h"

#include <cmath>

#include <gtest/gtest.h>

#include "TH1.h"

namespace {

using qwshower::QWShower;

// A shower along `dir` with energy `e`; every log-likelihood -5 except the hypothesis `best`
// (longitudinal -1, transverse -2).
QWShower Shower(double e, TVector3 dir, int best = 0)
{
  rb::Prong prong;
  prong.SetStart(TVector3(1, 2, 3));
  prong.SetDir(dir);
  QWShower s(prong, 0, 100);
  s.SetStop(TVector3(1, 2, 3) + 100 * dir.Unit());
  s.SetEnergy(e);
  for (int h = 0; h < qwshower::kNHypotheses; ++h) {
    s.SetDedxLongLL(h == best ? -1 : -5, h);
    s.SetDedxTransLL(h == best ? -2 : -5, h);
  }
  s.SetVtxGeV(0.25);
  s.SetNCellToEdge(7);
  s.SetANN(0, 0.5);
  return s;
}

qwshower::SliceSelection Select(const std::vector<QWShower>& list, qwshower::NueSelEntry& entry,
                                qwshower::SliceInputs in = {})
{
  std::vector<const QWShower*> p;
  for (const auto& s : list) p.push_back(&s);
  entry.Reset();
  return qwshower::SelectSlice(p, in, entry);
}

TEST(ElectronSelectionTest, NoShowerRecord)
{
  qwshower::NueSelEntry entry;
  qwshower::SliceInputs in;
  in.sliceGeV = 2;
  in.nCell = 40;
  const qwshower::EID r = Select({}, entry, in).record;
  EXPECT_EQ(r.ANN(), -5);
  EXPECT_EQ(r.ANNENoCos(), -5);
  EXPECT_DOUBLE_EQ(r.NuEnergy(), 3.8);
  EXPECT_EQ(r.EvtNCell(), 40);
  EXPECT_EQ(r.EvtGapTNS(), 1e8);
  EXPECT_EQ(r.EvtMinZ(), 99999);
  EXPECT_EQ(r.EvtMaxX(), -99999);
  EXPECT_EQ(r.Sh1PID(), -1);
  EXPECT_EQ(r.Sh2PID(), -1);
  EXPECT_EQ(r.Sh1NCellToEdge(), 10000);
  EXPECT_EQ(r.Sh1Sh2Dang(), -5);
  EXPECT_EQ(r.EPiLLT(), -10);
  EXPECT_EQ(r.InvGLLL(), -10);
  EXPECT_EQ(r.DetEnergy(), 0);
  EXPECT_EQ(r.SigOscW(), 0);
  // The study entry keeps its reset values.
  EXPECT_EQ(entry.evtNSh, 0);
  EXPECT_EQ(entry.evtANN, -5);
  EXPECT_EQ(entry.evtSh1EGLLL, 0);
}

TEST(ElectronSelectionTest, OneShowerHasNoSecondAndAddsVertexEnergy)
{
  qwshower::NueSelEntry entry;
  const auto sel = Select({Shower(1.5, TVector3(0, 0, 1))}, entry);
  EXPECT_EQ(sel.record.Sh1Sh2Dang(), -5);
  EXPECT_EQ(sel.record.Sh2PID(), -1);
  EXPECT_EQ(sel.record.Sh2NCellToEdge(), 10000);
  EXPECT_DOUBLE_EQ(sel.record.DetEnergy(), 1.75);
  EXPECT_DOUBLE_EQ(sel.record.VtxGeV(), 0.25);
  EXPECT_EQ(sel.record.Sh1PID(), 0);
  EXPECT_EQ(sel.record.EvtNCellToEdge(), 7);
  // Best electron (0) against photon: (-1) - (-5) and (-2) - (-5).
  EXPECT_DOUBLE_EQ(sel.record.EGLLL(), 4);
  EXPECT_DOUBLE_EQ(sel.record.EGLLT(), 3);
  EXPECT_EQ(entry.evtNSh, 1);
  EXPECT_DOUBLE_EQ(entry.evtEtot, 1.75);
}

TEST(ElectronSelectionTest, LeaderAndSecondShower)
{
  qwshower::NueSelEntry entry;
  // Equal energies: the earlier shower leads; the other is the second, at 90 degrees.
  std::vector<QWShower> list = {Shower(1.0, TVector3(0, 0, 1)), Shower(1.0, TVector3(1, 0, 0)), Shower(0.5, TVector3(0, 1, 0))};
  list[0].SetNCellToEdge(3);
  list[1].SetNCellToEdge(12);
  const auto r = Select(list, entry).record;
  EXPECT_EQ(r.Sh1Dir(), TVector3(0, 0, 1));
  EXPECT_EQ(r.Sh2Dir(), TVector3(1, 0, 0));
  EXPECT_NEAR(r.Sh1Sh2Dang(), 90, 1e-5);
  EXPECT_EQ(r.Sh1NCellToEdge(), 3);
  EXPECT_EQ(r.Sh2NCellToEdge(), 12);
  EXPECT_DOUBLE_EQ(r.DetEnergy(), 2.5);  // more than one shower: no vertex energy
  EXPECT_DOUBLE_EQ(r.EvtMaxX(), 101);
  EXPECT_DOUBLE_EQ(r.EvtMinX(), 1);
}

TEST(ElectronSelectionTest, NoPositiveEnergyKeepsFirstShowerUnfilled)
{
  qwshower::NueSelEntry entry;
  const auto r = Select({Shower(0, TVector3(0, 0, 1)), Shower(-1, TVector3(1, 0, 0))}, entry).record;
  EXPECT_EQ(r.ANN(), -1);
  EXPECT_EQ(r.EGLLL(), -10);
  EXPECT_EQ(r.ELLL(), -10);
  EXPECT_EQ(r.Sh1Energy(), 0);
  EXPECT_EQ(r.Sh1Dir(), TVector3(0, 0, 1));
  EXPECT_EQ(r.Sh2PID(), -1);
  EXPECT_EQ(r.Sh1Sh2Dang(), -5);
}

TEST(ElectronSelectionTest, MassOfTheMostLikelyHypothesis)
{
  // Momentum sum of one shower along the beam: P = sqrt(E² + 2 E m); hypotheses 8..11 take the
  // electron's mass, 2 the muon's.
  struct Case {
    int best;
    double mass;
  };
  for (const Case c : {Case{2, 0.105658}, Case{9, 0.000511}, Case{11, 0.000511}, Case{5, 0.938272}}) {
    SCOPED_TRACE(c.best);
    qwshower::NueSelEntry entry;
    const auto r = Select({Shower(2, TVector3(0, 0, 1), c.best)}, entry).record;
    EXPECT_EQ(r.Sh1PID(), c.best);
    EXPECT_NEAR(r.EvtSumP(), std::sqrt(4 + 4 * c.mass), 1e-9);
    EXPECT_NEAR(r.EvtSumP0(), 2, 1e-12);
    EXPECT_NEAR(r.EvtSumPt(), 0, 1e-9);
  }
  EXPECT_EQ(qwshower::HypothesisMass(4), 0.0);
}

TEST(ElectronSelectionTest, CountersFollowTheNetworkLeader)
{
  qwshower::NueSelEntry entry;
  std::vector<QWShower> list = {Shower(2, TVector3(0, 0, 1)), Shower(1, TVector3(1, 0, 0))};
  list[1].SetANN(0, 0.9);
  list[1].SetIsMuon(true);
  auto sel = Select(list, entry);
  EXPECT_TRUE(sel.muonLike);
  EXPECT_FALSE(sel.electronLike);
  EXPECT_FALSE(sel.record.IsMuon());  // the record's flag is E1's
  EXPECT_EQ(entry.evtIsMuon, 1);
  EXPECT_DOUBLE_EQ(entry.evtANN, 0.9);
  EXPECT_DOUBLE_EQ(entry.evtANNSh1, 0.5);
  list[1].SetIsMuon(false);
  sel = Select(list, entry);
  EXPECT_TRUE(sel.electronLike);
}

TEST(ElectronSelectionTest, OscillationWeightAndEnergyEstimator)
{
  TH1D h("ht_nue_rw", "", 10, 0, 10);
  for (int b = 1; b <= 10; ++b) h.SetBinContent(b, b);
  EXPECT_DOUBLE_EQ(qwshower::OscWeight(12, 0, 3.0, true, &h), 3.5);  // between bin centres 2.5 and 3.5
  EXPECT_DOUBLE_EQ(qwshower::OscWeight(-14, 0, 3.0, false, &h), 0.1787396954);
  EXPECT_EQ(qwshower::OscWeight(12, 1, 3.0, true, &h), 1);
  EXPECT_EQ(qwshower::OscWeight(0, -1, 0, true, &h), 1);
  EXPECT_NEAR(qwshower::EnergyEstimator(1, 2, 0), (1 + 1.0766 + 0.282525) / 0.98343, 1e-12);
  EXPECT_EQ(qwshower::EnergyEstimator(1, 2, 3), 2);
}

}  // namespace
