// Hough peaks as lines, peak order; 2D hit lists from clusters; hit maps by channel;
// identifier and energy records.
#include <gtest/gtest.h>

#include <cmath>

#include "RecoBase/Energy.h"
#include "RecoBase/HitList.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/PID.h"
#include "RecoBase/test/EdmTestServices.h"

TEST(HoughResult, SlopeAndIntercept)
{
  rb::HoughResult r(geo::kX, 0, 100, 5, 10);
  r.fPeak.emplace_back(3, 0, 1, 0, 0, 0);
  r.fPeak.emplace_back(3, M_PI / 2, 1, 0, 0, 0);
  double m, b;
  r.SlopeIcept(0, &m, &b);
  EXPECT_DOUBLE_EQ(m, -1e9);
  EXPECT_NEAR(b, (3 + 10) * 1e9 + 5, 1e-3);
  r.SlopeIcept(1, &m, &b);
  EXPECT_NEAR(m, 0, 1e-12);
  EXPECT_NEAR(b, 8, 1e-9);
  EXPECT_DEATH(r.SlopeIcept(2, &m, &b), "i<fPeak.size\\(\\)");
}

TEST(HoughResult, PeaksByDecreasingHeight)
{
  rb::HoughResult r;
  for (double h : {2., 7., 5.}) r.fPeak.emplace_back(0, 0, h, 0, 0, 0);
  r.SortPeaks();
  EXPECT_EQ(r.fPeak[0].fH, 7);
  EXPECT_EQ(r.fPeak[1].fH, 5);
  EXPECT_EQ(r.fPeak[2].fH, 2);
  const rb::HoughResult moved(std::move(r));
  EXPECT_EQ(moved.fPeak.size(), 3u);
}

TEST(HitList, DefaultsAndFromACluster)
{
  const rb::HitList four(4);
  ASSERT_EQ(four.size(), 4u);
  for (const rb::Hit2D& h : four) {
    EXPECT_EQ(h.fView, geo::kXorY);
    EXPECT_EQ(h.fXY, 0);
    EXPECT_EQ(h.fW, 1);
  }
  edmtest::HitStore store;
  rb::Cluster c;
  c.Add(store.Add(1, 10, 30, 200), 0.2);
  c.Add(store.Add(2, 20, 40, 210), 0.2);
  for (bool wbyq : {false, true}) {
    const rb::HitList l(c, wbyq);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].fView, geo::kX);
    EXPECT_DOUBLE_EQ(l[0].fXY, edmtest::Center(1, 10).X());
    EXPECT_DOUBLE_EQ(l[1].fXY, edmtest::Center(2, 20).Y());
    EXPECT_DOUBLE_EQ(l[1].fZ, edmtest::Center(2, 20).Z());
    EXPECT_EQ(l[1].fT, 210);
    EXPECT_GT(l[0].fCXY, 0);
    EXPECT_GT(l[0].fCZ, 0);
    EXPECT_EQ(l[0].fW, wbyq ? 30 : 1);  // never the cluster weight
  }
  rb::HitList l(2);
  l.SetHit(1, geo::kY, 1, 2, 3, 4, 5, 0.5);
  l.AddHit(geo::kX, 9, 8, 7, 6, 5, 0.25);
  EXPECT_EQ(l[1].fCZ, 5);
  EXPECT_EQ(l.back().fW, 0.25);
  EXPECT_DEATH(l.SetHit(3, geo::kY, 0, 0, 0, 0, 0, 1), "i < size\\(\\)");
}

TEST(HitMap, KeepsTheLargerChargePerChannel)
{
  edmtest::HitStore store;
  struct Case {
    float first, second;
    bool keepsSecond;
  };
  for (const Case& c : {Case{10, 12, true}, Case{12, 10, false}, Case{10, 10, false}}) {
    const art::Ptr<rb::CellHit> a = store.Add(3, 7, c.first), b = store.Add(3, 7, c.second);
    art::PtrVector<rb::CellHit> hits;
    hits.push_back(a);
    hits.push_back(b);
    const rb::HitMap map(hits);
    EXPECT_EQ(map.Cell(3, 7), c.keepsSecond ? b : a) << c.first << " " << c.second;
  }
  rb::Cluster cl;
  cl.Add(store.Add(3, 7));
  cl.Add(store.Add(4, 7));
  rb::HitMap map(&cl);
  EXPECT_TRUE(map.CellExists(4, 7));
  EXPECT_FALSE(map.CellExists(4, 8));
  EXPECT_TRUE(map.Cell(4, 8).isNull());
  EXPECT_EQ(map(3, 7), cl.Cell(0u));  // plane 3 is an X-view plane: global index 0
  map.Remove(4, 8);
  map.Remove(4, 7);
  EXPECT_FALSE(map.CellExists(4, 7));
  EXPECT_TRUE(map.CellExists(3, 7));
  map.Clear();
  EXPECT_FALSE(map.CellExists(3, 7));
}

TEST(IdentifierRecords, PIDAndEnergy)
{
  const rb::PID none;
  EXPECT_EQ(none.Pdg(), 0);
  EXPECT_EQ(none.Value(), 0);
  rb::PID mu(13, 0.8);
  EXPECT_EQ(mu.Pdg(), 13);
  EXPECT_EQ(mu.Value(), 0.8);
  mu.SetPdg(11);
  mu.SetVal(0.1);
  EXPECT_EQ(mu.Pdg(), 11);
  EXPECT_EQ(rb::Energy(1.5f).E(), 1.5f);
  EXPECT_EQ(rb::Energy().E(), 0);
}
