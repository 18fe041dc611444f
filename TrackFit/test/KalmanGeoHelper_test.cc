// The geometry helper of two-view tracks on the generated far, near and prototype geometries:
// the cell walk against a brute-force scan and against the geometry's own fast line count, the
// chord table, the miss model and the plane matching.
#include "TrackFit/KalmanGeoHelper.h"
#include "TrackFit/LocatedChan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BadChanList/BadChanList.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

using Chan = geo::OfflineChan;

/// One loaded geometry per file for the whole test programme (loading the far detector is slow).
const geo::GeometryBase& Geom(const std::string& name)
{
  static std::map<std::string, std::unique_ptr<geo::GeometryBase>> loaded;
  auto& g = loaded[name];
  if (!g) g = std::make_unique<geo::GeometryBase>(geotest::Config(geotest::Gdml(name)));
  return *g;
}

struct Box {
  double z, v, dz, dv;
};
Box CellBox(const geo::GeometryBase& g, int p, int c)
{
  const geo::PlaneGeo* plane = g.Plane(p);
  const geo::CellGeo* cell = plane->Cell(c);
  double xyz[3];
  cell->GetCenter(xyz);
  return {xyz[2], plane->View() == geo::kY ? xyz[1] : xyz[0], plane->Cell(0)->HalfD(), cell->HalfW()};
}

/// Every cell of `view` whose plane slab and width overlap the (already clamped) segment,
/// widened by `eps` (negative: narrowed), scanning all planes and cells in order.
std::vector<Chan> BruteForce(const geo::GeometryBase& g, geo::View_t view, double va, double za, double vb,
                             double zb, double eps = 0)
{
  if (za > zb) std::swap(za, zb), std::swap(va, vb);
  std::vector<Chan> out;
  for (unsigned p = 0; p < g.NPlanes(); ++p) {
    if (g.Plane(p)->View() != view) continue;
    const Box s = CellBox(g, p, 0);
    const double zlo = std::max(s.z - s.dz, za), zhi = std::min(s.z + s.dz, zb);
    if (zlo > zhi + eps) continue;
    double vlo = va, vhi = vb;
    if (zb > za) {
      vlo = va + (zlo - za) * (vb - va) / (zb - za);
      vhi = va + (zhi - za) * (vb - va) / (zb - za);
    }
    if (vlo > vhi) std::swap(vlo, vhi);
    for (unsigned c = 0; c < g.Plane(p)->Ncells(); ++c) {
      const Box b = CellBox(g, p, c);
      if (vhi + eps >= b.v - b.dv && vlo - eps <= b.v + b.dv) out.emplace_back(p, c);
    }
  }
  return out;
}

/// The segment moved into the detector as the helper does it.
void Clamp(const geo::GeometryBase& g, geo::View_t view, double& vi, double& zi, double& vf, double& zf)
{
  TVector3 a = view == geo::kY ? TVector3(0, vi, zi) : TVector3(vi, 0, zi);
  TVector3 b = view == geo::kY ? TVector3(0, vf, zf) : TVector3(vf, 0, zf);
  geo::ClampRayToDetectorVolume(&a, &b, &g);
  vi = view == geo::kY ? a.Y() : a.X(), zi = a.Z();
  vf = view == geo::kY ? b.Y() : b.X(), zf = b.Z();
}

class WalkTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WalkTest, ListingMatchesScanAndFastCount)
{
  const geo::GeometryBase& g = Geom(GetParam());
  const trk::KalmanGeoHelper helper(g, nullptr, false);
  std::mt19937 rng(17);
  const double W = g.DetHalfWidth(), H = g.DetHalfHeight(), L = g.DetLength();
  for (int i = 0; i < 150; ++i) {
    const geo::View_t view = i % 2 ? geo::kY : geo::kX;
    const double hv = view == geo::kY ? H : W;
    // Mostly inside; every fifth segment runs beyond the detector and must be clamped.
    const double over = i % 5 == 0 ? 1.3 : 0.98;
    std::uniform_real_distribution<double> uv(-hv * over, hv * over), uz(L * (1 - over), L * over);
    double vi = uv(rng), zi = uz(rng), vf = uv(rng), zf = uz(rng);
    if (i % 7 == 0) zf = zi + 0.01 * (zf - zi);  // nearly along the planes

    std::vector<Chan> cells;
    std::vector<double> dist;
    const int n = helper.CountMissedCellsOnLine(view, vi, zi, vf, zf, cells, dist);
    ASSERT_EQ(n, static_cast<int>(cells.size()));
    ASSERT_EQ(cells.size(), dist.size());

    double cvi = vi, czi = zi, cvf = vf, czf = zf;
    Clamp(g, view, cvi, czi, cvf, czf);
    EXPECT_EQ(cells, BruteForce(g, view, cvi, czi, cvf, czf)) << GetParam() << " segment " << i;

    double za = czi, va = cvi, zb = czf, vb = cvf;
    if (za > zb) std::swap(za, zb), std::swap(va, vb);
    std::vector<double> pos(2);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const Box b = CellBox(g, cells[k].Plane(), cells[k].Cell());
      EXPECT_DOUBLE_EQ(dist[k], std::sqrt(helper.BestTrackPoint(b.z, b.v, b.dz, b.dv, pos, za, va, zb - za, vb - va)));
    }

