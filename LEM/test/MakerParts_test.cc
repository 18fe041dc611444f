// What the library maker computes: image coordinates, particle indices, leading photons, and the
// vertex helpers on the tiny test detector (16 planes of 64 cells, plane 0 in the y view).
#include <gtest/gtest.h>

#include "LEM/LibraryImage.h"
#include "LEM/Replay.h"
#include "LEM/VertexHelpers.h"
#include "LEM/func/MatchList.h"
#include "RecoBase/test/EdmTestServices.h"

#include "TLorentzVector.h"

using namespace lem;

namespace {

TEST(LibraryImage, Placement) {
  struct Case {
    const char* what;
    int got, want;
  } cases[] = {
      {"first plane -> 64", ImagePlane(120, 120), 64},
      {"191 planes on -> 255", ImagePlane(120 + 191, 120), 255},
      {"far beyond -> 255", ImagePlane(120 + 400, 120), 255},
      {"midpoint -> 128", ImageCell(300, 300), 128},
      {"128 below -> 0", ImageCell(172, 300), 0},
      {"200 below -> 0", ImageCell(100, 300), 0},
      {"200 above -> 255", ImageCell(500, 300), 255},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(LibraryImage, ParticleIndices) {
  const ParticleIndexer one({7});
  EXPECT_EQ(one.Index(7), 0);
  EXPECT_EQ(one.Index(8), 255);
  EXPECT_FALSE(one.Overflow());
  // Ids 255 and beyond 255 distinct ids: the first 255 get 0..254, the rest 255; the list keeps
  // one entry per index.
  std::set<int> many;
  for (int id = 1; id <= 300; ++id) many.insert(id * 3);
  many.insert(255);
  const ParticleIndexer p(many);
  EXPECT_TRUE(p.Overflow());
  ASSERT_EQ(p.Indexed().size(), 255u);
  EXPECT_EQ(p.Index(3), 0);
  EXPECT_EQ(p.Index(255), 84);  // after 3..252 (84 ids): id 255 is an ordinary id
  EXPECT_EQ(p.Index(p.Indexed().back()), 254);
  EXPECT_EQ(p.Index(900), 255);
  for (size_t k = 0; k < p.Indexed().size(); ++k) EXPECT_EQ(p.Index(p.Indexed()[k]), k);
}

sim::Particle P(int id, int pdg, const char* process, int mother, double E, TVector3 end) {
  sim::Particle p(id, pdg, process, mother);
  p.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, E, E));
  p.AddTrajectoryPoint(TLorentzVector(end, 1), TLorentzVector(0, 0, 0, 0));
  return p;
}

TEST(LibraryImage, LeadingPhotons) {
  const TVector3 vtx(0, 0, 0);
  struct Case {
    const char* what;
    std::vector<sim::Particle> parts;
    LeadingPhotons want;
  } cases[] = {
      {"none", {}, {}},
      {"two photons of a primary pion, highest first",
       {P(1, 111, "Primary", 0, 0.5, {0, 0, 0}), P(2, 22, "Decay", 1, 0.1, {0, 0, 30}), P(3, 22, "Decay", 1, 0.3, {0, 40, 0})},
       {40, 30, 0.3, 0.1}},
      {"a photon listed before its pion is not counted",
       {P(2, 22, "Decay", 1, 0.9, {0, 0, 5}), P(1, 111, "Primary", 0, 0.5, {0, 0, 0}), P(3, 22, "Decay", 1, 0.2, {3, 4, 0})},
       {5, 0, 0.2, 0}},
      {"a secondary pion is not remembered",
       {P(1, 111, "hadInelastic", 0, 0.5, {0, 0, 0}), P(2, 22, "Decay", 1, 0.2, {0, 0, 1})},
       {}},
      {"equal energies count once, with the later length",
       {P(1, 111, "Primary", 0, 0.5, {0, 0, 0}), P(2, 22, "Decay", 1, 0.2, {0, 0, 1}), P(3, 22, "Decay", 1, 0.2, {0, 0, 7})},
       {7, 0, 0.2, 0}},
  };
  for (const Case& c : cases) {
    const LeadingPhotons got = FindLeadingPhotons(c.parts, vtx);
    EXPECT_DOUBLE_EQ(got.E0, c.want.E0) << c.what;
    EXPECT_DOUBLE_EQ(got.L0, c.want.L0) << c.what;
    EXPECT_DOUBLE_EQ(got.E1, c.want.E1) << c.what;
    EXPECT_DOUBLE_EQ(got.L1, c.want.L1) << c.what;
  }
}

TEST(Replay, OriginAndADC) {
  // 300 planes of 400 cells: image plane 64, cell 128 lands in detector plane 86, cell 200.
  const ReplayOrigin far(300, 400);
  EXPECT_EQ(far.plane0 + 64, 86);
  EXPECT_EQ(far.cell0 + 128, 200);
  EXPECT_LT(ReplayOrigin(214, 96).plane0, 0);
  EXPECT_LT(ReplayOrigin(896, 255).cell0, 0);
  EXPECT_EQ(ReplayOrigin(256, 256).plane0, 0);

  struct Case {
    float pecorr;
    double control;
    int16_t adc;
    bool saturated;
  } cases[] = {
      {50, 25, 200, false},        // ADC 100 calibrates to 25
      {12.34f, 25, 49, false},     // 49.36, truncated
      {0.1f, 25, 0, false},        // below one count
      {8191.75f, 25, 32767, false},  // the largest representable
      {8300, 25, 32767, true},     // 33200 would wrap to a negative sample
      {1e30f, 0.5, 32767, true},
  };
  for (const Case& c : cases) {
    bool sat = !c.saturated;
    EXPECT_EQ(ReplayADC(c.pecorr, c.control, sat), c.adc) << c.pecorr << " / " << c.control;
    EXPECT_EQ(sat, c.saturated) << c.pecorr;
  }
}

TEST(MatchRecords, DefaultsAndOrder) {
  const MatchSummary s;
  EXPECT_EQ(s.potential, -1);
  EXPECT_EQ(s.nhits, -1);
  EXPECT_EQ(s.headSeqNo, -1);
  const MatchList l;
  EXPECT_TRUE(l.matches.empty());
  EXPECT_EQ(l.headIdx, -1);
  std::vector<MatchSummary> v(3);
  v[0].potential = 0.7f;
  v[1].potential = 0.1f;
  v[2].potential = 0.4f;
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v[0].potential, 0.1f);
  EXPECT_EQ(v[2].potential, 0.7f);
}

