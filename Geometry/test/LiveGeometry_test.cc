// The live-geometry service on the generated far and near detectors: status grid, bad boxes,
// instrumented region, distance and muon-catcher queries, and the per-event digit counts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "BadChanList/BadChanList.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RawData/RawDigit.h"
#include "RunHistoryService/RunHistoryService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "art/Testing/TestJob.h"
#include "cetlib_except/exception.h"

namespace geo {
// Reaches the grid and the boxes, as the framework hooks and the run history would set them.
class LiveGeometryTestAccess {
public:
  using Box = LiveGeometry::BadBox;
  static void setStatus(LiveGeometry& lg, int d, int p, int s) { lg.fDCMs[p][d] = s; }
  static void allStatus(LiveGeometry& lg, int s)
  {
    for (auto& row : lg.fDCMs)
      for (int& v : row) v = s;
  }
  static void fill(LiveGeometry& lg) { lg.FillBadBoxes(); }
  static void rebuildGrid(LiveGeometry& lg)
  {
    allStatus(lg, 1);
    lg.GetRHInfo();
    if (lg.fCheckBadChan) lg.GetBCInfo();
  }
  static std::vector<Box>& boxes(LiveGeometry& lg, bool yz) { return yz ? lg.fBadBoxYZ : lg.fBadBoxXZ; }
  static double edge(LiveGeometry& lg, int i)
  {
    const double e[8] = {lg.fEdgeFrontXZ, lg.fEdgeBackXZ, lg.fEdgeXMinusXZ, lg.fEdgeXPlusXZ,
                         lg.fEdgeFrontYZ, lg.fEdgeBackYZ, lg.fEdgeTopYZ,    lg.fEdgeBottomYZ};
    return e[i];
  }
  static bool walk(LiveGeometry& lg, const TVector3& v, const TVector3& dir, float badDist, double& edge,
                   double nextBad, double& dead)
  {
    return lg.walk(v, dir, badDist, edge, nextBad, dead);
  }
  // The walk exactly as first written: the live test at every one of up to 100000 steps.
  static bool naiveWalk(LiveGeometry& lg, const TVector3& vertex, const TVector3& dir, float badDist,
                        double& distToEdge, double distToNextBad, double& distDead)
  {
    int code;
    bool liveYet = lg.classify(vertex, code);
    TVector3 pos = vertex + static_cast<double>(badDist) * dir;
    const double ss = 0.1;
    for (int i = 0; i < 100000; ++i) {
      pos += ss * dir;
      if (lg.classify(pos, code)) {
        liveYet = true;
      } else if (liveYet) {
        if (code == 0 || code == 2 || code == 4 || code == 5) {
          if (distToNextBad == 0) distToEdge = static_cast<double>(badDist) + i * ss;
          return true;
        }
        if (code == 3) distDead += ss;
        else if (code == 1) distDead += ss / 2;
      } else {
        distDead += code >= 3 ? ss : ss / 2;
      }
    }
    distToEdge = -5;
    return false;
  }
};
}  // namespace geo

