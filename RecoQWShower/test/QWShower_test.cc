// The shower record: what a file stores is what comes back, every list and fixed array included,
// and the per-hypothesis accessors reach twelve distinct lists.
#include "RecoQWShower/QWShower.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TFile.h"
#include "TTree.h"

namespace {

// A record with every field set to a distinct value; `planes` shower planes, `hits` per-hit
// slots, `nodes` nodes (0 leaves the node lists empty).
qwshower::QWShower Filled(unsigned int planes, unsigned int hits, unsigned int nodes, double base)
{
  rb::Prong prong;
  prong.SetStart(TVector3(1 + base, 2, 3));
  prong.SetDir(TVector3(0, 0.6, 0.8));
  qwshower::QWShower s(prong, 7, 123.5 + base);
  double v = base;
  auto next = [&v] { return v += 1.25; };
  s.SetWindowSize(planes);
  s.SetHitColSize(hits);
  for (unsigned int i = 0; i < hits; ++i) {
    s.SetHitDist(i, next());
    s.SetHitDeconvE(i, next());
    s.SetHitSumE(i, next());
  }
  std::vector<TVector3> pos;
  std::vector<double> e;
  std::vector<geo::OfflineChan> xid, yid;
  for (unsigned int i = 0; i < nodes; ++i) {
    pos.emplace_back(next(), -next(), next());
    e.push_back(next());
    xid.emplace_back(2 * i, 10 + i);
    yid.emplace_back(2 * i + 1, 400 + i);
  }
  s.SetNodes(pos, e, xid, yid);
  s.SetStop(TVector3(next(), next(), next()));
  s.SetIsFiducial(true);
  s.SetDistToEdge(next());
  s.SetDepositEnergy(next());
  s.SetExclEnergy(next());
  s.SetEnergy(next());
  s.SetVtxGeV(next());
  s.SetVtxCenterGeV(next());
  s.SetPi0Mgg(next());
  s.SetPi0G2ID(-1);
  s.SetTheta(next());
  s.SetTrkGeV(next());
  s.SetSliceGeV(next());
  s.SetSliceEtot(next());
  s.SetNueEnergy(next());
  s.SetSliceEdge10GeV(next());
  s.SetSliceEdge5GeV(next());
  s.SetSliceEdge2GeV(next());
  s.SetNCellToEdge(9999);
  s.SetClosetEdge(-1);
  s.SetEdge20GeV(next());
  s.SetEdge15GeV(next());
  s.SetEdge10GeV(next());
  s.SetEdge5GeV(next());
  s.SetEdge2GeV(next());
  s.SetSliceExclGeV(next());
  s.SetRadius(next());
  s.SetSumDRadius(next());
  s.SetSum10DRadius(next());
  s.SetStartPlane(40);
  s.SetStopPlane(40 + planes);
  s.SetNPlane(planes);
  s.SetXNPlane(3);
  s.SetYNPlane(4);
  s.SetXMinPlane(41);
  s.SetYMinPlane(42);
  s.SetXMaxPlane(45);
  s.SetYMaxPlane(46);
  s.SetNMIPPlane(5);
  s.SetISlice(2);
  for (unsigned int q = 0; q < planes; ++q) {
    s.SetPlaneDedx(q, next());
    s.SetPlaneRadius(q, next());
    for (int h = 0; h < qwshower::kNHypotheses; ++h) s.SetPlaneProb(q, next(), h);
    s.SetPlaneHitXYZ(q, TVector3(next(), next(), next()));
  }
  for (int h = 0; h < qwshower::kNHypotheses; ++h) {
    s.SetDedxLongLL(-next(), h);
    s.SetDedxInvLongLL(-next(), h);
    s.SetDedxTransLL(-next(), h);
  }
  for (int t = 0; t < qwshower::kNSlots; ++t) s.SetCellTransDedx(t, next());
  s.SetIsMuon(true);
  s.SetIsInvPhoton(false);
  s.SetBackTag(true);
  s.SetGap(next());
  s.SetContGap(next());
  s.SetVtxDoca(next());
  s.SetCentroid(TVector3(next(), next(), next()));
  s.SetIxyz(TVector3(next(), next(), 0));
  s.SetAsym(next());
  for (int m : {0, 2, 3, 4}) s.SetANN(m, next());
  s.SetEfrac_2slides(next());
  s.SetEfrac_4slides(next());
  s.SetEfrac_6slides(next());
  s.SetEfrac_20slides(next());
  s.SetEfrac_2sigmaHOR(next());
  s.SetEfrac_4sigmaHOR(next());
  s.SetEiso_2sigmaHOR(next());
  s.SetEiso_4sigmaHOR(next());
  s.SetEiso_6sigmaHOR(next());
  return s;
}

void ExpectSame(const qwshower::QWShower& a, const qwshower::QWShower& b)
{
  EXPECT_EQ(a.ID(), b.ID());
  EXPECT_EQ(a.TotalLength(), b.TotalLength());
  EXPECT_EQ(a.Start(), b.Start());
  EXPECT_EQ(a.Dir(), b.Dir());
  EXPECT_EQ(a.View(), b.View());
  EXPECT_EQ(a.NNode(), b.NNode());
  for (int i = 0; i < a.NNode(); ++i) {
    EXPECT_EQ(a.NodePos(i), b.NodePos(i));
    EXPECT_EQ(a.NodeE(i), b.NodeE(i));
    EXPECT_EQ(a.NodeXID(i), b.NodeXID(i));
    EXPECT_EQ(a.NodeYID(i), b.NodeYID(i));
  }
  EXPECT_THROW(b.NodeE(a.NNode()), std::out_of_range);
  EXPECT_EQ(a.Stop(), b.Stop());
  const std::vector<double (qwshower::QWShower::*)() const> scalars = {
    &qwshower::QWShower::DistToEdge, &qwshower::QWShower::DepositEnergy, &qwshower::QWShower::ExclEnergy,
    &qwshower::QWShower::Energy, &qwshower::QWShower::VtxGeV, &qwshower::QWShower::VtxCenterGeV,
    &qwshower::QWShower::Pi0Mgg, &qwshower::QWShower::Theta, &qwshower::QWShower::TrkGeV,
    &qwshower::QWShower::SliceGeV, &qwshower::QWShower::SliceEtot, &qwshower::QWShower::NueEnergy,
    &qwshower::QWShower::SliceEdge10GeV, &qwshower::QWShower::SliceEdge5GeV, &qwshower::QWShower::SliceEdge2GeV,
    &qwshower::QWShower::Edge20GeV, &qwshower::QWShower::Edge15GeV, &qwshower::QWShower::Edge10GeV,
    &qwshower::QWShower::Edge5GeV, &qwshower::QWShower::Edge2GeV, &qwshower::QWShower::SliceExclGeV,
    &qwshower::QWShower::Radius, &qwshower::QWShower::SumDRadius, &qwshower::QWShower::Sum10DRadius,
    &qwshower::QWShower::Gap, &qwshower::QWShower::ContGap, &qwshower::QWShower::VtxDoca,
    &qwshower::QWShower::Asym, &qwshower::QWShower::Efrac_2slides, &qwshower::QWShower::Efrac_4slides,
    &qwshower::QWShower::Efrac_6slides, &qwshower::QWShower::Efrac_20slides,
    &qwshower::QWShower::Efrac_2sigmaHOR, &qwshower::QWShower::Efrac_4sigmaHOR,
    &qwshower::QWShower::Eiso_2sigmaHOR, &qwshower::QWShower::Eiso_4sigmaHOR,
    &qwshower::QWShower::Eiso_6sigmaHOR};
  for (std::size_t i = 0; i < scalars.size(); ++i) EXPECT_EQ((a.*scalars[i])(), (b.*scalars[i])()) << "scalar " << i;
  const std::vector<unsigned int (qwshower::QWShower::*)() const> planes = {
    &qwshower::QWShower::StartPlane, &qwshower::QWShower::StopPlane, &qwshower::QWShower::NPlane,
    &qwshower::QWShower::XNPlane, &qwshower::QWShower::YNPlane, &qwshower::QWShower::XMinPlane,
    &qwshower::QWShower::YMinPlane, &qwshower::QWShower::XMaxPlane, &qwshower::QWShower::YMaxPlane,
    &qwshower::QWShower::ISlice};
  for (std::size_t i = 0; i < planes.size(); ++i) EXPECT_EQ((a.*planes[i])(), (b.*planes[i])()) << "plane " << i;
  EXPECT_EQ(a.Pi0G2ID(), b.Pi0G2ID());
  EXPECT_EQ(a.NCellToEdge(), b.NCellToEdge());
  EXPECT_EQ(a.ClosetEdge(), b.ClosetEdge());
  EXPECT_EQ(a.NMIPPlane(), b.NMIPPlane());
  EXPECT_EQ(a.IsFiducial(), b.IsFiducial());
  EXPECT_EQ(a.IsMuon(), b.IsMuon());
  EXPECT_EQ(a.IsInvPhoton(), b.IsInvPhoton());
  EXPECT_EQ(a.BackTag(), b.BackTag());
  EXPECT_EQ(a.Centroid(), b.Centroid());
  EXPECT_EQ(a.Ixyz(), b.Ixyz());
  for (unsigned int q = 0; q < a.NPlane(); ++q) {
    EXPECT_EQ(a.PlaneDedx(q), b.PlaneDedx(q));
    EXPECT_EQ(a.PlaneRadius(q), b.PlaneRadius(q));
    EXPECT_EQ(a.PlaneHitXYZ(q), b.PlaneHitXYZ(q));
    for (int h = 0; h < qwshower::kNHypotheses; ++h) EXPECT_EQ(a.PlaneProb(q, h), b.PlaneProb(q, h)) << q << " " << h;
  }
  EXPECT_THROW(b.PlaneDedx(a.NPlane()), std::out_of_range);
  for (int t = 0; t < qwshower::kNSlots; ++t) {
    EXPECT_EQ(a.DedxLongLL(t), b.DedxLongLL(t));
    EXPECT_EQ(a.DedxInvLongLL(t), b.DedxInvLongLL(t));
    EXPECT_EQ(a.DedxTransLL(t), b.DedxTransLL(t));
    EXPECT_EQ(a.CellTransDedx(t), b.CellTransDedx(t));
    EXPECT_EQ(a.ANN(t), b.ANN(t));
  }
}

TEST(QWShowerTest, FileKeepsEveryListAndArray)
{
  const std::string path = testing::TempDir() + "qwshower_roundtrip.root";
  // Two full records and one with empty node, plane and hit lists.
  const std::vector<qwshower::QWShower> written = {Filled(5, 4, 3, 0), Filled(0, 0, 0, 100), Filled(12, 30, 40, 7)};
  {
    TFile f(path.c_str(), "RECREATE");
    auto* tree = new TTree("t", "showers");
    qwshower::QWShower shower;
    std::vector<qwshower::QWShower> all;
    tree->Branch("shower", &shower, 32000, 0);
    tree->Branch("all", &all, 32000, 0);
    for (const auto& s : written) {
      shower = s;
      all.push_back(s);
      tree->Fill();
    }
    tree->Write();
    f.Close();
  }
  TFile f(path.c_str());
  ASSERT_FALSE(f.IsZombie());
  auto* tree = f.Get<TTree>("t");
  ASSERT_NE(tree, nullptr);
  qwshower::QWShower* shower = nullptr;
  std::vector<qwshower::QWShower>* all = nullptr;
  ASSERT_EQ(tree->SetBranchAddress("shower", &shower), 0);
  ASSERT_EQ(tree->SetBranchAddress("all", &all), 0);
  ASSERT_EQ(tree->GetEntries(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_GT(tree->GetEntry(i), 0);
    SCOPED_TRACE(i);
    ExpectSame(written[i], *shower);
    ASSERT_EQ(all->size(), std::size_t(i + 1));
    for (int j = 0; j <= i; ++j) ExpectSame(written[j], (*all)[j]);
  }
  std::remove(path.c_str());
}

TEST(QWShowerTest, UnsetFieldsAndTags)
{
  const qwshower::QWShower copy = Filled(3, 2, 0, 0);
  // Never written by the builder: slot 1 and 5..19 of the networks, 12..19 of the hypotheses.
  for (int slot : {1, 5, 19}) EXPECT_EQ(copy.ANN(slot), 0.0);
  for (int slot : {12, 19}) EXPECT_EQ(copy.DedxLongLL(slot), 0.0);
  EXPECT_EQ(copy.NNode(), 0);
  EXPECT_THROW(copy.PlaneE1Cell(0), std::out_of_range);
  EXPECT_THROW(copy.ANN(20), std::out_of_range);
  EXPECT_THROW(copy.PlaneProb(0, 12), std::out_of_range);

  qwshower::PCluster pc;
  qwshower::TCCluster tc;
  EXPECT_EQ(pc.Plane(), 9999u);
  EXPECT_EQ(tc.TCell(), 9999u);
  pc.SetPlane(17);
  tc.SetTCell(3);
  EXPECT_EQ(qwshower::PCluster(pc).Plane(), 17u);
  EXPECT_EQ(qwshower::TCCluster(tc).TCell(), 3u);
}

TEST(QWShowerTest, EachHypothesisHasItsOwnList)
{
  qwshower::QWShower s;
  s.SetWindowSize(2);
  for (int h = 0; h < qwshower::kNHypotheses; ++h) s.SetPlaneProb(1, 0.01 * (h + 1), h);
  for (int h = 0; h < qwshower::kNHypotheses; ++h) {
    EXPECT_EQ(s.PlaneProb(1, h), 0.01 * (h + 1)) << h;
    EXPECT_EQ(s.PlaneProb(0, h), 0.0) << h;
  }
}

}  // namespace
