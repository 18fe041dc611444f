// Clusters: weight storage, view rules, removal and exclusion, extents and means, plane runs and
// gaps, times, energies and the print text, on the tiny test detector.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "RecoBase/Cluster.h"
#include "RecoBase/test/EdmTestServices.h"

namespace {

using edmtest::Center;

constexpr double kHuge = std::numeric_limits<double>::max();

/// Exposes the stored weight lists.
class Peek : public rb::Cluster {
public:
  using rb::Cluster::Cluster;
  explicit Peek(const rb::Cluster& c) : rb::Cluster(c) {}
  std::size_t NXWeights() const { return fXWeights.size(); }
  std::size_t NYWeights() const { return fYWeights.size(); }
};

/// A derived class that keeps the cluster's W: its TotalGeV takes the general path.
class Derived : public rb::Cluster {
public:
  using rb::Cluster::Cluster;
};

class ClusterTest : public testing::Test {
protected:
  void SetUp() override { edmtest::Services(); }
  edmtest::HitStore store;
};

}  // namespace

TEST_F(ClusterTest, DefaultCluster)
{
  const rb::Cluster c;
  EXPECT_EQ(c.View(), geo::kXorY);
  EXPECT_TRUE(c.Is3D());
  EXPECT_FALSE(c.Is2D());
  EXPECT_EQ(c.NCell(), 0u);
  EXPECT_EQ(c.TotalWeight(), 0);
  EXPECT_EQ(c.TotalADC(), 0);
  EXPECT_EQ(c.TotalGeV(), 0);
  EXPECT_EQ(c.MostContiguousPlanes(geo::kXorY), 0);
  EXPECT_EQ(c.MostMissingPlanes(geo::kXorY), 0);
  EXPECT_FALSE(c.IsNoise());
  EXPECT_EQ(c.ID(), 0);
}

TEST_F(ClusterTest, WeightsAreStoredOnlyOnceOneIsNotOne)
{
  Peek c;
  c.Add(store.Add(1, 3));   // X view
  c.Add(store.Add(0, 3));   // Y view
  c.Add(store.Add(3, 3));   // X view
  EXPECT_EQ(c.NXWeights(), 0u);
  EXPECT_EQ(c.NYWeights(), 0u);
  c.SetWeight(geo::kX, 0, 1.0);  // a weight of 1 needs no storage
  EXPECT_EQ(c.NXWeights(), 0u);
  c.Add(store.Add(5, 3), 0.5);
  EXPECT_EQ(c.NXWeights(), 3u);
  EXPECT_EQ(c.NYWeights(), 1u);
  // Global order: X list (planes 1, 3, 5), then Y list (plane 0).
  const double expected[] = {1, 1, 0.5, 1};
  for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(c.Weight(i), expected[i]) << i;
  EXPECT_EQ(c.Cell(2)->Plane(), 5);
  EXPECT_EQ(c.Cell(3)->Plane(), 0);
  EXPECT_DOUBLE_EQ(c.TotalWeight(), 3.5);
  c.SetWeight(3, 0.25);
  EXPECT_EQ(c.Weight(geo::kY, 0), 0.25);
  const std::vector<rb::WeightedHit> wh = c.WeightedHits();
  ASSERT_EQ(wh.size(), 4u);
  EXPECT_EQ(wh[3].weight, 0.25);
  EXPECT_EQ(wh[3].hit, c.YCell(0));
  // Removal keeps hits and weights aligned.
  c.RemoveHit(0u);
  EXPECT_EQ(c.NXWeights(), 2u);
  EXPECT_EQ(c.Weight(0), 1);
  EXPECT_EQ(c.Weight(1), 0.5);
  // List form with weights.
  Peek d;
  art::PtrVector<rb::CellHit> hits;
  hits.push_back(store.Add(1, 1));
  hits.push_back(store.Add(2, 1));
  d.Add(hits, {0.2, 1.0});
  EXPECT_EQ(d.Weight(0), 0.2);
  EXPECT_EQ(d.Weight(1), 1.0);
}

