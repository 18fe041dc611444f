// Loading every generated detector description and the lookups of the model.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>
#include <set>

#include "GeometryFixture.h"
#include "GeometryObjects/CellGeo.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace {

using geotest::Config;
using geotest::Gdml;
using geotest::Model;
namespace cnv = onyxdaq::cnv;

template <class F>
std::string Category(F f)
{
  try {
    f();
  }
  catch (const cet::exception& e) {
    return e.category();
  }
  return "none";
}

struct FileCase {
  const char* name;
  cnv::DetId det;
  unsigned int planes;
  unsigned int cells0;  // cells of plane 0
  double halfSize;      // half width = half height
  double length;        // 0: not checked
};

class EveryFile : public testing::TestWithParam<FileCase> {};

TEST_P(EveryFile, LoadsPlanesCellsAndIdentifiers)
{
  const FileCase& c = GetParam();
  Model g(Config(Gdml(c.name)));
  EXPECT_EQ(g.DetId(), c.det);
  ASSERT_EQ(g.NPlanes(), c.planes);
  EXPECT_EQ(g.Plane(0)->Ncells(), c.cells0);
  EXPECT_NEAR(g.DetHalfWidth(), c.halfSize, 1e-9);
  EXPECT_NEAR(g.DetHalfHeight(), c.halfSize, 1e-9);
  if (c.length > 0) {
    EXPECT_NEAR(g.DetLength(), c.length, 1e-6);
  }
  EXPECT_EQ(g.FileBaseName(), c.name);

  std::set<geo::CellUniqueId> ids;
  double lastZ = -1e9;
  for (unsigned int p = 0; p < g.NPlanes(); ++p) {
    const geo::PlaneGeo* plane = g.Plane(p);
    // Plane 0 measures y, then the views alternate.
    EXPECT_EQ(plane->View(), p % 2 == 0 ? geo::kY : geo::kX) << p;
    double c0[3];
    plane->Cell(0)->GetCenter(c0);
    EXPECT_GT(c0[2], lastZ);
    lastZ = c0[2];
    double lastV = -1e9;
    for (unsigned int k = 0; k < plane->Ncells(); ++k) {
      const geo::CellGeo* cell = plane->Cell(k);
      double xyz[3];
      cell->GetCenter(xyz);
      const double v = plane->View() == geo::kX ? xyz[0] : xyz[1];
      EXPECT_GT(v, lastV);
      lastV = v;
      ids.insert(cell->Id());
      // The cell at its own centre is itself, and its identifier maps back to (p, k).
      ASSERT_EQ(g.CellId(xyz[0], xyz[1], xyz[2], 0, 0, 1, 0.01), cell->Id()) << p << " " << k;
      int ip, ic;
      ASSERT_EQ(g.IdToCell(cell->Id(), &ip, &ic), cell);
      ASSERT_EQ(ip, int(p));
      ASSERT_EQ(ic, int(k));
    }
  }
  EXPECT_EQ(g.GetPlanesByView(geo::kX).size() + g.GetPlanesByView(geo::kY).size(), g.NPlanes());
  EXPECT_EQ(g.GetPlanesByView(geo::kXorY).size(), g.NPlanes());
}

INSTANTIATE_TEST_SUITE_P(
  Detectors, EveryFile,
  testing::Values(FileCase{"fardet-2013", cnv::kFARDET, 896, 384, 765, 896 * 6.654},
                  FileCase{"neardet-2013", cnv::kNEARDET, 214, 96, 192.5, 0},
                  FileCase{"rozi-2010", cnv::kROZI, 128, 96, 192.5, 128 * 6.654},
                  FileCase{"testbeam-1x1-2block", cnv::kTESTBEAM, 64, 32, 66.02, 64 * 6.654},
                  FileCase{"testbeam-1x1-3block", cnv::kTESTBEAM, 96, 32, 66.02, 96 * 6.654},
                  FileCase{"testbeam-2x2-2block", cnv::kTESTBEAM, 64, 64, 129.54, 64 * 6.654},
                  FileCase{"testbeam-2x2-3block", cnv::kTESTBEAM, 96, 64, 129.54, 96 * 6.654},
                  FileCase{"far-tiny16", cnv::kFARDET, 16, 64, 130, 16 * 6.654},
                  FileCase{"rozi-in-far-hall", cnv::kROZI, 16, 64, 130, 16 * 6.654}),
  [](const testing::TestParamInfo<FileCase>& i) {
    std::string n = i.param.name;
    for (char& ch : n)
      if (ch == '-') ch = '_';
    return n;
  });