namespace {

using geo::LiveGeometry;
using Access = geo::LiveGeometryTestAccess;

fhicl::ParameterSet Pset(const std::string& text) { return fhicl::ParameterSet::make(text); }

std::string GeometryConfig(const std::string& gdml)
{
  return "#include \"Geometry/geometry.fcl\"\n g: @local::standard_geometry_fd\n g.GDML: \"" + gdml + "\"";
}

// The services of one detector in a standalone registry, moved to simulated run 1.
struct Detector {
  art::ServiceRegistry reg;
  LiveGeometry* lg = nullptr;
  Detector(const std::string& gdml, const std::string& lgKeys, const std::string& badKeys = "")
  {
    auto& act = reg.activityRegistry();
    reg.add(std::make_unique<geo::Geometry>(Pset(GeometryConfig(gdml)).get<fhicl::ParameterSet>("g"), act));
    auto rh = std::make_unique<onyx::dbi::RunHistoryService>(Pset(""), act);
    rh->BeginRun(1, art::ServiceHandle<geo::Geometry>()->DetId());
    reg.add(std::move(rh));
    auto bcl = std::make_unique<chaninfo::BadChanList>(Pset(badKeys), act);
    bcl->LoadRun(1);
    reg.add(std::move(bcl));
    auto live = std::make_unique<LiveGeometry>(
        Pset("RawDigitLabel: \"daq\" CalHitLabel: \"calhit\" Verbose: false " + lgKeys), act);
    lg = live.get();
    reg.add(std::move(live));
  }
};

const char* kFar = "Geometry/gdml/fardet-2013.gdml";
const char* kNear = "Geometry/gdml/neardet-2013.gdml";
const char* kQuiet = "EventCheck: false CheckBadChannels: false";

class FarDetector : public ::testing::Test {
protected:
  static void SetUpTestSuite() { det = new Detector(kFar, kQuiet); }
  static void TearDownTestSuite() { delete det; det = nullptr; }
  void SetUp() override
  {
    lg().NumBadBoxesX();  // set up
    Access::allStatus(lg(), 1);
    Access::fill(lg());
  }
  static LiveGeometry& lg() { return *det->lg; }
  static Detector* det;
};
Detector* FarDetector::det = nullptr;

TEST_F(FarDetector, SimulatedRunIsLiveEverywhere)
{
  Access::rebuildGrid(lg());
  for (int d = 1; d <= 14; ++d)
    for (int m = 1; m <= 12; ++m) ASSERT_EQ(lg().DCMStatus(d, m), 1) << d << " " << m;
  Access::fill(lg());
  EXPECT_EQ(lg().NumBadBoxesX(), 0);
  EXPECT_EQ(lg().NumBadBoxesY(), 0);
  // The edges enclose the detector's planes.
  EXPECT_LT(Access::edge(lg(), 0), Access::edge(lg(), 1));
  EXPECT_LT(Access::edge(lg(), 2), Access::edge(lg(), 3));
  EXPECT_LT(Access::edge(lg(), 7), Access::edge(lg(), 6));
  EXPECT_EQ(lg().GetBadBoxCorner(false, 5, 0), -999);  // any index: the coordinate decides first
  EXPECT_THROW(lg().GetBadBoxCorner(false, 1, 0), cet::exception);  // no boxes in a live detector
}

TEST_F(FarDetector, RunHistoryThresholds)
{
  auto& rh = *art::ServiceHandle<onyx::dbi::RunHistoryService>();
  auto& db = const_cast<onyx::dbi::RunHistory::DiBlock&>(rh.GetDiBlock(6, false));
  db.dcm[2].nInstrumentedFEBs = 57;
  db.dcm[3].nInstrumentedFEBs = 56;
  Access::rebuildGrid(lg());
  EXPECT_EQ(lg().DCMStatus(7, 3), 1);
  EXPECT_EQ(lg().DCMStatus(7, 4), 2);
  db.dcm[2].nInstrumentedFEBs = db.dcm[3].nInstrumentedFEBs = 64;
  Access::rebuildGrid(lg());
  EXPECT_EQ(lg().DCMStatus(7, 4), 1);
}

struct BoxCase {
  const char* name;
  std::vector<std::array<int, 3>> status;  // diblock index, position, status
  int nXZ, nYZ;
  int firstType;
  bool firstEdge;
};

TEST_F(FarDetector, BadBoxes)
{
  std::vector<std::array<int, 3>> firstDiblockXZ, threeDiblocksXZ;
  for (int p = 0; p < 6; ++p) {
    firstDiblockXZ.push_back({0, p, 2});
    for (int d = 0; d < 3; ++d) threeDiblocksXZ.push_back({d, p, 2});
  }
  const std::vector<BoxCase> cases = {
      {"inner bad DCM", {{6, 2, 0}}, 1, 0, 1, false},
      {"lowest position", {{6, 0, 0}}, 1, 0, 1, true},
      {"last diblock", {{13, 2, 0}}, 1, 0, 1, true},
      {"uninstrumented y DCM", {{6, 8, 2}}, 0, 1, 0, false},
      {"first diblock's x view", firstDiblockXZ, 1, 0, 0, true},
      {"three diblocks' x view", threeDiblocksXZ, 1, 0, 0, true},
  };
  for (const BoxCase& c : cases) {
    Access::allStatus(lg(), 1);
    for (auto [d, p, s] : c.status) Access::setStatus(lg(), d, p, s);
    Access::fill(lg());
    ASSERT_EQ(lg().NumBadBoxesX(), c.nXZ) << c.name;
    ASSERT_EQ(lg().NumBadBoxesY(), c.nYZ) << c.name;
    const auto& box = Access::boxes(lg(), c.nXZ == 0).front();
    EXPECT_EQ(box.type, static_cast<unsigned>(c.firstType)) << c.name;
    EXPECT_EQ(box.edge, c.firstEdge) << c.name;
    EXPECT_LT(box.Z1, box.Z2) << c.name;
    EXPECT_LT(box.XY1, box.XY2) << c.name;
  }
  // The region boxes span their diblocks' x planes: 1 ... 63, and 1 ... 191.
  auto& g = *art::ServiceHandle<geo::Geometry>();
  double c[3];
  g.Plane(191)->Cell(0)->GetCenter(c, 0);
  EXPECT_FLOAT_EQ(lg().GetBadBoxCorner(false, 4, 0), static_cast<float>(c[2] + 3.5));
  Access::allStatus(lg(), 1);
  for (auto [d, p, s] : firstDiblockXZ) Access::setStatus(lg(), d, p, s);
  Access::fill(lg());
  g.Plane(63)->Cell(0)->GetCenter(c, 0);
  EXPECT_FLOAT_EQ(lg().GetBadBoxCorner(false, 4, 0), static_cast<float>(c[2] + 3.5));
  g.Plane(1)->Cell(383)->GetCenter(c, 0);
  EXPECT_FLOAT_EQ(lg().GetBadBoxCorner(false, 3, 0), static_cast<float>(c[2] - 3.5));
}

TEST_F(FarDetector, LiveCodesAndAxisDistances)
{
  const double front = std::min(Access::edge(lg(), 0), Access::edge(lg(), 4));
  const double back = std::max(Access::edge(lg(), 1), Access::edge(lg(), 5));
  const TVector3 centre(0, 0, (front + back) / 2);
  int code = -1;
  EXPECT_TRUE(lg().IsPointLiveInfo(centre, code));
  EXPECT_EQ(code, 0);
  // Outside the +x edge.
  const TVector3 outside(Access::edge(lg(), 3) + 0.1, 0, centre.Z());
  EXPECT_FALSE(lg().IsPointLiveInfo(outside, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lg().DistToEdgeXPlus(outside), 0);
  EXPECT_EQ(lg().ProjectedDistanceToEdge(outside, TVector3(0, 0, 1)), -5);
  EXPECT_DOUBLE_EQ(lg().DistToEdgeXPlus(centre), Access::edge(lg(), 3));
  EXPECT_DOUBLE_EQ(lg().DistToBack(centre), back - centre.Z());

  // One inner and one edge box per view around one point.
  auto& xz = Access::boxes(lg(), false);
  auto& yz = Access::boxes(lg(), true);
  const auto box = [](float z1, float z2, float a, float b, bool edge) {
    Access::Box x;
    x.Z1 = z1; x.Z2 = z2; x.XY1 = a; x.XY2 = b; x.edge = edge; x.type = 1;
    return x;
  };
  const float z = centre.Z();
  struct CodeCase { bool xzEdge, yzEdge; int code; } codes[] = {{true, true, 5}, {true, false, 4}, {false, false, 3}};
  for (auto [xe, ye, want] : codes) {
    xz = {box(z - 10, z + 10, -10, 10, xe)};
    yz = {box(z - 10, z + 10, -10, 10, ye)};
    EXPECT_FALSE(lg().IsPointLiveInfo(centre, code));
    EXPECT_EQ(code, want);
  }
  xz = {box(z - 10, z + 10, -10, 10, false)};
  yz.clear();
  EXPECT_FALSE(lg().IsPointLiveInfo(centre, code));
  EXPECT_EQ(code, 1);
  // DistToBottom stops 10 cm above a y box spanning the point's z.
  xz.clear();
  yz = {box(z - 10, z + 10, -300, -10, false)};
  EXPECT_NEAR(lg().DistToBottom(centre), 10, 1e-9);
}

// Each axis distance stops at the nearest box ahead of the point in its own view; a box behind
// the point, and a nearer one ahead that does not span the point's other coordinate, are passed.
TEST_F(FarDetector, AxisDistancesStopAtTheNearestBoxAhead)
{
  const double front = std::min(Access::edge(lg(), 0), Access::edge(lg(), 4));
  const double back = std::max(Access::edge(lg(), 1), Access::edge(lg(), 5));
  const TVector3 centre(0, 0, (front + back) / 2);
  const float zc = centre.Z();
  struct Case {
    const char* name;
    double (LiveGeometry::*query)(TVector3);
    bool yz;      // the view whose boxes the query reads
    bool alongZ;  // the distance runs along z (else along x or y)
    float sense;  // +1 towards larger coordinates
  } cases[] = {
      {"front, x view", &LiveGeometry::DistToFront, false, true, -1},
      {"front, y view", &LiveGeometry::DistToFront, true, true, -1},
      {"back, x view", &LiveGeometry::DistToBack, false, true, +1},
      {"back, y view", &LiveGeometry::DistToBack, true, true, +1},
      {"top", &LiveGeometry::DistToTop, true, false, +1},
      {"bottom", &LiveGeometry::DistToBottom, true, false, -1},
      {"+x", &LiveGeometry::DistToEdgeXPlus, false, false, +1},
      {"-x", &LiveGeometry::DistToEdgeXMinus, false, false, -1},
  };
  // A box from a to b along the query's axis (relative to the point) and from c to d across it.
  const auto box = [&](const Case& k, float a, float b, float c, float d) {
    Access::Box x;
    const float lo = std::min(k.sense * a, k.sense * b), hi = std::max(k.sense * a, k.sense * b);
    if (k.alongZ) {
      x.Z1 = zc + lo; x.Z2 = zc + hi; x.XY1 = c; x.XY2 = d;
    } else {
      x.XY1 = lo; x.XY2 = hi; x.Z1 = zc + c; x.Z2 = zc + d;
    }
    x.type = 1;
    return x;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto& own = Access::boxes(lg(), k.yz);
    Access::boxes(lg(), !k.yz).clear();
    own = {box(k, 40, 60, -10, 10), box(k, -20, -30, -10, 10), box(k, 30, 35, 20, 30)};
    EXPECT_NEAR((lg().*k.query)(centre), 40, 1e-3);
    own.clear();
  }
}

TEST_F(FarDetector, ProjectedWallAndDistances)
{
  const double front = std::min(Access::edge(lg(), 0), Access::edge(lg(), 4));
  const double back = std::max(Access::edge(lg(), 1), Access::edge(lg(), 5));
  const TVector3 centre(3.3, 2.1, (front + back) / 2);  // off the cell boundaries at x, y = 0
  EXPECT_EQ(lg().ProjectedWall(centre, TVector3(1, 0, 0)), 0);
  EXPECT_EQ(lg().ProjectedWall(centre, TVector3(1, 0, 0.001)), 2);
  EXPECT_EQ(lg().ProjectedWall(centre, TVector3(0, 0, -1)), 5);

  double edge, bad, dead;
  ASSERT_TRUE(lg().ProjectedDistance(centre, TVector3(0, 0, 1), edge, bad, dead));
  EXPECT_EQ(edge, static_cast<float>(back - centre.Z()));
  EXPECT_EQ(bad, edge);
  EXPECT_EQ(dead, 0);
  EXPECT_EQ(lg().ProjectedLiveDistanceToEdge(centre, TVector3(0, 0, 1)),
            lg().ProjectedDistanceToEdge(centre, TVector3(0, 0, 1)));
  const int n = lg().ProjectedCellsToEdge(centre, TVector3(0, 0, 1));
  EXPECT_GT(n, 0);
  EXPECT_EQ(lg().ProjectedLiveCellsToEdge(centre, TVector3(0, 0, 1)), n + 1);
  EXPECT_FALSE(lg().ProjectedDistance(centre, TVector3(1, 0, 0), edge, bad, dead));
  EXPECT_EQ(edge, -9999);

  // An inner x-view box 100 cm ahead, 50 cm long: the next bad region at its face, half its
  // length dead (one view), the edge unchanged.
  Access::Box b;
  b.Z1 = centre.Z() + 100; b.Z2 = centre.Z() + 150; b.XY1 = -20; b.XY2 = 20; b.edge = false; b.type = 1;
  Access::boxes(lg(), false) = {b};
  ASSERT_TRUE(lg().ProjectedDistance(centre, TVector3(0, 0, 1), edge, bad, dead));
  EXPECT_NEAR(bad, 100, 1e-3);
  EXPECT_NEAR(dead, 25, 0.1);
  EXPECT_EQ(edge, static_cast<float>(back - centre.Z()));
}

// The walk keeps the answers of the step-by-step walk exactly, over random boxes and lines,
// from live and dead starting points.
TEST_F(FarDetector, WalkMatchesTheStepByStepWalk)
{
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> status(0, 5);
  std::uniform_real_distribution<double> ux(-800, 800), uz(0, 6000), ud(-1, 1);
  int walked = 0;
  for (int trial = 0; trial < 40; ++trial) {
    Access::allStatus(lg(), 1);
    for (int d = 0; d < 14; ++d)
      for (int p = 0; p < 12; ++p) {
        const int s = status(rng);
        if (s < 2) Access::setStatus(lg(), d, p, s == 0 ? 0 : 2);
      }
    Access::fill(lg());
    for (int k = 0; k < 5; ++k) {
      const TVector3 v(ux(rng), ux(rng), uz(rng));
      TVector3 dir(ud(rng), ud(rng), ud(rng));
      if (k == 0) dir = TVector3(0, 0, 1);
      int code;
      const bool live = lg().IsPointLiveInfo(v, code);
      const float badDist = live ? static_cast<float>(std::uniform_real_distribution<double>(0, 500)(rng)) : 0.f;
      const double nextBad = live ? badDist : 0;
      double e1 = 777, d1 = 0, e2 = 777, d2 = 0;
      const bool ok1 = Access::walk(lg(), v, dir, badDist, e1, nextBad, d1);
      const bool ok2 = Access::naiveWalk(lg(), v, dir, badDist, e2, nextBad, d2);
      ASSERT_EQ(ok1, ok2) << trial << " " << k;
      ASSERT_EQ(e1, e2) << trial << " " << k;
      ASSERT_EQ(d1, d2) << trial << " " << k;
      walked += d1 > 0;
    }
  }
  EXPECT_GT(walked, 10);
}

TEST(LiveGeometryBadChannels, Thresholds)
{
  struct { bool nearDet; int pos, febs, chans; bool bad; } cases[] = {
      {false, 0, 7, 2048, false}, {false, 0, 8, 0, true},   {false, 11, 8, 48, true},
      {true, 1, 8, 48, true},     {true, 0, 35, 1148, false}, {true, 0, 36, 0, true},
      {true, 3, 2, 1149, true},
  };
  for (auto c : cases)
    EXPECT_EQ(LiveGeometry::FailsBadChannelTest(c.nearDet, c.pos, c.febs, c.chans), c.bad)
        << c.nearDet << " " << c.pos << " " << c.febs << " " << c.chans;
}

// Channel keys plane x 1000 + cell: n channels bad in each of the first `febs` FEBs of the DCM at
// position 0 of diblock 1 (planes 1, 3, ...; cells 0-31 and 32-63 per plane).
std::string BadFEBs(int febs, int n)
{
  std::string keys = "BadChannels: [";
  for (int f = 0; f < febs; ++f)
    for (int i = 0; i < n; ++i) {
      const int plane = 1 + 2 * (f / 2), cell = 32 * (f % 2) + i;
      keys += std::to_string(plane * 1000 + cell) + ",";
    }
  keys.back() = ']';
  return keys;
}

TEST(LiveGeometryBadChannels, FarDetectorDCM)
{
  struct { int febs, perFEB, status, noted; } cases[] = {{8, 5, 1, 0}, {7, 6, 1, 0}, {8, 6, 0, 1}};
  for (auto c : cases) {
    Detector det(kFar, "EventCheck: false CheckBadChannels: true", BadFEBs(c.febs, c.perFEB));
    det.lg->NumBadBoxesX();
    EXPECT_EQ(det.lg->DCMStatus(1, 1), c.status) << c.febs << " x " << c.perFEB;
    EXPECT_EQ(det.lg->DCMStatus(1, 2), 1);
    EXPECT_EQ(det.lg->NBadDCMBC(), c.noted);
    if (c.status == 0) {
      ASSERT_EQ(det.lg->NumBadBoxesX(), 1);
      EXPECT_EQ(Access::boxes(*det.lg, false)[0].type, 1u);
    }
  }
}

TEST(LiveGeometryInstrumented, SimulatedFarDetector)
{
  Detector det(kFar, kQuiet);
  double fd, bd, fu, bu;
  EXPECT_EQ(det.lg->InstrumentedDetEnds(fd, bd, fu, bu), 1);
  const double zmax = std::max(Access::edge(*det.lg, 1), Access::edge(*det.lg, 5));
  EXPECT_EQ(fd, 0);
  EXPECT_EQ(bd, zmax);
  EXPECT_EQ(fu, 0);
  EXPECT_EQ(bu, 0);
  EXPECT_EQ(det.lg->InstrumentedDetLength(), zmax);
}

TEST(LiveGeometryMuonCatcher, NearDetector)
{
  Detector det(kNear, kQuiet);
  LiveGeometry& lg = *det.lg;
  EXPECT_FALSE(lg.InMuonCatcher(TVector3(0, 0, 1400)));  // bounds 0 before the set-up
  EXPECT_GE(lg.NumBadBoxesY(), 1);                        // the box above the catcher
  EXPECT_TRUE(lg.InMuonCatcher(TVector3(0, 0, 1400)));
  EXPECT_FALSE(lg.InMuonCatcher(TVector3(0, 67.5, 1400)));
  EXPECT_FALSE(lg.InMuonCatcher(TVector3(190, 0, 1400)));
  int wall = -1;
  EXPECT_DOUBLE_EQ(lg.DistanceToEdgeInMC(TVector3(0, 0, 1500), wall), 67.5);
  EXPECT_EQ(wall, 4);
  EXPECT_NEAR(lg.DistanceToEdgeInMC(TVector3(0, 0, 1580), wall), 5, 1e-9);
  EXPECT_EQ(wall, 6);
  EXPECT_NEAR(lg.ProjectedDistanceInMC(TVector3(0, 0, 1000), TVector3(0, 0, 1)), 306.59, 1e-9);
  EXPECT_EQ(lg.ProjectedDistanceInMC(TVector3(0, 100, 1000), TVector3(0, 0, 1)), 0);
  EXPECT_NEAR(lg.ProjectedDistanceInMC(TVector3(0, 0, 1400), TVector3(0, 0, -1)), 121.6, 1e-9);
  EXPECT_EQ(lg.DoWeEnterMC(TVector3(0, 0, 1000), TVector3(0, 0, 1)), 1);
  EXPECT_EQ(lg.DoWeEnterMC(TVector3(0, 0, 1000), TVector3(0, 0, -1)), 0);
  EXPECT_GT(lg.ProjectedCellsInMC(TVector3(3.3, 2.1, 1000), TVector3(0, 0, 1)), 0);
  // Near-detector DCMs of the simulated run: all live (32 boards at positions 0 and 3).
  for (int d = 1; d <= 3; ++d)
    for (int m = 1; m <= 4; ++m) EXPECT_EQ(lg.DCMStatus(d, m), 1);
}

// Near-detector boards: positions 0 and 3 need 26, positions 1 and 2 need 57.
TEST(LiveGeometryNear, RunHistoryThresholds)
{
  Detector det(kNear, kQuiet);
  det.lg->NumBadBoxesX();
  auto& rh = *art::ServiceHandle<onyx::dbi::RunHistoryService>();
  auto& db = const_cast<onyx::dbi::RunHistory::DiBlock&>(rh.GetDiBlock(1, false));
  for (auto& dcm : db.dcm) dcm.nInstrumentedFEBs = 26;
  Access::rebuildGrid(*det.lg);
  EXPECT_EQ(det.lg->DCMStatus(2, 1), 1);
  EXPECT_EQ(det.lg->DCMStatus(2, 2), 2);
  EXPECT_EQ(det.lg->DCMStatus(2, 3), 2);
  EXPECT_EQ(det.lg->DCMStatus(2, 4), 1);
  db.dcm[0].nInstrumentedFEBs = 25;
  Access::rebuildGrid(*det.lg);
  EXPECT_EQ(det.lg->DCMStatus(2, 1), 2);
  // Both x-plane DCMs of the diblock uninstrumented: one region box, no per-DCM boxes; the
  // y-plane DCM at position 2 gives a per-DCM box (cells 32-95), beside the box above the catcher.
  Access::fill(*det.lg);
  EXPECT_EQ(det.lg->NumBadBoxesX(), 1);
  EXPECT_TRUE(Access::boxes(*det.lg, false)[0].edge);
  EXPECT_EQ(det.lg->NumBadBoxesY(), 2);
  EXPECT_GT(Access::boxes(*det.lg, true)[0].XY1, -100);  // the upper part of the y range
}

TEST(LiveGeometryMuonCatcher, FarDetectorRefuses)
{
  Detector det(kFar, kQuiet);
  det.lg->NumBadBoxesX();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(det.lg->InMuonCatcher(TVector3(0, 0, 1400)));
  int wall = 9;
  EXPECT_EQ(det.lg->DistanceToEdgeInMC(TVector3(0, 0, 1400), wall), 0);
  EXPECT_EQ(wall, 9);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("this isn't a near detector file!"), std::string::npos);
}

// Digits of every far-detector DCM but one, and digits whose DAQ channel names no DCM.
std::unique_ptr<std::vector<rawdata::RawDigit>> FarDigits(int silentDiblock, int silentDCM)
{
  auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
  for (unsigned d = 1; d <= 14; ++d)
    for (unsigned m = 1; m <= 12; ++m) {
      if (static_cast<int>(d) == silentDiblock && static_cast<int>(m) == silentDCM) continue;
      rawdata::RawDigit digit;
      digit.SetDaqChannel(daqchannelmap::DAQChannelMap::encodeDChan(2, d, m, 0, 0));
      digits->push_back(digit);
    }
  for (auto [d, m] : {std::pair{1u, 0u}, {1u, 13u}, {15u, 1u}, {0u, 1u}}) {
    rawdata::RawDigit digit;
    digit.SetDaqChannel(daqchannelmap::DAQChannelMap::encodeDChan(2, d, m, 0, 0));
    digits->push_back(digit);
  }
  return digits;
}

TEST(LiveGeometryEvents, DroppedDCMsAndBadDigits)
{
  art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
      process_name: T
      services: { Geometry: @local::standard_geometry_fd
                  RunHistoryService: {}
                  BadChanList: {}
                  LiveGeometry: { RawDigitLabel: "daq" EventCheck: true CheckBadChannels: false
                                  Verbose: false CalHitLabel: "calhit" } })");
  job.addEvent({1, 1, 1}).put("daq", "", "DAQ", FarDigits(7, 3));
  job.addEvent({1, 1, 2}).put("daq", "", "DAQ", FarDigits(7, 3));
  job.addEvent({1, 1, 3}).put("daq", "", "DAQ", FarDigits(0, 0));
  job.addEvent({1, 1, 4});  // no digits: the boxes of event 3 stay
  std::vector<std::tuple<int, int, long, int>> seen;  // XZ boxes, dropouts, bad digits, box type
  job.onEvent([&](art::Event const&) {
    art::ServiceHandle<LiveGeometry> lg;
    const int n = lg->NumBadBoxesX();
    seen.emplace_back(n, lg->NDropouts(), lg->NBadDigits(), n > 0 ? Access::boxes(*lg, false)[0].type : -1);
  });
  job.run();
  EXPECT_EQ(seen, (std::vector<std::tuple<int, int, long, int>>{
                      {1, 1, 4, 1}, {1, 2, 8, 1}, {0, 2, 12, -1}, {0, 2, 12, -1}}));
}

}  // namespace
