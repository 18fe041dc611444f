// Shared-hit division on the tiny far detector: shares by PE and by distance to each prong's
// core, the zero-share fallback, unshared hits untouched, and the other view's distance.
#include "ShowerLID/DeconvolveAlg.h"

#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"

namespace {

class DeconvolveAlgTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sGeom = new geo::GeometryBase(geotest::Config(geotest::Gdml("far-tiny16"))); }
  static void TearDownTestSuite()
  {
    delete sGeom;
    sGeom = nullptr;
  }

  art::Ptr<rb::CellHit> Hit(unsigned short plane, unsigned short cell)
  {
    rb::CellHit& h = fHits.emplace_back();
    h.SetPlane(plane);
    h.SetCell(cell);
    h.SetView(sGeom->Plane(plane)->View());
    h.SetChannel(1000u * plane + cell);
    h.SetPE(100);
    return art::Ptr<rb::CellHit>(art::ProductID(3), &h, fHits.size() - 1);
  }
  TVector3 Centre(unsigned short plane, unsigned short cell) const
  {
    double c[3];
    sGeom->Plane(plane)->Cell(cell)->GetCenter(c);
    return TVector3(c[0], c[1], c[2]);
  }
  // A three-dimensional prong along z through (x, y) holding the hits.
  static rb::Prong Prong(const std::vector<art::Ptr<rb::CellHit>>& hits, double x, double y)
  {
    art::PtrVector<rb::CellHit> cells;
    for (const auto& h : hits) cells.push_back(h);
    return rb::Prong(cells, TVector3(x, y, 0), TVector3(0, 0, 1), 0);
  }
  // Position of `h` in the prong's global hit order.
  static unsigned int At(const rb::Prong& p, const art::Ptr<rb::CellHit>& h)
  {
    for (unsigned int i = 0; i < p.NCell(); ++i)
      if (p.Cell(i) == h) return i;
    ADD_FAILURE() << "hit not in prong";
    return 0;
  }
  static fhicl::ParameterSet Config(double k)
  {
    fhicl::ParameterSet p;
    p.put("ExpConst", k);
    return p;
  }

  static geo::GeometryBase* sGeom;
  std::deque<rb::CellHit> fHits;
};

geo::GeometryBase* DeconvolveAlgTest::sGeom = nullptr;

TEST_F(DeconvolveAlgTest, SharesByPEAndDistance)
{
  // Plane 0 is one view: its cell 3 is shared; the prongs' axes lie d1 and d2 from its axis.
  const unsigned short plane = 0, cell = 3;
  const bool xView = sGeom->Plane(plane)->View() == geo::kX;
  const TVector3 c = Centre(plane, cell);
  const double across = xView ? c.X() : c.Y();  // the coordinate the view measures
  struct Case {
    double d1, d2, pe1, pe2, k, w1;
  };
  const double k = 0.1;
  const Case cases[] = {
      {2, 2, 300, 100, k, 0.75},                                                  // equal distances: by PE
      {1, 4, 100, 100, k, std::exp(-k * 1) / (std::exp(-k * 1) + std::exp(-k * 4))},  // equal PE: by distance
      {1, 9, 100, 300, 0, 0.25},                                                  // ExpConst 0: PE alone
      {1, 2, 0, 0, k, 0.5},                                                       // no PE: equal shares
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.w1);
    const auto shared = Hit(plane, cell);
    const auto own = Hit(1, 5);
    auto at = [&](double d) { return xView ? std::pair(across + d, 0.0) : std::pair(0.0, across + d); };
    std::vector<rb::Prong> prongs = {Prong({own, shared}, at(t.d1).first, at(t.d1).second),
                                     Prong({shared}, at(-t.d2).first, at(-t.d2).second)};
    prongs[0].SetWeight(At(prongs[0], own), 0.5);  // an unshared hit keeps its weight
    slid::DeconvolveAlg(Config(t.k)).GetWeights(*sGeom, prongs, {float(t.pe1), float(t.pe2)});
    EXPECT_NEAR(prongs[0].Weight(At(prongs[0], shared)), t.w1, 1e-6);
    EXPECT_NEAR(prongs[1].Weight(0), 1 - t.w1, 1e-6);
    EXPECT_EQ(prongs[0].Weight(At(prongs[0], own)), 0.5);
  }
}

TEST_F(DeconvolveAlgTest, NothingSharedLeavesWeights)
{
  std::vector<rb::Prong> prongs = {Prong({Hit(0, 1), Hit(1, 1)}, 0, 0), Prong({Hit(0, 2)}, 0, 0)};
  prongs[1].SetWeight(0, 0.3);
  slid::DeconvolveAlg(Config(0.1)).GetWeights(*sGeom, prongs, {10, 10});
  EXPECT_EQ(prongs[0].Weight(0), 1);
  EXPECT_EQ(prongs[0].Weight(1), 1);
  EXPECT_FLOAT_EQ(prongs[1].Weight(0), 0.3);
}

TEST_F(DeconvolveAlgTest, DistanceToCore)
{
  const auto h = Hit(0, 3);
  const TVector3 c = Centre(0, 3);
  const bool xView = h->View() == geo::kX;
  // A prong along z 5 cm off the cell's axis in the measured coordinate.
  const rb::Prong p = Prong({h}, xView ? c.X() + 5 : 0, xView ? 0 : c.Y() + 5);
  EXPECT_NEAR(slid::DeconvolveAlg::DistanceToCore(*sGeom, *h, p), 5, 1e-4);
  // A one-view prong of the other view cannot see the hit.
  art::PtrVector<rb::CellHit> other;
  other.push_back(Hit(1, 3));
  const rb::Prong oneView(other, other[0]->View(), 0, 0, 0, 1, 0);
  ASSERT_TRUE(oneView.Is2D());
  EXPECT_EQ(slid::DeconvolveAlg::DistanceToCore(*sGeom, *h, oneView), 9999);
}

}  // namespace