TEST(Loading, RefusedDescriptions)
{
  const struct {
    const char* name;
    const char* category;
  } cases[] = {{"bad-downward-plane", "BAD_PLANE_VIEW"},
               {"bad-duplicate-copies", "BAD_CELL_UNIQUE_ID"},
               {"bad-too-deep", "BAD_NODE"},
               {"bad-tube-solid", "GeometryFileLoad"},
               {"no-such-file", "GeometryFileLoad"}};
  for (const auto& c : cases) EXPECT_EQ(Category([&] { Model g(Config(Gdml(c.name))); }), c.category) << c.name;
  EXPECT_EQ(Category([] { Model g(Config("", 50, false, 0, "/tmp", "ForceUseFCLOnly: true")); }), "Configuration");
}

TEST(Loading, SizeFromTheEnclosureWithoutReservedPlaneVolumes)
{
  mf::MessageCapture capture(mf::ELwarning);
  Model g(Config(Gdml("bad-no-main-planes")));
  EXPECT_EQ(g.DetId(), cnv::kUNKNOWN_DET);
  EXPECT_NE(capture.formatted().find("Warning! BAD_GEO_CONFIG. Unable to find shapes to set detector size\n"
                                     "Now getting the detector size from vDetEnclosure\n"),
            std::string::npos);
  EXPECT_EQ(Category([&] { g.SurfaceY(); }), "BadGeoConfig");
  EXPECT_EQ(Category([&] { g.TarnBeamDirection(); }), "BadGeoConfig");
}

TEST(Loading, EmptyNameLoadsNothing)
{
  Model g(Config(""));
  EXPECT_EQ(g.NPlanes(), 0u);
  EXPECT_EQ(g.DetId(), cnv::kUNKNOWN_DET);
}

class Tiny : public testing::Test {
protected:
  static void SetUpTestSuite() { sModel = std::make_unique<Model>(Config(Gdml("far-tiny16"))); }
  static void TearDownTestSuite() { sModel.reset(); }
  static std::unique_ptr<Model> sModel;
  const Model& g = *sModel;
};
std::unique_ptr<Model> Tiny::sModel;

TEST_F(Tiny, CellsPlanesAndViews)
{
  // Cell k of every plane is centred at -125.055 + 3.97 k in its measured coordinate; plane p at
  // z = 4.57 + 6.654 p.
  for (unsigned int p : {0u, 1u, 14u, 15u})
    for (unsigned int k : {0u, 10u, 63u}) {
      EXPECT_NEAR(g.CellTpos(p, k), -125.055 + 3.97 * k, 1e-9);
      geo::View_t view;
      double pos[3], dpos[3];
      g.CellInfo(p, k, &view, &pos[0], &dpos[0]);
      EXPECT_EQ(view, p % 2 ? geo::kX : geo::kY);
      EXPECT_NEAR(pos[2], 4.57 + 6.654 * p, 1e-9);
      EXPECT_DOUBLE_EQ(dpos[0], view == geo::kX ? 1.8 : 128);
      EXPECT_DOUBLE_EQ(dpos[1], view == geo::kX ? 128 : 1.8);
      EXPECT_DOUBLE_EQ(dpos[2], 2.95);
    }
  // Along the cell towards the readout: x planes read out at the top, y planes at the west
  // (+x) except plane 14 (east).
  EXPECT_NEAR(g.CellTpos(0, 3, 100), -125.055 + 3.97 * 3, 1e-9);
  EXPECT_EQ(g.Plane(1)->Readout(), geo::kTop);
  EXPECT_EQ(g.Plane(2)->Readout(), geo::kWest);
  EXPECT_EQ(g.Plane(14)->Readout(), geo::kEast);
  double top[3];
  g.Plane(1)->Cell(0)->GetCenter(top, 128);
  EXPECT_NEAR(top[1], 128, 1e-9);
  double east[3];
  g.Plane(14)->Cell(0)->GetCenter(east, 128);
  EXPECT_NEAR(east[0], -128, 1e-9);
  EXPECT_DOUBLE_EQ(g.Plane(3)->Cell(5)->DistToReadOut(0), 128);
  EXPECT_EQ(g.Plane(3)->Cell(-1), nullptr);
  EXPECT_EQ(g.Plane(3)->Cell(64), nullptr);
}

