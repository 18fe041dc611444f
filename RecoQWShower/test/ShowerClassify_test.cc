// Classification of records: the best electron, the networks' input orders, the muon and
// reversed-photon flags and the MIP-plane counts.
#include "RecoQWShower/func/ShowerClassify.h"

#include <cmath>

#include <gtest/gtest.h>

#include "RecoQWShower/QWShower.h"

namespace {

// Log-likelihoods -h (long) and -h/10 (trans) with the electron-like hypotheses set apart.
qwshower::QWShower Record()
{
  qwshower::QWShower r;
  for (int h = 0; h < 12; ++h) {
    r.SetDedxLongLL(-1.0 - h, h);
    r.SetDedxTransLL(-0.1 * (h + 1), h);
  }
  r.SetDedxLongLL(-0.05, 9);  // hypothesis 9 is the best electron: -1.05 against -1.1 of hypothesis 0
  r.SetPi0Mgg(-3);
  r.SetEnergy(2);
  r.SetSliceEtot(4);
  r.SetVtxGeV(0.25);
  r.SetGap(12);
  r.SetTheta(M_PI / 3);
  r.SetNueEnergy(2.5);
  return r;
}

TEST(ShowerClassifyTest, InputsFollowEachLayout)
{
  const qwshower::QWShower r = Record();
  ASSERT_EQ(qwshower::BestElectron(r), 9);
  const double lll = -0.05, llt = -1.0;
  auto dl = [&](int h) { return lll - r.DedxLongLL(h); };
  auto dt = [&](int h) { return llt - r.DedxTransLL(h); };
  const std::vector<double> base = {dl(1), dt(1), dl(2), dt(2), dl(3), dt(3), dl(5), dt(5), dl(6), dt(6), dl(7), dt(7),
                                    0.0 /* pi0mass raised to 0 */, 0.5, 0.25, 12};
  std::vector<double> m0 = base;
  m0.push_back(0.5);  // cos 60°
  std::vector<double> m2 = m0;
  m2.push_back(2.5);
  std::vector<double> m4 = base;
  m4.push_back(2.5);
  const std::vector<double> m1 = {dl(1), dt(1), dl(3), dt(3), dl(5), dt(5), dl(6), dt(6), dl(7), dt(7), 0.5, 12};
  struct Case {
    unsigned int mode;
    std::vector<double> in;
  };
  const Case cases[] = {{0, m0}, {1, m1}, {2, m2}, {3, base}, {4, m4}, {7, m0}};
  for (const auto& c : cases) {
    const std::vector<double> in = qwshower::NetworkInputs(c.mode > 4 ? 0 : c.mode, r);
    ASSERT_EQ(in.size(), c.in.size()) << c.mode;
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(in[i], c.in[i], 1e-12) << c.mode << " input " << i;
  }
}

TEST(ShowerClassifyTest, Flags)
{
  struct Case {
    double eLong, muLong, muTrans;
    bool muon;
  };
  // Electron long LL eLong (hypothesis 0, the others far below), muon long and transverse.
  const Case cases[] = {{-0.2, 0.0, 0, true},      // exactly -0.2: a muon
                        {-1.0, -0.75, 0, true},     // -0.25
                        {-1.0, -0.8125, 0, false},  // -0.1875
                        {-1.0, -3.0, 0, false},
                        {-1.0, -3.0, 200000, true}};  // transverse difference below -99999
  for (const auto& c : cases) {
    qwshower::QWShower r;
    for (int h : {8, 9, 10, 11}) r.SetDedxLongLL(-50, h);
    r.SetDedxLongLL(c.eLong, 0);
    r.SetDedxLongLL(c.muLong, 2);
    r.SetDedxTransLL(c.muTrans, 2);
    EXPECT_EQ(qwshower::IsMuon(r), c.muon) << c.muLong;
  }
  qwshower::QWShower r;
  r.SetDedxLongLL(-2, 1);
  r.SetDedxInvLongLL(-2, 1);
  EXPECT_FALSE(qwshower::IsInvPhoton(r));
  r.SetDedxInvLongLL(-1.9, 1);
  EXPECT_TRUE(qwshower::IsInvPhoton(r));
}

TEST(ShowerClassifyTest, MipPlanes)
{
  std::vector<double> dedx(25, 0.002);
  dedx[0] = 4e-4;   // too little
  dedx[1] = 0.006;  // too much
  dedx[2] = 5e-4;   // both ends count
  dedx[3] = 0.005;
  EXPECT_EQ(qwshower::NMIPPlane(dedx), 18u);  // planes 2..19
  EXPECT_EQ(qwshower::NMIPPlane({}), 0u);
  // From a start index: the run of planes at most 0.005, stopping at the first above it; no lower
  // bound, and no limit of 20 planes.
  struct Case {
    unsigned int s, n;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, 23}, Case{24, 1}, Case{25, 0}, Case{40, 0}})
    EXPECT_EQ(qwshower::NMIPPlane(dedx, c.s), c.n) << c.s;
}

}  // namespace