    // The geometry's own count is an independent algorithm: it must agree up to cells the line
    // only grazes.
    std::vector<Chan> fast;
    g.CountCellsOnLineFast(view, cvi, czi, cvf, czf, fast);
    const std::set<Chan> fastSet(fast.begin(), fast.end());
    for (const Chan& c : BruteForce(g, view, cvi, czi, cvf, czf, -1e-3))
      EXPECT_TRUE(fastSet.count(c)) << GetParam() << " segment " << i << " misses " << c;
    const auto wide = BruteForce(g, view, cvi, czi, cvf, czf, 1e-3);
    const std::set<Chan> wideSet(wide.begin(), wide.end());
    for (const Chan& c : fast) EXPECT_TRUE(wideSet.count(c)) << GetParam() << " segment " << i << " adds " << c;
  }
}

TEST_P(WalkTest, EdgeSegments)
{
  const geo::GeometryBase& g = Geom(GetParam());
  const trk::KalmanGeoHelper helper(g, nullptr, false);
  const double L = g.DetLength();
  // A segment at one z, inside a y plane: every cell between the ends, each a full width.
  unsigned yPlane = 0;
  while (g.Plane(yPlane)->View() != geo::kY) ++yPlane;
  const Box s = CellBox(g, yPlane, 0);
  std::vector<Chan> cells;
  std::vector<double> dist;
  helper.CountMissedCellsOnLine(geo::kY, -50, s.z, 50, s.z, cells, dist);
  ASSERT_FALSE(cells.empty());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    EXPECT_EQ(cells[k].Plane(), yPlane);
    EXPECT_NEAR(dist[k], 2 * CellBox(g, cells[k].Plane(), cells[k].Cell()).dv, 1e-9);
  }

  // Reversed ends give the same lists; a second call appends after the first.
  std::vector<Chan> fwd, rev;
  std::vector<double> dfwd, drev;
  const int n1 = helper.CountMissedCellsOnLine(geo::kX, -30, 0.2 * L, 40, 0.6 * L, fwd, dfwd);
  helper.CountMissedCellsOnLine(geo::kX, 40, 0.6 * L, -30, 0.2 * L, rev, drev);
  EXPECT_EQ(fwd, rev);
  EXPECT_EQ(dfwd, drev);
  const int n2 = helper.CountMissedCellsOnLine(geo::kX, 10, 0.1 * L, 10, 0.3 * L, fwd, dfwd);
  ASSERT_EQ(fwd.size(), static_cast<std::size_t>(n1 + n2));
  EXPECT_TRUE(std::equal(rev.begin(), rev.end(), fwd.begin()));

  // Wholly upstream of every plane: nothing, and the lists are left as they were.
  const std::size_t before = fwd.size();
  EXPECT_EQ(helper.CountMissedCellsOnLine(geo::kX, 0, -500, 10, -300, fwd, dfwd), 0);
  EXPECT_EQ(fwd.size(), before);
}

INSTANTIATE_TEST_SUITE_P(Detectors, WalkTest, ::testing::Values("fardet-2013", "neardet-2013", "rozi-2010"));

TEST(KalmanGeoHelperCount, StopsEarlyAndLeavesOutBadChannels)
{
  const geo::GeometryBase& g = Geom("far-tiny16");
  const double L = g.DetLength();
  const trk::KalmanGeoHelper plain(g, nullptr, false);
  std::vector<Chan> cells;
  std::vector<double> dist;
  const int listed = plain.CountMissedCellsOnLine(geo::kX, -40, 0.05 * L, 30, 0.95 * L, cells, dist);
  ASSERT_GT(listed, 3);
  EXPECT_EQ(plain.CountMissedCellsOnLine(geo::kX, -40, 0.05 * L, 30, 0.95 * L, 100000), listed);
  EXPECT_EQ(plain.CountMissedCellsOnLine(geo::kX, -40, 0.05 * L, 30, 0.95 * L, 0), 1);
  EXPECT_EQ(plain.CountMissedCellsOnLine(geo::kX, -40, 0.05 * L, 30, 0.95 * L, 2), 3);

  art::ActivityRegistry reg;
  const int bad = cells[1].Plane() * 1000 + cells[1].Cell();
  const int low = cells[2].Plane() * 1000 + cells[2].Cell();
  const chaninfo::BadChanList badc(fhicl::ParameterSet::make("BadChannels: [" + std::to_string(bad) +
                                                              "] LowEffChannels: [" + std::to_string(low) + "]"),
                                   reg);
  const trk::KalmanGeoHelper withBad(g, &badc, true);
  EXPECT_EQ(withBad.CountMissedCellsOnLine(geo::kX, -40, 0.05 * L, 30, 0.95 * L, 100000), listed - 2);
  // The listing form ignores channel states.
  std::vector<Chan> again;
  std::vector<double> d2;
  EXPECT_EQ(withBad.CountMissedCellsOnLine(geo::kX, -40, 0.05 * L, 30, 0.95 * L, again, d2), listed);
  EXPECT_THROW(trk::KalmanGeoHelper(g, nullptr, true), cet::exception);
}