TEST_F(Tiny, BadIndicesAndIdentifiers)
{
  EXPECT_EQ(Category([&] { g.Plane(16); }), "BAD_PLANE_NUMBER");
  EXPECT_EQ(Category([&] { g.CellTpos(16, 0); }), "BAD_PLANE_NUMBER");
  EXPECT_EQ(Category([&] { g.CellInfo(3, 64); }), "BAD_CELL_NUMBER");
  int p, c;
  EXPECT_EQ(Category([&] { g.IdToCell(12345, &p, &c); }), "BAD_CELL_UNIQUE_ID");
  try {
    g.Plane(999999);
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.message().rfind("Plane index 999999 out of range 16\n", 0), 0u) << e.message();
    EXPECT_NE(e.message().find("GeometryBaseLookups.cxx:"), std::string::npos);
  }
}

TEST_F(Tiny, NeighbouringPlanes)
{
  const unsigned int NF = geo::kPLANE_NOT_FOUND;
  const struct {
    unsigned int p;
    int d;
    unsigned int same, other;
  } cases[] = {{0, -1, NF, NF}, {15, +1, NF, NF}, {5, +1, 7, 6}, {5, 0, 3, 4}, {5, -3, 3, 4}, {14, +1, NF, 15},
               {1, -1, NF, 0},  {0, +5, 2, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(g.NextPlaneInView(c.p, c.d), c.same) << c.p << " " << c.d;
    EXPECT_EQ(g.NextPlaneOtherView(c.p, c.d), c.other) << c.p << " " << c.d;
  }
  mf::MessageCapture capture(mf::ELwarning);
  EXPECT_EQ(g.FirstPlaneInMuonCatcher(), NF);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0].text, "Requesting muon catcher info for a dector without one");
}

TEST_F(Tiny, PigtailsAndFibreLength)
{
  auto id = [&](unsigned int p, unsigned int k) { return g.Plane(p)->Cell(k)->Id(); };
  EXPECT_DOUBLE_EQ(g.GetPigtail(id(1, 0)), 34.5738);
  EXPECT_DOUBLE_EQ(g.GetPigtail(id(0, 0)), 150.751);
  EXPECT_DOUBLE_EQ(g.GetPigtail(id(1, 33)), 38.4379);
  EXPECT_DOUBLE_EQ(g.GetPigtail(id(2, 33)), 148.691);
  EXPECT_DOUBLE_EQ(g.DistToElectronics(28, *g.Plane(1)->Cell(0)), 100 + 34.5738);
}

TEST_F(Tiny, BoxesAndFiducialVolume)
{
  double b[6];
  g.WorldBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_DOUBLE_EQ(b[0], -250);
  EXPECT_DOUBLE_EQ(b[5], 227.707);
  g.DetectorEnclosureBox(nullptr, &b[1], nullptr, nullptr, &b[4], nullptr);
  EXPECT_DOUBLE_EQ(b[1], 150);
  EXPECT_DOUBLE_EQ(b[4], -127.707);
  // Big box unused: the detector box, z from 0.
  g.DetectorBigBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_DOUBLE_EQ(b[0], -130);
  EXPECT_DOUBLE_EQ(b[3], 130);
  EXPECT_DOUBLE_EQ(b[4], 0);
  EXPECT_NEAR(b[5], 106.464, 1e-9);
  EXPECT_FALSE(g.isDetectorBigBoxUsed());

  TVector3 r0, r1;
  g.FiducialBox(r0, r1);
  EXPECT_DOUBLE_EQ(r0.X(), -80);
  EXPECT_DOUBLE_EQ(r1.X(), 80);
  EXPECT_DOUBLE_EQ(r0.Z(), 50);
  EXPECT_NEAR(r1.Z(), 56.464, 1e-9);
  EXPECT_TRUE(g.isInsideFiducialVolume(0, 0, 53));
  EXPECT_FALSE(g.isInsideFiducialVolume(80, 0, 53));  // on a face: outside
  const double mm[3] = {100, 0, 530}, mmFace[3] = {800, 0, 530};
  EXPECT_TRUE(g.isInsideFiducialVolume(mm));
  EXPECT_FALSE(g.isInsideFiducialVolume(mmFace));
  EXPECT_TRUE(g.isInsideDetectorBigBox(129, 0, 1));
  EXPECT_FALSE(g.isInsideDetectorBigBox(130, 0, 1));

  double start[3] = {500, 0, 50}, towards[3] = {-1, 0, 0}, away[3] = {0, 1, 0};
  EXPECT_TRUE(g.IntersectsDetector(start, towards));
  EXPECT_FALSE(g.IntersectsDetector(start, away));
}

