// The path-length rule on the tiny far detector (16 planes, 64 cells each): which quality each
// cell gets, its path, the channel form, and the candidates a track leaves in a plane it skipped.
#include "CalibrationUtil/PathEstimates.h"

#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"

namespace {

using Pairs = std::vector<std::pair<unsigned, unsigned>>;

class PathEstimatesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sGeom = new geo::GeometryBase(geotest::Config(geotest::Gdml("far-tiny16"))); }
  static void TearDownTestSuite()
  {
    delete sGeom;
    sGeom = nullptr;
  }
  static const geo::CellGeo& Cell(unsigned p, unsigned c) { return *sGeom->Plane(p)->Cell(int(c)); }
  static geo::GeometryBase* sGeom;
};

geo::GeometryBase* PathEstimatesTest::sGeom = nullptr;

TEST_F(PathEstimatesTest, QualityAndPathOfEachCell)
{
  const TVector3 dir = TVector3(0.3, 0.4, 0.8).Unit();
  const unsigned px = sGeom->Plane(2)->View() == geo::kX ? 2 : 3;  // a plane of the x view
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double avgX = geo::AverageCellPathLength(geo::kX, dir.X(), dir.Y(), dir.Z());
  struct Case {
    const char* what;
    Pairs pairs;
    TVector3 dir;
    std::size_t index;  // the entry checked
    calib::EPathQuality quality;
    double path;  // < 0: not checked
  } cases[] = {
    {"both same-plane neighbours", {{px, 4}, {px, 5}, {px, 6}}, dir, 1, calib::kXYAdjacents,
     2 * Cell(px, 5).HalfW() / std::fabs(dir.X())},
    {"an end cell of the run of three", {{px, 4}, {px, 5}, {px, 6}}, dir, 0, calib::kAverage, avgX},
    {"planes before and after", {{px - 1, 9}, {px, 5}, {px + 1, 30}}, dir, 1, calib::kZAdjacents,
     2 * Cell(px, 5).HalfD() / std::fabs(dir.Z())},
    {"same plane wins over planes", {{px - 1, 9}, {px, 4}, {px, 5}, {px, 6}, {px + 1, 2}}, dir, 2,
     calib::kXYAdjacents, 2 * Cell(px, 5).HalfW() / std::fabs(dir.X())},
    {"alone", {{px, 20}}, dir, 0, calib::kAverage, avgX},
    {"neighbours but no x component", {{px, 4}, {px, 5}, {px, 6}}, TVector3(0, 0.6, 0.8), 1, calib::kBadTrack, 0},
    {"planes but no z component", {{px - 1, 9}, {px, 5}, {px + 1, 30}}, TVector3(0.6, 0.8, 0), 1, calib::kBadTrack, 0},
    {"direction not finite", {{px, 20}}, TVector3(nan, 0, 1), 0, calib::kBadTrack, 0},
    {"zero direction", {{px, 20}}, TVector3(0, 0, 0), 0, calib::kBadTrack, 0},
  };
  for (const Case& c : cases) {
    std::vector<calib::EPathQuality> q;
    const std::vector<double> paths = calib::BestPathEstimates(*sGeom, c.pairs, c.dir, q, {});
    ASSERT_EQ(paths.size(), c.pairs.size()) << c.what;
    ASSERT_EQ(q.size(), c.pairs.size()) << c.what;
    EXPECT_EQ(q[c.index], c.quality) << c.what;
    EXPECT_NEAR(paths[c.index], c.path, 1e-9) << c.what;

    // Channel mode: the same answers from the channel list.
    std::vector<geo::OfflineChan> chans;
    for (const auto& [p, cell] : c.pairs) chans.emplace_back(p, cell);
    std::vector<calib::EPathQuality> qc;
    const std::vector<double> pathsC = calib::BestPathEstimates(*sGeom, {}, c.dir, qc, chans);
    EXPECT_EQ(qc, q) << c.what;
    EXPECT_EQ(pathsC.size(), paths.size()) << c.what;
  }
}