TEST(KalmanGeoHelperChord, EveryRowOfTheTable)
{
  const trk::KalmanGeoHelper helper(Geom("far-tiny16"), nullptr, false);
  // Rectangle centred at (z, v) = (10, 20), half-sizes 3 (z) and 2 (v): z in [7, 13], v in [18, 22].
  struct Case {
    const char* name;
    double z0, v0, dz, dv;
    double chord2, bz, bv;
  };
  const Case cases[] = {
    {"dz 0 inside the slab", 9, 0, 0, 1, 16, 9, 20},
    {"dz 0 outside the slab", 20, 0, 0, 1, 0, 20, 20},
    {"rising, through both z faces", 7, 19, 6, 2, 36 + 4, 10, 20},
    {"rising, in at zlo out at vhi", 7, 21, 2, 2, 1 + 1, 7.5, 21.5},
    {"rising, in at vlo out at zhi", 12, 18, 2, 2, 1 + 1, 12.5, 18.5},
    {"rising, in at vlo out at vhi", 10, 18, 1, 4, 1 + 16, 10.5, 20},
    {"rising, passes below", 0, 0, 1, 1, 0, 13, 18},
    {"rising, passes above", 0, 30, 1, 1, 0, 7, 22},
    {"falling, through both z faces", 7, 21, 6, -2, 36 + 4, 10, 20},
    {"falling, in at zlo out at vlo", 7, 19, 2, -2, 1 + 1, 7.5, 18.5},
    {"falling, in at vhi out at zhi", 12, 22, 2, -2, 1 + 1, 12.5, 21.5},
    {"falling, in at vhi out at vlo", 10, 22, 1, -4, 1 + 16, 10.5, 20},
    {"flat above", 0, 25, 1, 0, 0, 10, 22},
    {"falling, passes above", 0, 40, 1, -1, 0, 13, 22},
    {"flat below", 0, 15, 1, 0, 0, 10, 18},
    {"falling, passes below", 0, 10, 1, -1, 0, 7, 18},
  };
  for (const Case& c : cases) {
    std::vector<double> pos(2, -1);
    EXPECT_NEAR(helper.BestTrackPoint(10, 20, 3, 2, pos, c.z0, c.v0, c.dz, c.dv), c.chord2, 1e-9) << c.name;
    EXPECT_NEAR(pos[0], c.bz, 1e-9) << c.name;
    EXPECT_NEAR(pos[1], c.bv, 1e-9) << c.name;
  }
}

TEST(KalmanGeoHelperMiss, ModelPerDetector)
{
  const trk::KalmanGeoHelper far(Geom("fardet-2013"), nullptr, false);
  EXPECT_TRUE(far.fd);
  // Hand-computed from the far-detector coefficients.
  EXPECT_NEAR(far.effpar0(100), 0.2002992249, 1e-10);
  EXPECT_NEAR(far.effpar0(-300), 0.1745742437, 1e-10);
  EXPECT_DOUBLE_EQ(far.CalcMissFrac(std::nextafter(1.5, 0), 0, geo::kX), 1);
  EXPECT_NEAR(far.CalcMissFrac(6, 0, geo::kX), 0.034923425, 1e-9);
  EXPECT_NEAR(far.CalcMissFrac(3.5, 200, geo::kY), 0.1007953316, 1e-9);
  // The path is capped at 6 cm and w clamped to the window.
  EXPECT_DOUBLE_EQ(far.CalcMissFrac(40, 1500, geo::kX), far.CalcMissFrac(6, 700, geo::kX));

  const trk::KalmanGeoHelper near(Geom("neardet-2013"), nullptr, false);
  EXPECT_TRUE(near.nd);
  EXPECT_NEAR(near.effpar2(150), 0.0257383983125, 1e-12);

  const trk::KalmanGeoHelper proto(Geom("rozi-2010"), nullptr, false);
  EXPECT_TRUE(proto.rozi);
  for (double d : {1.5, 2.0, 4.0, 30.0}) EXPECT_EQ(proto.CalcMissFrac(d, 0, geo::kX), 0) << d;
  EXPECT_EQ(proto.CalcMissFrac(1.49, 0, geo::kX), 1);

  // A test-beam geometry is set up as the prototype, with the message and no exception.
  testing::internal::CaptureStderr();
  const trk::KalmanGeoHelper beam(Geom("testbeam-2x2-2block"), nullptr, false);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("This geometry is not rozi, nd, or fd"), std::string::npos);
  EXPECT_FALSE(beam.fd || beam.nd || beam.rozi);
  EXPECT_EQ(beam.CalcMissFrac(3, 0, geo::kX), 0);
  EXPECT_EQ(beam.CalcMissFrac(1, 0, geo::kX), 1);
  std::vector<Chan> cells;
  std::vector<double> dist;
  EXPECT_GT(beam.CountMissedCellsOnLine(geo::kX, -5, 1, 5, beam.fgeom->DetLength() - 1, cells, dist), 0);
}