class VertexTest : public testing::Test {
 protected:
  void SetUp() override { edmtest::Services(); }
  edmtest::HitStore store;
  /// A slice with y-view hits in planes 2 and 4 (cells 10..15) and x-view hits in planes 3 and 5
  /// (cells 30..40).
  rb::Cluster Slice() {
    rb::Cluster c;
    for (int cell : {10, 12, 15}) c.Add(store.Add(2, cell));
    c.Add(store.Add(4, 11));
    for (int cell : {30, 40}) c.Add(store.Add(3, cell));
    c.Add(store.Add(5, 35));
    return c;
  }
};

TEST_F(VertexTest, MeanCellAndDefault) {
  const rb::Cluster c = Slice();
  EXPECT_EQ(MeanCell(geo::kY, c), 12);
  EXPECT_EQ(MeanCell(geo::kX, c), 35);
  int plane = -1, cell = -1, other = -1;
  DefaultVertex(c, plane, cell, other);
  EXPECT_EQ(plane, 2);
  EXPECT_EQ(cell, 12);
  EXPECT_EQ(other, 35);
}

TEST_F(VertexTest, VertexToPlaneAndCell) {
  const rb::Cluster c = Slice();
  const geo::Geometry& g = edmtest::Geom();
  ASSERT_EQ(g.Plane(6)->View(), geo::kY);
  struct Case {
    const char* what;
    TVector3 vtx;
    int plane, cell, other;
  } cases[] = {
      {"outside every cell keeps the fallback", TVector3(1e4, 1e4, 1e4), 2, 12, 35},
      // A y-view cell measures y: the x-view cell of plane 7 at the same point is the one holding x.
      {"inside a cell", TVector3(edmtest::Center(7, 20).X(), edmtest::Center(6, 25).Y(), edmtest::Center(6, 25).Z()), 6,
       25, 20},
      {"last plane: no other-view plane after it", edmtest::Center(15, 9), 15, 9, 35},
  };
  for (const Case& k : cases) {
    int plane = -1, cell = -1, other = -1;
    VertexToPlaneAndCell(k.vtx, c, plane, cell, other);
    EXPECT_EQ(plane, k.plane) << k.what;
    EXPECT_EQ(cell, k.cell) << k.what;
    EXPECT_EQ(other, k.other) << k.what;
  }
}

}  // namespace
