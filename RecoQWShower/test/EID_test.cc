// The electron-identification record: defaults, and every member survives a copy and a file
// (the member order is the stored layout).
#include "RecoQWShower/EID.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "TFile.h"
#include "TTree.h"

namespace {

// Every member set to a value of its own (its position in the layout).
qwshower::EID Filled()
{
  qwshower::EID r;
  r.SetANN(0.125);
  r.SetANNE(1.125);
  r.SetANNNoCos(2.125);
  r.SetANNENoCos(3.125);
  r.SetEnergy(4.125);
  r.SetTrueNuEnergy(5.125);
  r.SetNuEnergy(6.125);
  r.SetDetEnergy(7.125);
  r.SetEvtNCell(11);
  r.SetEvtNCellToEdge(12);
  r.SetEvtSumCosTheta(10.125);
  r.SetEvtSumP(11.125);
  r.SetEvtSumPt(12.125);
  r.SetEvtSumP0(13.125);
  r.SetEvtSumPt0(14.125);
  r.SetEvtEtot(15.125);
  r.SetEvtGapTNS(16.125);
  r.SetEvtMinX(17.125);
  r.SetEvtMinY(18.125);
  r.SetEvtMinZ(19.125);
  r.SetEvtMaxX(20.125);
  r.SetEvtMaxY(21.125);
  r.SetEvtMaxZ(22.125);
  r.SetSh1Energy(23.125);
  r.SetSh1ExclEnergy(24.125);
  r.SetSh1TotalLength(25.125);
  r.SetSh1Start(TVector3(26.5, -26, 26.25));
  r.SetSh1Stop(TVector3(27.5, -27, 27.25));
  r.SetSh1Dir(TVector3(28.5, -28, 28.25));
  r.SetSh1VtxDoca(29.125);
  r.SetSh1Gap(30.125);
  r.SetSh1NPlane(34);
  r.SetSh1XNPlane(35);
  r.SetSh1YNPlane(36);
  r.SetSh1NCell(37);
  r.SetSh1XNCell(38);
  r.SetSh1YNCell(39);
  r.SetSh1PID(40);
  r.SetSh1NCellToEdge(41);
  r.SetSh1Sh2Dang(39.125);
  r.SetSh2Energy(40.125);
  r.SetSh2ExclEnergy(41.125);
  r.SetSh2TotalLength(42.125);
  r.SetSh2Start(TVector3(43.5, -43, 43.25));
  r.SetSh2Stop(TVector3(44.5, -44, 44.25));
  r.SetSh2Dir(TVector3(45.5, -45, 45.25));
  r.SetSh2VtxDoca(46.125);
  r.SetSh2Gap(47.125);
  r.SetSh2NPlane(51);
  r.SetSh2XNPlane(52);
  r.SetSh2YNPlane(53);
  r.SetSh2NCell(54);
  r.SetSh2XNCell(55);
  r.SetSh2YNCell(56);
  r.SetSh2PID(57);
  r.SetSh2NCellToEdge(58);
  r.SetSh1DistToEdge(56.125);
  r.SetIsMuon(true);
  r.SetIsInvPhoton(true);
  r.SetSigOscW(59.125);
  r.SetBkgOscW(60.125);
  r.SetVtx(TVector3(61.5, -61, 61.25));
  r.SetEGLLL(62.125);
  r.SetEGLLT(63.125);
  r.SetEMuLLL(64.125);
  r.SetEMuLLT(65.125);
  r.SetEPi0LLL(66.125);
  r.SetEPi0LLT(67.125);
  r.SetEPLLL(68.125);
  r.SetEPLLT(69.125);
  r.SetENLLL(70.125);
  r.SetENLLT(71.125);
  r.SetEPiLLL(72.125);
  r.SetEPiLLT(73.125);
  r.SetVtxGeV(74.125);
  r.SetPi0Mass(75.125);
  r.SetShE(76.125);
  r.SetGap(77.125);
  r.SetELLL(78.125);
  r.SetELLT(79.125);
  r.SetMuLLL(80.125);
  r.SetMuLLT(81.125);
  r.SetGLLL(82.125);
  r.SetInvGLLL(83.125);
  r.SetEEdge2Cell(84.125);
  r.SetEEdge5Cell(85.125);
  r.SetEEdge10Cell(86.125);
  return r;
}

void ExpectFilled(const qwshower::EID& a)
{
  EXPECT_EQ(a.ANN(), 0.125);
  EXPECT_EQ(a.ANNE(), 1.125);
  EXPECT_EQ(a.ANNNoCos(), 2.125);
  EXPECT_EQ(a.ANNENoCos(), 3.125);
  EXPECT_EQ(a.Energy(), 4.125);
  EXPECT_EQ(a.TrueNuEnergy(), 5.125);
  EXPECT_EQ(a.NuEnergy(), 6.125);
  EXPECT_EQ(a.DetEnergy(), 7.125);
  EXPECT_EQ(a.EvtNCell(), 11);
  EXPECT_EQ(a.EvtNCellToEdge(), 12);
  EXPECT_EQ(a.EvtSumCosTheta(), 10.125);
  EXPECT_EQ(a.EvtSumP(), 11.125);
  EXPECT_EQ(a.EvtSumPt(), 12.125);
  EXPECT_EQ(a.EvtSumP0(), 13.125);
  EXPECT_EQ(a.EvtSumPt0(), 14.125);
  EXPECT_EQ(a.EvtEtot(), 15.125);
  EXPECT_EQ(a.EvtGapTNS(), 16.125);
  EXPECT_EQ(a.EvtMinX(), 17.125);
  EXPECT_EQ(a.EvtMinY(), 18.125);
  EXPECT_EQ(a.EvtMinZ(), 19.125);
  EXPECT_EQ(a.EvtMaxX(), 20.125);
  EXPECT_EQ(a.EvtMaxY(), 21.125);
  EXPECT_EQ(a.EvtMaxZ(), 22.125);
  EXPECT_EQ(a.Sh1Energy(), 23.125);
  EXPECT_EQ(a.Sh1ExclEnergy(), 24.125);
  EXPECT_EQ(a.Sh1TotalLength(), 25.125);
  EXPECT_EQ(a.Sh1Start(), TVector3(26.5, -26, 26.25));
  EXPECT_EQ(a.Sh1Stop(), TVector3(27.5, -27, 27.25));
  EXPECT_EQ(a.Sh1Dir(), TVector3(28.5, -28, 28.25));
  EXPECT_EQ(a.Sh1VtxDoca(), 29.125);
  EXPECT_EQ(a.Sh1Gap(), 30.125);
  EXPECT_EQ(a.Sh1NPlane(), 34u);
  EXPECT_EQ(a.Sh1XNPlane(), 35u);
  EXPECT_EQ(a.Sh1YNPlane(), 36u);
  EXPECT_EQ(a.Sh1NCell(), 37u);
  EXPECT_EQ(a.Sh1XNCell(), 38u);
  EXPECT_EQ(a.Sh1YNCell(), 39u);
  EXPECT_EQ(a.Sh1PID(), 40);
  EXPECT_EQ(a.Sh1NCellToEdge(), 41);
  EXPECT_EQ(a.Sh1Sh2Dang(), 39.125);
  EXPECT_EQ(a.Sh2Energy(), 40.125);
  EXPECT_EQ(a.Sh2ExclEnergy(), 41.125);
  EXPECT_EQ(a.Sh2TotalLength(), 42.125);
  EXPECT_EQ(a.Sh2Start(), TVector3(43.5, -43, 43.25));
  EXPECT_EQ(a.Sh2Stop(), TVector3(44.5, -44, 44.25));
  EXPECT_EQ(a.Sh2Dir(), TVector3(45.5, -45, 45.25));
  EXPECT_EQ(a.Sh2VtxDoca(), 46.125);
  EXPECT_EQ(a.Sh2Gap(), 47.125);
  EXPECT_EQ(a.Sh2NPlane(), 51u);
  EXPECT_EQ(a.Sh2XNPlane(), 52u);
  EXPECT_EQ(a.Sh2YNPlane(), 53u);
  EXPECT_EQ(a.Sh2NCell(), 54u);
  EXPECT_EQ(a.Sh2XNCell(), 55u);
  EXPECT_EQ(a.Sh2YNCell(), 56u);
  EXPECT_EQ(a.Sh2PID(), 57);
  EXPECT_EQ(a.Sh2NCellToEdge(), 58);
  EXPECT_EQ(a.Sh1DistToEdge(), 56.125);
  EXPECT_TRUE(a.IsMuon());
  EXPECT_TRUE(a.IsInvPhoton());
  EXPECT_EQ(a.SigOscW(), 59.125);
  EXPECT_EQ(a.BkgOscW(), 60.125);
  EXPECT_EQ(a.Vtx(), TVector3(61.5, -61, 61.25));
  EXPECT_EQ(a.EGLLL(), 62.125);
  EXPECT_EQ(a.EGLLT(), 63.125);
  EXPECT_EQ(a.EMuLLL(), 64.125);
  EXPECT_EQ(a.EMuLLT(), 65.125);
  EXPECT_EQ(a.EPi0LLL(), 66.125);
  EXPECT_EQ(a.EPi0LLT(), 67.125);
  EXPECT_EQ(a.EPLLL(), 68.125);
  EXPECT_EQ(a.EPLLT(), 69.125);
  EXPECT_EQ(a.ENLLL(), 70.125);
  EXPECT_EQ(a.ENLLT(), 71.125);
  EXPECT_EQ(a.EPiLLL(), 72.125);
  EXPECT_EQ(a.EPiLLT(), 73.125);
  EXPECT_EQ(a.VtxGeV(), 74.125);
  EXPECT_EQ(a.Pi0Mass(), 75.125);
  EXPECT_EQ(a.ShE(), 76.125);
  EXPECT_EQ(a.Gap(), 77.125);
  EXPECT_EQ(a.ELLL(), 78.125);
  EXPECT_EQ(a.ELLT(), 79.125);
  EXPECT_EQ(a.MuLLL(), 80.125);
  EXPECT_EQ(a.MuLLT(), 81.125);
  EXPECT_EQ(a.GLLL(), 82.125);
  EXPECT_EQ(a.InvGLLL(), 83.125);
  EXPECT_EQ(a.EEdge2Cell(), 84.125);
  EXPECT_EQ(a.EEdge5Cell(), 85.125);
  EXPECT_EQ(a.EEdge10Cell(), 86.125);
}

TEST(EIDTest, Defaults)
{
  const qwshower::EID r;
  EXPECT_EQ(r.ANN(), -1);
  EXPECT_EQ(r.Energy(), 0);
  EXPECT_EQ(r.TrueNuEnergy(), 0);
  for (const TVector3& v : {r.Sh1Start(), r.Sh1Stop(), r.Sh1Dir(), r.Sh2Start(), r.Sh2Stop(), r.Sh2Dir(), r.Vtx()})
    EXPECT_EQ(v, TVector3(0, 0, 0));
  EXPECT_FALSE(r.IsMuon());
}

TEST(EIDTest, CopyAndFileKeepEveryMember)
{
  const qwshower::EID r = Filled();
  ExpectFilled(qwshower::EID(r));

  const std::string path = ::testing::TempDir() + "eid_roundtrip.root";
  {
    TFile f(path.c_str(), "RECREATE");
    auto* tree = new TTree("t", "records");
    qwshower::EID out = r;
    tree->Branch("eid", &out, 32000, 0);
    tree->Fill();
    tree->Write();
    f.Close();
  }
  TFile f(path.c_str());
  auto* tree = f.Get<TTree>("t");
  ASSERT_NE(tree, nullptr);
  qwshower::EID* in = nullptr;
  ASSERT_EQ(tree->SetBranchAddress("eid", &in), 0);
  ASSERT_GT(tree->GetEntry(0), 0);
  ASSERT_NE(in, nullptr);
  ExpectFilled(*in);
  std::remove(path.c_str());
}

}  // namespace