TEST(KalmanGeoHelperPlanes, MatchingPoints)
{
  const geo::GeometryBase& g = Geom("far-tiny16");
  const trk::KalmanGeoHelper helper(g, nullptr, false);
  const int last = static_cast<int>(g.NPlanes()) - 1;
  // A point in the middle of a cell belongs to its plane even outside the range.
  double c[3];
  g.Plane(5)->Cell(3)->GetCenter(c);
  EXPECT_EQ(helper.MatchTrajectoryToPlane(TVector3(c[0], c[1], c[2]), 8, 12), 5);
  // Upstream of every plane: minplane unchanged.
  EXPECT_EQ(helper.MatchTrajectoryToPlane(TVector3(0, 0, -100), 3, last), 3);

  // Between plane 0 and the next plane of its view.
  const geo::View_t v0 = g.Plane(0)->View();
  const unsigned lo = 0, hi = g.NextPlaneInView(0, +1);
  const Box blo = CellBox(g, lo, 0), bhi = CellBox(g, hi, 0);
  const double mid = ((blo.z + blo.dz) + (bhi.z - bhi.dz)) / 2;
  const int maxInView = static_cast<int>(g.NextPlaneInView(hi, +1));
  // Equidistant from the two faces goes to the lower plane; either side of the middle, the nearer.
  const auto at = [&](double z) { return helper.MatchTrajectoryToPlaneInView(TVector3(0, 0, z), v0, 0, maxInView); };
  if (std::fabs(blo.z + blo.dz - mid) <= std::fabs(bhi.z - bhi.dz - mid)) {
    EXPECT_EQ(at(mid), 0);
  }
  EXPECT_EQ(at(mid - 0.01), 0);
  EXPECT_EQ(at(mid + 0.01), static_cast<int>(hi));
  const TVector3 p(0, 0, mid);
  for (auto [minp, maxp, what] : {std::tuple{1, maxInView, "fgeom->Plane(minplane)->View() == view"},
                                  std::tuple{0, maxInView + 1, "fgeom->Plane(maxplane)->View() == view"}}) {
    try {
      helper.MatchTrajectoryToPlaneInView(p, v0, minp, maxp);
      ADD_FAILURE() << what;
    }
    catch (const cet::exception& e) {
      EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
    }
  }
}

TEST(LocatedChan, Sorts)
{
  std::vector<trk::LocatedChan> chans{{4, 1}, {2, 9}, {4, 0}, {1, 5}, {2, 3}};
  trk::SortByPlane(chans);
  std::vector<int> planes;
  for (const auto& c : chans) planes.push_back(c.Plane());
  EXPECT_EQ(planes, (std::vector<int>{1, 2, 2, 4, 4}));
  std::multiset<std::pair<int, int>> all;
  for (const auto& c : chans) all.insert({c.Plane(), c.Cell()});
  EXPECT_EQ(all, (std::multiset<std::pair<int, int>>{{4, 1}, {2, 9}, {4, 0}, {1, 5}, {2, 3}}));
  trk::SortByCell(chans);
  for (std::size_t i = 1; i < chans.size(); ++i) EXPECT_LE(chans[i - 1].Cell(), chans[i].Cell());

  trk::LocatedChan lc(70000, 3);  // narrowed to 16 bits
  EXPECT_EQ(lc.Plane(), static_cast<unsigned short>(70000));
  lc.SetCenter(1, 2, 3);
  lc.SetHalfWidths(0.5, 0.6, 0.7);
  double xyz[3], d[3];
  lc.GetCenter(xyz);
  lc.GetHalfWidths(d);
  EXPECT_EQ(xyz[2], 3);
  EXPECT_EQ(d[1], 0.6);
  EXPECT_TRUE(lc.GetHit().isNull());
}

}  // namespace