TEST_F(ClusterTest, RemovingHits)
{
  const art::Ptr<rb::CellHit> a = store.Add(1, 3), b = store.Add(0, 3), unplaced = store.AddUnplaced(2, 3);
  rb::Cluster c;
  c.Add(a);
  c.Add(b);
  c.Add(unplaced);  // a hit whose view is still kXorY goes to the Y list
  EXPECT_EQ(c.NYCell(), 2u);
  c.RemoveHit(unplaced);  // not looked for
  EXPECT_EQ(c.NCell(), 3u);
  c.RemoveHit(store.Add(1, 4));  // not in the cluster
  EXPECT_EQ(c.NCell(), 3u);
  c.RemoveHit(a);
  EXPECT_EQ(c.NXCell(), 0u);
  EXPECT_EQ(c.NYCell(), 2u);
  c.SetID(4);
  c.SetNoise(true);
  c.Clear();
  EXPECT_EQ(c.NCell(), 0u);
  EXPECT_EQ(c.ID(), 4);
  EXPECT_TRUE(c.IsNoise());
}

TEST_F(ClusterTest, ExcludeKeepsViewIdNoiseAndWeights)
{
  rb::Cluster c(geo::kX, 9);
  const art::Ptr<rb::CellHit> a = store.Add(1, 3), b = store.Add(3, 4), d = store.Add(5, 5);
  c.Add(a, 0.5);
  c.Add(b);
  c.Add(d, 0.25);
  c.SetNoise(true);
  rb::Cluster excl;
  excl.Add(b);
  const rb::Cluster kept = c.Exclude(&excl);
  ASSERT_EQ(kept.NCell(), 2u);
  EXPECT_EQ(kept.Cell(0), a);
  EXPECT_EQ(kept.Cell(1), d);
  EXPECT_EQ(kept.Weight(1), 0.25);
  EXPECT_EQ(kept.View(), geo::kX);
  EXPECT_EQ(kept.ID(), 9);
  EXPECT_TRUE(kept.IsNoise());
  const rb::Cluster none = c.Exclude(&c);
  EXPECT_EQ(none.NCell(), 0u);
  EXPECT_EQ(none.ID(), 9);
  // The same index in another product is another hit.
  edmtest::HitStore other(2);
  rb::Cluster foreign;
  foreign.Add(other.Add(1, 3));
  EXPECT_EQ(c.Exclude(&foreign).NCell(), 3u);
}

TEST_F(ClusterTest, ExtentsAndMeansOfBothViews)
{
  // X-view planes 1, 3; Y-view planes 0, 2.
  struct HitCase {
    unsigned short plane, cell;
    float pe;
    double weight;
  };
  const HitCase hits[] = {{1, 10, 20, 1}, {3, 30, 10, 0.5}, {0, 5, 40, 1}, {2, 50, 10, 1}};
  rb::Cluster c;
  for (const HitCase& h : hits) c.Add(store.Add(h.plane, h.cell, h.pe), h.weight);
  for (rb::AveragingScheme scheme : {rb::kByClusterWeightOnly, rb::kByEnergy}) {
    double sx = 0, wx = 0, sy = 0, wy = 0, sz = 0;
    TVector3 lo(kHuge, kHuge, kHuge), hi(-kHuge, -kHuge, -kHuge);
    for (const HitCase& h : hits) {
      const TVector3 p = Center(h.plane, h.cell);
      const double w = h.weight * (scheme == rb::kByEnergy ? h.pe : 1);
      if (h.plane % 2 == 1) {
        sx += p.X() * w;
        wx += w;
        lo.SetX(std::min(lo.X(), p.X()));
        hi.SetX(std::max(hi.X(), p.X()));
      }
      else {
        sy += p.Y() * w;
        wy += w;
        lo.SetY(std::min(lo.Y(), p.Y()));
        hi.SetY(std::max(hi.Y(), p.Y()));
      }
      sz += p.Z() * w;
      lo.SetZ(std::min(lo.Z(), p.Z()));
      hi.SetZ(std::max(hi.Z(), p.Z()));
    }
    TVector3 l, h, m;
    c.MinMaxMeanXYZ(l, h, m, scheme);
    EXPECT_NEAR(m.X(), sx / wx, 1e-9) << scheme;
    EXPECT_NEAR(m.Y(), sy / wy, 1e-9) << scheme;
    EXPECT_NEAR(m.Z(), sz / (wx + wy), 1e-9) << scheme;
    EXPECT_EQ(l, lo);
    EXPECT_EQ(h, hi);
    EXPECT_EQ(c.MeanXYZ(scheme), m);
  }
  EXPECT_EQ(c.MinV(geo::kX), c.MinX());
  EXPECT_EQ(c.MaxV(geo::kY), c.MaxY());
  EXPECT_EQ(c.ExtentXYZ(), c.MaxXYZ() - c.MinXYZ());
  EXPECT_EQ(c.ExtentV(geo::kY), c.ExtentY());
  EXPECT_EQ(c.MinPlane(geo::kXorY), 0u);
  EXPECT_EQ(c.MaxPlane(geo::kX), 3u);
  EXPECT_EQ(c.MinCell(geo::kY), 5u);
  EXPECT_EQ(c.MaxCell(geo::kXorY), 50u);
  EXPECT_EQ(c.ExtentPlane(geo::kY), 3u);
  EXPECT_EQ(c.ExtentCell(geo::kX), 21u);
  // W of an X-view hit is the energy-weighted mean y, of a Y-view hit the mean x.
  EXPECT_DOUBLE_EQ(c.W(c.XCell(0).get()), c.MeanY(rb::kByEnergy));
  EXPECT_DOUBLE_EQ(c.W(c.YCell(0).get()), c.MeanX(rb::kByEnergy));
}