TEST(BigBox, EnclosureWidenedByTheRange)
{
  Model g(Config(Gdml("far-tiny16"), 50, true, 10));
  double b[6];
  g.DetectorBigBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  EXPECT_DOUBLE_EQ(b[0], -160);
  EXPECT_DOUBLE_EQ(b[3], 160);
  EXPECT_DOUBLE_EQ(b[4], -137.707);
  EXPECT_DOUBLE_EQ(b[5], 137.707);
  double start[3] = {155, 0, 50}, up[3] = {0, 1, 0};
  EXPECT_TRUE(g.IntersectsBigBox(start, up));
  EXPECT_FALSE(g.IntersectsDetector(start, up));
}

TEST_F(Tiny, PointLookups)
{
  // A point 0.05 cm before an x-plane cell's upstream face, looking along +z with step 1: the first
  // pass (0.1 cm ahead) lands in the cell.
  double c[3];
  const geo::CellGeo* cell = g.Plane(5)->Cell(7);
  cell->GetCenter(c);
  EXPECT_EQ(g.CellId(c[0], c[1], c[2] - 2.95 - 0.05, 0, 0, 1, 1), cell->Id());
  EXPECT_EQ(g.CellId(c[0], c[1], c[2] - 2.95 - 0.05, 0, 0, 1, 0), 0u);  // search within 0.001 only
  EXPECT_STREQ(g.Material(c[0], c[1], c[2])->GetName(), "Scintillator");
  EXPECT_STREQ(g.Material(0, -200, 0)->GetName(), "Granite");
  EXPECT_EQ(g.CurrentCellId(), 0u);  // the navigator now sits in the rock
  int p = -1, k = -1;
  g.CellId(c[0], c[1], c[2]);
  EXPECT_EQ(g.CurrentCell(&p, &k), 1);
  EXPECT_EQ(p, 5);
  EXPECT_EQ(k, 7);
  EXPECT_DOUBLE_EQ(g.SurfaceY(), 994);
  EXPECT_DOUBLE_EQ(g.TarnBeamDirection().Z(), 0.9986190411583192);
  EXPECT_EQ(Category([&] { g.VellBeamDirection(); }), "BadGeoConfig");
}

