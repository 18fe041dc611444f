#include "FuzzyKVertex/ViewMatchAlg.h"

#include <cmath>

#include <gtest/gtest.h>

#include "RecoBase/test/EdmTestServices.h"

namespace {

using fuzz::ViewMatchAlg;
using Profile = std::vector<std::pair<double, double>>;

ViewMatchAlg Alg() { return ViewMatchAlg(fhicl::ParameterSet()); }

TEST(ViewMatchAlg, Kuiper)
{
  Profile ramp;
  for (int k = 0; k < 30; ++k) ramp.emplace_back(0.4 * k, 1 + k % 4);  // entries under 0.5 cm apart
  double total = 0;
  for (auto& [s, e] : ramp) total += e;
  Profile shifted = ramp;
  for (auto& [s, e] : shifted) s += 3;

  ViewMatchAlg alg = Alg();
  // Identical profiles: ties take the x entry first, so the largest single entry's share remains.
  EXPECT_DOUBLE_EQ(alg.KuiperTest(ramp, ramp, 0, total, total), 4 / total);
  EXPECT_DOUBLE_EQ(alg.KuiperTest(ramp, shifted, 0, total, total), 4 / total);
  ASSERT_EQ(alg.ksshift.size(), 2u);
  EXPECT_EQ(alg.ksshift[1], 3);
  // The scan is centred on the given shift: 49 values from shift - 12 to shift + 12.
  EXPECT_DOUBLE_EQ(alg.KuiperTest(ramp, shifted, 15, total, total), 4 / total);
  EXPECT_EQ(alg.ksshift[2], 3);
  EXPECT_GT(alg.KuiperTest(ramp, shifted, 16, total, total), 4 / total);
  EXPECT_EQ(alg.ksshift[3], 4);
  // A zero total records nothing.
  EXPECT_EQ(alg.KuiperTest(ramp, ramp, 0, 0, total), -1);
  EXPECT_EQ(alg.KuiperTest(ramp, ramp, 0, total, -1), -1);
  EXPECT_EQ(alg.ksshift.size(), 4u);
}

TEST(ViewMatchAlg, PairDirection)
{
  struct Case {
    const char* what;
    TVector3 x, y, expected;
  } cases[] = {
    {"forward", {0.6, 0, 0.8}, {0, 0.6, 0.8}, TVector3(0.6 / 0.8, 0.6 / 0.8, 1).Unit()},
    {"both backward", {0.6, 0, -0.8}, {0, -0.6, -0.8}, TVector3(0.6 / 0.8, -0.6 / 0.8, -1).Unit()},
    {"one backward: z stays positive", {0.6, 0, -0.8}, {0, 0.6, 0.8}, TVector3(0.6 / 0.8, 0.6 / 0.8, 1).Unit()},
    {"x prong along the planes", {1, 0, 0}, {0, 0.6, 0.8}, {1, 0, 0}},
    {"y prong along the planes, backward", {0, 0, -1}, {0, -1, 0}, {0, -1, 0}},
    {"both along the planes", {-1, 0, 0}, {0, 1, 0}, TVector3(-1, 1, 0).Unit()},
    {"both along z", {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const TVector3 d = ViewMatchAlg::PairDirection(c.x, c.y);
    EXPECT_NEAR(d.X(), c.expected.X(), 1e-12) << c.what;
    EXPECT_NEAR(d.Y(), c.expected.Y(), 1e-12) << c.what;
    EXPECT_NEAR(d.Z(), c.expected.Z(), 1e-12) << c.what;
  }
}

// Two-dimensional prongs of the test detector (even planes measure y, odd planes x), starting at
// the first hit's cell centre and pointing at the last one unless told otherwise.
struct Prongs {
  edmtest::HitStore store;
  rb::Prong Make(geo::View_t view, std::vector<std::pair<unsigned short, unsigned short>> cells, int id = 0,
                 double dirZ = 0)
  {
    art::PtrVector<rb::CellHit> hits;
    for (auto [p, c] : cells) hits.push_back(store.Add(p, c, 30));
    const TVector3 a = edmtest::Center(cells.front().first, cells.front().second);
    const TVector3 b = edmtest::Center(cells.back().first, cells.back().second);
    const double v0 = view == geo::kX ? a.X() : a.Y();
    const double dv = view == geo::kX ? b.X() - a.X() : b.Y() - a.Y();
    return rb::Prong(hits, view, v0, a.Z() - 1, dv, dirZ != 0 ? dirZ : b.Z() - a.Z() + 1, id);
  }
};

std::vector<std::pair<unsigned short, unsigned short>> Line(unsigned short p0, unsigned short p1, int c0, int dc)
{
  std::vector<std::pair<unsigned short, unsigned short>> cells;
  for (unsigned short p = p0; p <= p1; p += 2) cells.emplace_back(p, c0 + dc * (p - p0) / 2);
  return cells;
}

TEST(ViewMatchAlg, PairsOfOneTrack)
{
  edmtest::Services();
  Prongs pr;
  ViewMatchAlg alg = Alg();
  // Track 1 rises in x and y, track 2 falls in both; each view sees both.
  alg.LoadProngs({pr.Make(geo::kX, Line(1, 13, 20, 2), 7), pr.Make(geo::kX, Line(1, 13, 40, -2), 8),
                  pr.Make(geo::kY, Line(2, 14, 20, 2), 9), pr.Make(geo::kY, Line(2, 14, 40, -2), 10),
                  rb::Prong()});
  ASSERT_EQ(alg.fXProngs.size(), 2u);
  ASSERT_EQ(alg.fYProngs.size(), 2u);
  alg.Matching();
  ASSERT_EQ(alg.fMatchedProngs.size(), 2u);
  EXPECT_TRUE(alg.fUnmatchedProngs.empty());
  for (const rb::Prong& m : alg.fMatchedProngs) {
    EXPECT_EQ(m.View(), geo::kXorY);
    EXPECT_EQ(m.NCell(), 14u);
    EXPECT_NEAR(m.Dir().Mag(), 1, 1e-12);
    const bool rising = m.ID() == 7;
    ASSERT_TRUE(m.ID() == 7 || m.ID() == 8);
    // Each prong is used once and with its own partner: signs of x and y agree.
    EXPECT_EQ(m.Dir().X() > 0, rising);
    EXPECT_EQ(m.Dir().Y() > 0, rising);
    EXPECT_EQ(m.Start().X(), alg.fXProngs[rising ? 0 : 1].Start().X());
    EXPECT_EQ(m.Start().Y(), alg.fYProngs[rising ? 0 : 1].Start().Y());
  }
  EXPECT_EQ(alg.ksshift.size(), 4u);
}

TEST(ViewMatchAlg, UnpairedProngs)
{
  edmtest::Services();
  enum YProng { kNone, kOnePlane, kTrack, kBackward };
  struct Case {
    const char* what;
    bool withX;
    YProng y;
    std::size_t matched, unmatched;
  } cases[] = {
    {"no y prongs", true, kNone, 0, 2},
    {"no x prongs", false, kOnePlane, 0, 1},
    {"opposite z directions", true, kBackward, 0, 3},
    {"one y for two x", true, kTrack, 1, 1},
  };
  for (const Case& c : cases) {
    Prongs pr;
    std::vector<rb::Prong> in;
    if (c.withX) {
      in.push_back(pr.Make(geo::kX, Line(1, 13, 20, 2), 1));
      in.push_back(pr.Make(geo::kX, {{5, 30}, {5, 31}, {5, 33}}, 2));  // in one plane
    }
    if (c.y == kOnePlane) in.push_back(pr.Make(geo::kY, {{6, 30}, {6, 32}}, 3));
    if (c.y == kTrack) in.push_back(pr.Make(geo::kY, Line(2, 14, 20, 2), 3));
    if (c.y == kBackward) in.push_back(pr.Make(geo::kY, Line(2, 14, 20, 2), 3, -1));
    const bool withY = c.y != kNone;
    const std::vector<rb::Prong> loaded = in;
    ViewMatchAlg alg = Alg();
    alg.LoadProngs(in);
    alg.Matching();
    EXPECT_EQ(alg.fMatchedProngs.size(), c.matched) << c.what;
    ASSERT_EQ(alg.fUnmatchedProngs.size(), c.unmatched) << c.what;
    for (const rb::Prong& u : alg.fUnmatchedProngs) EXPECT_NE(u.View(), geo::kXorY) << c.what;
    if (!c.withX) {
      // Without x prongs nothing repairs the y prongs.
      EXPECT_EQ(alg.fUnmatchedProngs[0].Dir(), loaded[0].Dir()) << c.what;
    }
    if (c.withX && !withY) {
      // The one-plane x prong now points from its start to the far corner of its hits.
      const rb::Prong& one = alg.fUnmatchedProngs[1];
      const double h = edmtest::Geom().Plane(0)->Cell(0)->HalfW();
      const TVector3 want = TVector3(one.MaxX() + h - one.Start().X(), 0, one.MaxZ() + h - one.Start().Z()).Unit();
      EXPECT_NEAR(one.Dir().X(), want.X(), 1e-12) << c.what;
      EXPECT_NEAR(one.Dir().Z(), want.Z(), 1e-12) << c.what;
    }
  }
}

}  // namespace