TEST_F(ClusterTest, OneViewOnly)
{
  rb::Cluster c(geo::kX, 0);
  c.Add(store.Add(1, 10, 30));
  c.Add(store.Add(3, 12, 10));
  EXPECT_EQ(c.MinY(), kHuge);
  EXPECT_EQ(c.MaxY(), -kHuge);
  EXPECT_EQ(c.ExtentY(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(c.MeanY(rb::kByEnergy), 0);
  EXPECT_NEAR(c.MeanZ(rb::kByEnergy), (Center(1, 10).Z() * 30 + Center(3, 12).Z() * 10) / 40, 1e-9);
  EXPECT_EQ(c.W(c.XCell(0).get()), 0);
}

TEST_F(ClusterTest, ZeroEnergyMeans)
{
  rb::Cluster c;
  c.Add(store.Add(1, 10, 0, 5));
  c.Add(store.Add(2, 10, 0, 7));
  EXPECT_TRUE(std::isnan(c.MeanTNS(rb::kByEnergy)));
  EXPECT_EQ(c.MeanXYZ(rb::kByEnergy), TVector3(0, 0, 0));
  EXPECT_DOUBLE_EQ(c.MeanTNS(rb::kByClusterWeightOnly), 6);
  EXPECT_EQ(c.MinTNS(), 5);
  EXPECT_EQ(c.MaxTNS(), 7);
  EXPECT_EQ(c.ExtentTNS(), 2);
}

struct PlaneRunCase {
  const char* name;
  std::vector<unsigned short> planes;
  geo::View_t view;
  int contiguous, missing;
};

class PlaneRuns : public testing::TestWithParam<PlaneRunCase> {};

TEST_P(PlaneRuns, LongestRunAndLargestGap)
{
  const PlaneRunCase& c = GetParam();
  edmtest::HitStore store;
  rb::Cluster cl;
  for (unsigned short p : c.planes) cl.Add(store.Add(p, 7));
  EXPECT_EQ(cl.MostContiguousPlanes(c.view), c.contiguous);
  EXPECT_EQ(cl.MostMissingPlanes(c.view), c.missing);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, PlaneRuns,
  testing::Values(PlaneRunCase{"run3", {4, 5, 6, 9, 10}, geo::kXorY, 3, 2},
                  PlaneRunCase{"single", {7}, geo::kXorY, 0, 0},
                  PlaneRunCase{"singleOneView", {7}, geo::kX, 0, 0},
                  PlaneRunCase{"gap3", {4, 5, 9}, geo::kXorY, 2, 3},
                  PlaneRunCase{"xRun", {5, 7, 9}, geo::kX, 3, 0},
                  PlaneRunCase{"xNeighboursOfBothViews", {4, 5}, geo::kY, 0, 0},
                  PlaneRunCase{"xGap", {5, 7, 13}, geo::kX, 2, 2},
                  PlaneRunCase{"repeatedPlanes", {3, 3, 4, 4}, geo::kXorY, 2, 0}),
  [](const testing::TestParamInfo<PlaneRunCase>& i) { return std::string(i.param.name); });

TEST_F(ClusterTest, EnergiesExactAndDerivedAgree)
{
  const float pes[] = {20, 35, 0, 12, 50};  // the hit of PE 0 is not calibrated
  const unsigned short planes[] = {1, 2, 3, 4, 6};
  rb::Cluster exact;
  Derived derived;
  for (int i = 0; i < 5; ++i) {
    const art::Ptr<rb::CellHit> h = store.Add(planes[i], 20 + i, pes[i], 0, 100 + i);
    exact.Add(h, i == 1 ? 0.5 : 1);
    derived.Add(h, i == 1 ? 0.5 : 1);
  }
  const double gev = exact.TotalGeV();
  EXPECT_NEAR(gev, 0.01 * (20 + 0.5 * 35 + 12 + 50), 1e-5);
  EXPECT_NEAR(derived.TotalGeV(), gev, 1e-9);
  EXPECT_NEAR(exact.CalorimetricEnergy(), 1.25 * gev, 1e-12);
  EXPECT_DOUBLE_EQ(exact.TotalPE(), 20 + 0.5 * 35 + 12 + 50);
  EXPECT_DOUBLE_EQ(exact.TotalADC(), 100 + 0.5 * 101 + 102 + 103 + 104);
  const rb::RecoHit rh = exact.RecoHit(geo::kX, 0);
  EXPECT_FLOAT_EQ(rh.Y(), float(exact.MeanY(rb::kByEnergy)));
  EXPECT_FALSE(exact.RecoHit(1).IsCalibrated());  // global index 1: plane 3, PE 0
}

TEST_F(ClusterTest, OrderAndPrint)
{
  rb::Cluster up, down;
  up.Add(store.Add(1, 1));
  down.Add(store.Add(9, 1));
  EXPECT_TRUE(up < down);
  EXPECT_FALSE(down < up);
  rb::Cluster c(geo::kX, 12);
  c.Add(store.Add(1, 1, 5, 0, 7), 0.5);
  c.Add(store.Add(3, 1, 5, 0, 10));
  std::ostringstream o;
  o << c;
  EXPECT_EQ(o.str(), "View = 0 ID = 12 #Cells =   2 Is3D = 0 TotalADC = 13.50");
}

using ClusterDeathTest = ClusterTest;

TEST_F(ClusterDeathTest, Preconditions)
{
  rb::Cluster empty;
  EXPECT_DEATH(empty.MinTNS(), "NCell\\(\\) > 0");
  TVector3 a, b, m;
  EXPECT_DEATH(empty.MinMaxMeanXYZ(a, b, m, rb::kByEnergy), "NCell\\(\\) > 0");
  EXPECT_DEATH(empty.MinPlane(geo::kX), "NCell\\(view\\) > 0");
  rb::Cluster x(geo::kX, 0);
  EXPECT_DEATH(x.Add(store.Add(0, 1)), "fView != geo::kX");
  EXPECT_DEATH(x.Add(store.AddUnplaced(1, 1)), "fView != geo::kX");
  rb::Cluster y(geo::kY, 0);
  EXPECT_DEATH(y.Add(store.Add(1, 1)), "fView != geo::kY");
  EXPECT_DEATH(x.Add(store.Add(1, 1), 1.5), "weight >= 0 && weight <= 1");
  art::PtrVector<rb::CellHit> two;
  two.push_back(store.Add(1, 1));
  two.push_back(store.Add(3, 1));
  EXPECT_DEATH(x.Add(two, {0.5}), "weights.empty\\(\\) \\|\\| weights.size\\(\\) == N");
  EXPECT_DEATH(x.Add(two, {0.5, -1}), "weights\\[n\\] >= 0");
  EXPECT_DEATH(x.SetWeight(geo::kX, 0, 1.0), "viewIdx < fXCell.size\\(\\)");
  EXPECT_DEATH(x.XCell(0), "xIdx < fXCell.size\\(\\)");
  EXPECT_DEATH(x.RemoveHit(0u), "globalIdx < NCell\\(\\)");
  EXPECT_DEATH(x.NCell(geo::View_t(7)), "Unknown view");
  EXPECT_DEATH(x.MinV(geo::kXorY), "view == geo::kX \\|\\| view == geo::kY");
  EXPECT_DEATH(rb::Cluster(geo::kXorY, two, 0), "fView == geo::kX && fYCell.empty");
}