TEST_F(Tiny, NearbyCellIdAnswersAsCellIdAndLeavesTheNavigator)
{
  // Walks of short and long steps through the detector, and points just inside, on and just
  // outside cell faces: the look-up that starts from the cell found last must give CellId's
  // answer at every point, including where the point has just left that cell.
  std::mt19937_64 random(20261228);
  std::uniform_real_distribution<double> u(0, 1);
  const double steps[] = {1e-9, 0.003, 0.1, 0.7, 2.5};
  int cells = 0, points = 0;
  auto check = [&](const double* x, const double* d, double step) {
    const geo::CellUniqueId expected = g.CellId(x[0], x[1], x[2], d[0], d[1], d[2], step);
    ASSERT_EQ(g.NearbyCellId(x[0], x[1], x[2], d[0], d[1], d[2], step), expected)
      << x[0] << " " << x[1] << " " << x[2] << " step " << step;
    cells += expected != 0;
    ++points;
  };
  for (int walk = 0; walk < 200; ++walk) {
    double x[3] = {-135 + 270 * u(random), -135 + 270 * u(random), -5 + 117 * u(random)};
    const double ct = 2 * u(random) - 1, phi = 2 * M_PI * u(random), st = std::sqrt(1 - ct * ct);
    const double d[3] = {st * std::cos(phi), st * std::sin(phi), ct};
    for (int i = 0; i < 100; ++i) {
      const double step = steps[i % 5];
      for (int k = 0; k < 3; ++k) x[k] += step * d[k];
      check(x, d, step);
    }
  }
  for (unsigned int p : {0u, 7u, 15u})
    for (unsigned int k : {0u, 31u, 63u}) {
      const geo::CellGeo* cell = g.Plane(p)->Cell(k);
      double c[3];
      cell->GetCenter(c);
      const int across = g.Plane(p)->View() == geo::kX ? 0 : 1;
      for (double off : {-2e-6, -1e-6, -1e-9, 0.0, 1e-9, 1e-6, 2e-6})
        for (int axis : {across, 2}) {
          double x[3] = {c[0], c[1], c[2]}, d[3] = {0, 0, 0};
          x[axis] += (axis == 2 ? cell->HalfD() : cell->HalfW()) + off;
          d[axis] = 1;
          check(c, d, 0.5);  // from the cell itself
          check(x, d, 0.5);
        }
    }
  EXPECT_GT(cells, points / 4);
  // The manager's navigator stays where CellId left it.
  double c[3];
  g.Plane(5)->Cell(7)->GetCenter(c);
  g.CellId(c[0], c[1], c[2]);
  g.Plane(9)->Cell(40)->GetCenter(c);
  EXPECT_EQ(g.NearbyCellId(c[0], c[1], c[2]), g.Plane(9)->Cell(40)->Id());
  EXPECT_EQ(g.CurrentCellId(), g.Plane(5)->Cell(7)->Id());
}

TEST(Alignment, DisplacementsReplaceEachOtherAndRestore)
{
  Model g(Config(Gdml("far-tiny16")));
  geo::PlaneGeo* plane = g.MutablePlane(3);
  const geo::CellGeo* cell = plane->Cell(5);
  double loaded[3], moved[3], again[3], o[3] = {0, 0, 0}, planeAt[3];
  cell->GetCenter(loaded);
  plane->TranslatePlane(1, 2, 3, 0, 0, 0);
  plane->TranslatePlane(1, 2, 3, 0, 0, 0);  // not accumulated
  cell->GetCenter(moved);
  EXPECT_NEAR(moved[0], loaded[0] + 1, 1e-9);
  EXPECT_NEAR(moved[1], loaded[1] + 2, 1e-9);
  EXPECT_NEAR(moved[2], loaded[2] + 3, 1e-9);
  EXPECT_FALSE(plane->IsOriginal());
  EXPECT_FALSE(cell->IsOriginal());
  plane->RestoreOriginal();  // the plane only: its cells stay displaced
  plane->LocalToWorld(o, planeAt);
  EXPECT_NEAR(planeAt[2], 4.57 + 3 * 6.654, 1e-9);
  cell->GetCenter(again);
  EXPECT_NEAR(again[0], loaded[0] + 1, 1e-9);
  const_cast<geo::CellGeo*>(cell)->RestoreOriginal();
  cell->GetCenter(again);
  EXPECT_NEAR(again[0], loaded[0], 1e-12);
  const_cast<geo::CellGeo*>(cell)->TranslateCell(0, 0, -1);
  cell->GetCenter(again);
  EXPECT_NEAR(again[2], loaded[2] - 1, 1e-9);
  // A rotation by 90 degrees about z turns the cell's centre about the world origin.
  plane->TranslatePlane(0, 0, 0, 90, 0, 0);
  cell->GetCenter(again);
  EXPECT_NEAR(again[0], -loaded[1], 1e-9);
  EXPECT_NEAR(again[1], loaded[0], 1e-9);
}

TEST(Loading, DownwardPlaneMessage)
{
  try {
    Model g(Config(Gdml("bad-downward-plane")));
    FAIL();
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.message().rfind("Could not determine view for plane\n (at ", 0), 0u) << e.message();
  }
}

