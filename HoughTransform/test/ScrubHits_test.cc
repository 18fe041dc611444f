#include "HoughTransform/ScrubHits.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"

namespace {

class ScrubHitsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sGeom = new geo::GeometryBase(geotest::Config(geotest::Gdml("far-tiny16"))); }
  static void TearDownTestSuite()
  {
    delete sGeom;
    sGeom = nullptr;
  }

  /// Hits at (plane, cell); the result lists the indices kept.
  std::vector<int> Scrub(const std::vector<std::pair<int, int>>& cells, double maxGap,
                         const std::set<std::pair<int, int>>& bad = {})
  {
    fHits.clear();
    fHits.reserve(cells.size());
    for (auto [p, c] : cells) {
      rb::CellHit h;
      h.SetPlane(static_cast<unsigned short>(p));
      h.SetCell(static_cast<unsigned short>(c));
      h.SetView(sGeom->Plane(p)->View());
      fHits.push_back(h);
    }
    art::PtrVector<rb::CellHit> ptrs;
    for (std::size_t i = 0; i < fHits.size(); ++i) ptrs.push_back(art::Ptr<rb::CellHit>(art::ProductID(1), &fHits[i], i));
    const auto kept =
      hough::ScrubHits(ptrs, maxGap, *sGeom, [&bad](int p, int c) { return bad.count({p, c}) != 0; });
    std::vector<int> idx;
    for (const auto& k : kept) idx.push_back(static_cast<int>(k.key()));
    return idx;
  }

  static double Dist(int p1, int c1, int p2, int c2)
  {
    double a[3], b[3];
    sGeom->Plane(p1)->Cell(c1)->GetCenter(a);
    sGeom->Plane(p2)->Cell(c2)->GetCenter(b);
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
  }

  static geo::GeometryBase* sGeom;
  std::vector<rb::CellHit> fHits;
};

geo::GeometryBase* ScrubHitsTest::sGeom = nullptr;

TEST_F(ScrubHitsTest, Cases)
{
  const double d5 = Dist(0, 0, 0, 5);   // five cells apart in one plane
  const double d14 = Dist(0, 20, 0, 34);
  std::set<std::pair<int, int>> between;  // cells 1..19 of plane 0
  for (int c = 1; c < 20; ++c) between.insert({0, c});
  std::set<std::pair<int, int>> allBad;
  for (int c = 0; c <= 5; ++c) allBad.insert({0, c});
  std::set<std::pair<int, int>> plane2;  // the same-view plane between planes 0 and 4, and the
  for (int p = 1; p <= 3; ++p) plane2.insert({p, 5});  // other view's planes, which never count

  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> cells;
    double maxGap;
    std::set<std::pair<int, int>> bad;
    std::vector<int> kept;
  } cases[] = {
    {"a pair just inside the gap", {{0, 0}, {0, 5}}, d5 + 0.1, {}, {0, 1}},
    {"a pair exactly at the gap", {{0, 0}, {0, 5}}, d5, {}, {}},
    {"every channel of the box bad: kept whatever the distance", {{0, 0}, {0, 5}}, 1, allBad, {0, 1}},
    {"a lone hit of its view", {{0, 0}, {1, 3}, {1, 4}}, 100, {}, {1, 2}},
    // Hit 1 is kept because hit 0 chose it, although its own nearest (hit 2) is too far.
    {"a kept neighbour is not tested again", {{0, 0}, {0, 20}, {0, 34}}, d14 - 0.1, between, {0, 1}},
    // Planes 0, 2, 4 count (one bad of three); 1 and 3 belong to the other view's steps.
    {"planes counted in steps of two", {{0, 5}, {4, 5}}, Dist(0, 5, 4, 5) * 2 / 3 + 0.01, plane2, {0, 1}},
    {"the same without the bad channel", {{0, 5}, {4, 5}}, Dist(0, 5, 4, 5) * 2 / 3 + 0.01, {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Scrub(c.cells, c.maxGap, c.bad), c.kept) << c.what;
}

}  // namespace