TEST_F(PathEstimatesTest, CandidatesInASkippedPlane)
{
  // A straight line through planes 2..10; the hits of plane 6 are missing (below threshold).
  const TVector3 start(10, -20, 0), dir = TVector3(0.5, 0.7, 1).Unit();
  Pairs pairs;
  std::set<std::pair<unsigned, unsigned>> truth;  // every cell the line's crossing through each plane touches
  for (unsigned p = 2; p <= 10; ++p) {
    const geo::PlaneGeo& plane = *sGeom->Plane(p);
    for (unsigned c = 0; c < plane.Ncells(); ++c) {
      const geo::CellGeo& cell = *plane.Cell(int(c));
      double xyz[3];
      cell.GetCenter(xyz);
      const double zs[2] = {xyz[2] - cell.HalfD(), xyz[2] + cell.HalfD()};
      double lo = 1e9, hi = -1e9;
      for (double z : zs) {
        const TVector3 at = start + dir * ((z - start.Z()) / dir.Z());
        const double u = plane.View() == geo::kX ? at.X() : at.Y();
        lo = std::min(lo, u);
        hi = std::max(hi, u);
      }
      const double u = plane.View() == geo::kX ? xyz[0] : xyz[1];
      if (u + cell.HalfW() >= lo && u - cell.HalfW() <= hi) {
        truth.insert({p, c});
        if (p != 6) pairs.push_back({p, c});
      }
    }
  }
  std::vector<calib::EPathQuality> q;
  std::vector<double> paths;
  std::vector<geo::OfflineChan> chans;
  calib::FindBelowThresholdCalibCandidates(*sGeom, pairs, dir, q, paths, chans);
  ASSERT_EQ(q.size(), chans.size());
  ASSERT_EQ(paths.size(), chans.size());
  // The line is fitted through cell centres, so at the ends of the track it may graze one more
  // cell beside the true crossing; in the skipped plane it finds every crossed cell.
  std::set<std::pair<unsigned, unsigned>> found;
  for (std::size_t i = 0; i < chans.size(); ++i) {
    found.insert({chans[i].Plane(), chans[i].Cell()});
    EXPECT_NE(q[i], calib::kBadTrack);
    const bool besideTruth = truth.count({chans[i].Plane(), chans[i].Cell() + 1u}) ||
                             (chans[i].Cell() > 0 && truth.count({chans[i].Plane(), chans[i].Cell() - 1u}));
    EXPECT_TRUE(truth.count({chans[i].Plane(), chans[i].Cell()}) || besideTruth) << chans[i];
  }
  for (const auto& t : truth)
    if (t.first == 6) EXPECT_TRUE(found.count(t)) << "plane 6 cell " << t.second;

  // A line along z through one cell per plane: exactly the skipped plane's cell, Z-adjacent.
  Pairs straight;
  std::pair<unsigned, unsigned> skipped;
  for (unsigned p = 2; p <= 10; ++p) {
    const unsigned c = 20;
    if (p == 6) skipped = {p, c};
    else straight.push_back({p, c});
  }
  calib::FindBelowThresholdCalibCandidates(*sGeom, straight, TVector3(0, 0, 1), q, paths, chans);
  ASSERT_EQ(chans.size(), 1u);
  EXPECT_EQ(chans[0], geo::OfflineChan(skipped.first, skipped.second));
  EXPECT_EQ(q[0], calib::kZAdjacents);
  EXPECT_NEAR(paths[0], 2 * Cell(6, 20).HalfD(), 1e-9);

  // No pairs: no candidates, and the lists are emptied.
  calib::FindBelowThresholdCalibCandidates(*sGeom, {}, dir, q, paths, chans);
  EXPECT_TRUE(chans.empty());
  EXPECT_TRUE(q.empty());
}

}  // namespace