TEST(MuonCatcher, NearDetectorCatcherPlanes)
{
  Model g(Config(Gdml("neardet-2013")));
  EXPECT_EQ(g.FirstPlaneInMuonCatcher(), 192u);
  EXPECT_EQ(g.Plane(192)->Ncells(), 64u);
  EXPECT_EQ(g.Plane(193)->Ncells(), 96u);
  EXPECT_NEAR(g.TarnBeamDirection().Mag(), 1, 1e-12);
}

// ---- files: text, temporary files, search ----

class TempDir : public testing::Test {
protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/geomodel-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    fDir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + fDir).c_str()); }
  std::string Write(const std::string& name, const std::string& text)
  {
    const std::string path = fDir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::string fDir;
};

TEST_F(TempDir, TextReadLineByLine)
{
  Model g(Config(""));
  EXPECT_EQ(g.ExtractGDML(Write("two.txt", "a\nb\n"), true), "a\nb\n\n");
  EXPECT_EQ(g.ExtractGDML(Write("open.txt", "a\nb"), true), "a\nb\n");
  EXPECT_EQ(g.ExtractGDML(fDir + "/missing", true), "");
  EXPECT_EQ(g.ExtractGDML("/some/where/far-tiny16.gdml", false).substr(0, 5), "<?xml");
  EXPECT_EQ(Category([&] { g.FindGDMLFile("nowhere.gdml"); }), "FindGDMLFile");
}

TEST_F(TempDir, TemporaryFilesAreExclusiveAndPrivate)
{
  std::string name;
  {
    Model g(Config("", 50, false, 0, fDir));
    ASSERT_EQ(g.MakeTmpFile("<gdml/>"), 0);  // no line end added
    name = g.GDMLFile();
    EXPECT_EQ(name.rfind(fDir + "/TEMP_GEO_GDML_", 0), 0u);
    EXPECT_EQ(name.size(), fDir.size() + 1 + 14 + 6 + 5);
    EXPECT_EQ(name.substr(name.size() - 5), ".gdml");
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(g.ExtractGDML(name, true), "<gdml/>\n");
    // Only the final name exists: no placeholder beside it.
    EXPECT_NE(::access(name.substr(0, name.size() - 5).c_str(), F_OK), 0);
    // A second file replaces the first, which this object wrote.
    ASSERT_EQ(g.MakeTmpFile("x"), 0);
    EXPECT_NE(::access(name.c_str(), F_OK), 0);
    name = g.GDMLFile();
  }
  EXPECT_NE(::access(name.c_str(), F_OK), 0) << "destructor removes its own temporary file";

  Model missingDir(Config("", 50, false, 0, fDir + "/missing"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(missingDir.MakeTmpFile("x"), -1);
  Model longDir(Config("", 50, false, 0, "/" + std::string(234, 'd')));
  EXPECT_EQ(longDir.MakeTmpFile("x"), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to produce temporary geometry file"), std::string::npos);
  EXPECT_NE(err.find("longer than 234 characters"), std::string::npos);
}

TEST_F(TempDir, DetectorFromTheFileNameNotItsDirectories)
{
  Model tiny(Config(Gdml("far-tiny16")));
  for (const char* dir : {"build-rozi", "near-study"}) {
    ASSERT_EQ(::mkdir((fDir + "/" + dir).c_str(), 0700), 0);
    Model g(Config(Write(std::string(dir) + "/far-tiny16.gdml", tiny.ExtractGDML())));
    EXPECT_EQ(g.DetId(), cnv::kFARDET) << dir;
  }
}

TEST_F(TempDir, ConfiguredFileNamedLikeATemporaryOneIsKept)
{
  Model tiny(Config(Gdml("far-tiny16")));
  const std::string path = Write("TEMP_GEO_GDML_mine.gdml", tiny.ExtractGDML());
  {
    Model g(Config(path));
    EXPECT_EQ(g.NPlanes(), 16u);
    EXPECT_EQ(g.DetId(), cnv::kUNKNOWN_DET);  // nothing in the path names a detector
  }
  EXPECT_EQ(::access(path.c_str(), F_OK), 0);
  Model g(Config(""));
  g.RemoveTmpFile(path);  // not this object's file: left alone
  EXPECT_EQ(::access(path.c_str(), F_OK), 0);
}

}  // namespace
