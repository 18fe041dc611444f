// The calibration caches on small CSV fixtures written by the tests: curve evaluation, the CSV
// round trip, the lookup rules for data and simulation, the validity rules of the timing cache,
// and the errors that bad rows and files raise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "Calibrator/func/AbsCache.h"
#include "Calibrator/func/AttenCache.h"
#include "Calibrator/func/AttenCurve.h"
#include "Calibrator/func/TimingCache.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "cetlib_except/exception.h"

namespace {

namespace fs = std::filesystem;

const geo::GeometryBase& Geometry(const std::string& name)
{
  static std::map<std::string, std::unique_ptr<geo::GeometryBase>> cache;
  auto& g = cache[name];
  if (!g) g = std::make_unique<geo::GeometryBase>(geotest::Config(geotest::Gdml(name)));
  return *g;
}

// A scratch directory of CSV files for one test.
class Files {
public:
  Files() : fDir(fs::temp_directory_path() / ("calib_cache_test_" + std::to_string(::getpid()) + "_" +
                                               std::to_string(fCount++)))
  {
    fs::create_directories(fDir);
  }
  ~Files() { fs::remove_all(fDir); }
  std::string Write(const std::string& name, const std::string& text) const
  {
    std::ofstream(fDir / name) << text;
    return (fDir / name).string();
  }
  std::string Path(const std::string& name) const { return (fDir / name).string(); }

private:
  static inline int fCount = 0;
  fs::path fDir;
};

// A curve line of the constants table: flat 2 PE/cm, no roll-off, fit quality 0.1.
std::string Flat(int vldChan, double pePerCm = 2) { return "0,100," + std::to_string(pePerCm) + ",1000,1000,0,0,0.1," + std::to_string(vldChan) + ",1\n"; }

std::string ExceptionText(const std::function<void()>& f)
{
  try {
    f();
  }
  catch (const cet::exception& e) {
    return e.category() + ": " + e.what();
  }
  return "";
}

calib::AttenCurve TestCurve(float chisq)
{
  calib::AttenCurve c;
  c.coeff_exp = 0;
  c.atten_length = 100;
  c.background = 2;
  c.edge_low = 80;
  c.edge_high = 90;
  c.coeff_low = 1e-5f;
  c.coeff_high = 2e-5f;
  c.chisq = chisq;
  c.cell_length = 200;
  c.initialized = true;
  return c;
}

}  // namespace

TEST(AttenCurve, MeanPEPerCmCases)
{
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> points;
    float chisq;
    double w;
    double expected;
  };
  const std::vector<std::pair<float, float>> two = {{-50, 1}, {50, 2}};
  const Case cases[] = {
    {"no points: factor 1", {}, 0.1f, 10, 2},
    {"one point: factor 1", {{0, 3}}, 0.1f, 10, 2},
    {"inside the points", two, 0.1f, 0, 3},
    {"on the first point", two, 0.1f, -50, 2},
    {"beyond the last point: extrapolated", two, 0.1f, 70, 2 * 2.2},
    {"before the first point: extrapolated", two, 0.1f, -70, 2 * 0.8},
    {"at -edge_low: no roll-off", {}, 0.1f, -80, 2},
    {"below -edge_low", {}, 0.1f, -90, 2 * (1 - 1e-5 * 1e4)},
    {"at edge_high: no roll-off", {}, 0.1f, 90, 2},
    {"above edge_high", {}, 0.1f, 100, 2 * (1 - 2e-5 * 1e4)},
    {"chisq 0 is calibrated", {}, 0.0f, 0, 2},
    {"chisq 0.2 is not", {}, 0.2f, 0, -1},
    {"negative chisq is not", {}, -1.0f, 0, -1},
  };
  for (const Case& c : cases) {
    calib::AttenCurve curve = TestCurve(c.chisq);
    for (const auto& [w, f] : c.points) curve.AddInterpPoint(w, f);
    EXPECT_NEAR(curve.MeanPEPerCmAt(c.w), c.expected, 1e-5) << c.what;
  }
  // The exponential terms: the direct light and the light reflected at the far end.
  calib::AttenCurve expo = TestCurve(0.1f);
  expo.coeff_exp = 1;
  expo.background = 0.5;
  EXPECT_NEAR(expo.MeanPEPerCmAt(0), 1 + std::exp(-3.0) + 0.5, 1e-6);
  EXPECT_NEAR(expo.MeanPEPerCmAt(50), std::exp(0.5) + std::exp(-3.5) + 0.5, 1e-6);
}

TEST(AttenCurveDeathTest, UninitialisedCurveStops)
{
  const std::unique_ptr<calib::AttenCurve> c(calib::AttenCurve::Uninitialized(2, geo::OfflineChan(1, 2)));
  EXPECT_DEATH(c->MeanPEPerCmAt(0), "initialized");
}

TEST(AttenCurve, CsvLinesAndReloadUnchanged)
{
  Files files;
  calib::AttenCurve c = TestCurve(0.05f);
  c.det = 2;
  c.chan = geo::OfflineChan(3, 7);
  c.AddInterpPoint(-64, 0.9f);
  c.AddInterpPoint(64, 1.1f);
  const std::string consts = files.Path("c.csv"), points = files.Path("p.csv");
  FILE* fc = std::fopen(consts.c_str(), "w");
  FILE* fp = std::fopen(points.c_str(), "w");
  c.WriteToCSVs(fc, fp, false);
  std::fclose(fc);
  std::fclose(fp);
  std::stringstream cs, ps;
  cs << std::ifstream(consts).rdbuf();
  ps << std::ifstream(points).rdbuf();
  EXPECT_EQ(cs.str(), "0,100,2,80,90,1e-05,2e-05,0.05,3007,1\n");
  EXPECT_EQ(ps.str(), "-64,0.9,3007000,1\n64,1.1,3007001,1\n");

  calib::AttenCache cache;
  cache.SetConstsCSVSource(consts, points);
  const geo::GeometryBase& geom = Geometry("far-tiny16");
  const calib::AttenCurve* back = cache.ForData(&geom, geo::OfflineChan(3, 7));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->coeff_exp, c.coeff_exp);
  EXPECT_EQ(back->atten_length, c.atten_length);
  EXPECT_EQ(back->background, c.background);
  EXPECT_EQ(back->edge_low, c.edge_low);
  EXPECT_EQ(back->edge_high, c.edge_high);
  EXPECT_EQ(back->coeff_low, c.coeff_low);
  EXPECT_EQ(back->coeff_high, c.coeff_high);
  EXPECT_EQ(back->chisq, c.chisq);
  ASSERT_EQ(back->interp_pts.size(), 2u);
  EXPECT_EQ(back->interp_pts[1].w, 64);
  EXPECT_EQ(back->interp_pts[1].factor, 1.1f);
  EXPECT_FLOAT_EQ(back->cell_length, float(2 * geom.Plane(3)->Cell(7)->HalfL()));
  std::ostringstream text;
  text << *back;
  EXPECT_EQ(text.str(), "Attenuation fit results for FarDet, Plane 3 Cell 7: 100cm 0 amplitude on 2 background. "
                        "Rolloffs start at -80cm and +90cm with size 1e-05 and 2e-05 fit quality 0.05\n"
                        "Interpolation points are: [ (-64, 0.9) (64, 1.1) ]\n");
}

TEST(AttenCache, DataLookupsAndFallback)
{
  Files files;
  const geo::GeometryBase& nd = Geometry("neardet-2013");
  const int viewOf100 = nd.Plane(100)->View();
  // Diblock 1 has a row (plane 3); fallback rows per view; a later duplicate row replaces one.
  const std::string consts = files.Write("c.csv", Flat(3007, 1) + Flat(1000005, 2) + Flat(1001005, 3) + Flat(3007, 4));
  const std::string points = files.Write("p.csv", "");
  calib::AttenCache cache;
  cache.SetConstsCSVSource(consts, points);
  const calib::AttenCurve* own = cache.ForData(&nd, geo::OfflineChan(3, 7));
  ASSERT_NE(own, nullptr);
  EXPECT_FLOAT_EQ(own->MeanPEPerCmAt(0), 4) << "the later duplicate row wins";
  EXPECT_EQ(cache.ForData(&nd, geo::OfflineChan(4, 5)), nullptr) << "diblock with rows: no fallback";
  const calib::AttenCurve* fallback = cache.ForData(&nd, geo::OfflineChan(100, 5));
  ASSERT_NE(fallback, nullptr);
  EXPECT_FLOAT_EQ(fallback->MeanPEPerCmAt(0), viewOf100 == 0 ? 2 : 3);
  EXPECT_EQ(cache.ForData(&nd, geo::OfflineChan(100, 6)), nullptr) << "no fallback for that cell number";
  EXPECT_EQ(cache.Size(), 3u);
}

TEST(AttenCache, NearSimulationCatcherCurves)
{
  Files files;
  const geo::GeometryBase& nd = Geometry("neardet-2013");
  const unsigned int catcher = nd.FirstPlaneInMuonCatcher();
  const int catcherView = nd.Plane(catcher)->View();
  const unsigned int otherViewPlane = nd.NextPlaneOtherView(catcher, +1);
  // Per-view curves for cell 5 of both views, and a catcher curve for the first catcher plane's view.
  const std::string consts =
    files.Write("c.csv", Flat(5, 1) + Flat(1005, 2) + Flat((10 + catcherView) * 1000 + 5, 7));
  calib::AttenCache cache;
  cache.SetConstsCSVSource(consts, files.Write("p.csv", ""));
  const calib::AttenCurve* c = cache.ForMC(&nd, geo::OfflineChan(static_cast<unsigned short>(catcher), 5));
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->MeanPEPerCmAt(0), 7);
  const geo::CellGeo* catcherCell = nd.Plane(catcher)->Cell(5);
  const geo::CellGeo* fullCell = nd.Plane(*nd.GetPlanesByView(geo::View_t(catcherView)).begin())->Cell(5);
  EXPECT_FLOAT_EQ(c->cell_length, float(2 * catcherCell->HalfL()));
  EXPECT_FLOAT_EQ(c->center_offset, float(fullCell->HalfL() - catcherCell->HalfL()));
  const calib::AttenCurve* other = cache.ForMC(&nd, geo::OfflineChan(static_cast<unsigned short>(otherViewPlane), 5));
  ASSERT_NE(other, nullptr) << "no catcher curve for that view: the per-view curve";
  EXPECT_FLOAT_EQ(other->MeanPEPerCmAt(0), catcherView == 0 ? 2 : 1);
  const calib::AttenCurve* front = cache.ForMC(&nd, geo::OfflineChan(10, 5));
  ASSERT_NE(front, nullptr);
  EXPECT_FLOAT_EQ(front->MeanPEPerCmAt(0), nd.Plane(10)->View() == 0 ? 1 : 2);
  EXPECT_EQ(cache.ForMC(&nd, geo::OfflineChan(10, 6)), nullptr);
}

TEST(AttenCache, FarDataPointsInDiblockRanges)
{
  // Rows at the edges of the 14 channel ranges and the view fallbacks beyond the last one: each
  // must be read exactly once (a doubled or lost row breaks the point count).
  Files files;
  const geo::GeometryBase& fd = Geometry("fardet-2013");
  std::string consts, points;
  int rows = 0;
  for (int plane : {0, 63, 64, 447, 832, 895, 1000, 1001})
    for (int cell : {0, 383}) {
      const int chan = plane * 1000 + cell;
      consts += Flat(chan);
      for (int i = 0; i < 3; ++i, ++rows)
        points += std::to_string(-100 + 100 * i) + ",1," + std::to_string(int64_t(chan) * 1000 + i) + ",1\n";
    }
  calib::AttenCache cache(14);
  cache.SetConstsCSVSource(files.Write("c.csv", consts), files.Write("p.csv", points));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  cache.Fill(&fd, true);
  const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  int ranges = 0, sum = 0;
  for (std::size_t at = log.find("Got "); at != std::string::npos; at = log.find("Got ", at + 1)) {
    std::istringstream words(log.substr(at + 4));
    int n = 0;
    std::string rest;
    words >> n >> rest;
    if (rest != "rows") continue;
    ++ranges;
    sum += n;
  }
  EXPECT_EQ(ranges, 14) << log;
  EXPECT_EQ(sum, 48) << log;
  for (unsigned short plane : {0, 63, 64, 447, 832, 895}) {
    const calib::AttenCurve* c = cache.ForData(&fd, geo::OfflineChan(plane, 383));
    ASSERT_NE(c, nullptr) << plane;
    EXPECT_EQ(c->interp_pts.size(), 3u) << plane;
  }
  EXPECT_EQ(cache.Get(2, geo::OfflineChan(1001, 0))->interp_pts.size(), 3u);
  EXPECT_EQ(rows, 48);
}

TEST(AttenCache, BadRowsAndFiles)
{
  const geo::GeometryBase& tiny = Geometry("far-tiny16");
  struct Case {
    const char* what;
    std::string consts, points;
    bool isData;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
    {"row without a value", "0,100,2,,1000,0,0,0.1,3007,1\n", "", true,
     {"calibattenconstsvld", "row 0", "\"edge_low\"", "\"ok\""}},
    {"simulation curve of plane 12", Flat(12005), "", false, {"Bad encoded view"}},
    {"catcher curve outside the near detector", Flat(10005), "", false, {"geom->DetId() == onyxdaq::cnv::kNEARDET"}},
    {"plane outside the geometry", Flat(20005), "", true, {"\"geoplane\""}},
    {"cell outside the plane", Flat(3099), "", true, {"\"geocell\""}},
    {"point of an unknown curve", Flat(3007), "0,1,3008000,1\n", true, {"calibattenpointsvld", "\"it != fMap.end()\""}},
    {"point indices with a gap", Flat(3007), "0,1,3007000,1\n5,1,3007002,1\n", true, {"\"pointsCount == totPoints\""}},
    {"point row without factor", Flat(3007), "0,,3007000,1\n", true, {"row 0", "\"factor\"", "\"ok\""}},
  };
  for (const Case& c : cases) {
    Files files;
    calib::AttenCache cache;
    cache.SetConstsCSVSource(files.Write("c.csv", c.consts), files.Write("p.csv", c.points));
    const std::string text = ExceptionText([&] {
      if (c.isData) cache.ForData(&tiny, geo::OfflineChan(3, 7));
      else cache.ForMC(&tiny, geo::OfflineChan(3, 7));
    });
    EXPECT_EQ(text.rfind("AttenCache", 0), 0u) << c.what << ": " << text;
    for (const std::string& e : c.expected) EXPECT_NE(text.find(e), std::string::npos) << c.what << ": " << text;
  }
  Files files;
  calib::AttenCache missing;
  missing.SetConstsCSVSource(files.Path("none.csv"), files.Path("none.csv"));
  const std::string text = ExceptionText([&] { missing.ForMC(&tiny, geo::OfflineChan(3, 7)); });
  EXPECT_NE(text.find("Unable to load attenuation tables. Aborting"), std::string::npos) << text;
  EXPECT_NE(text.find("calibattenconstsvld"), std::string::npos) << text;
  EXPECT_NE(text.find("none.csv"), std::string::npos) << text;
}

// A constants file that cannot be read or is refused: the message names the table, the file and
// the configuration key that named the file.
TEST(ConstantsFiles, FailedLoadNamesTheTableTheFileAndTheKey)
{
  const geo::GeometryBase& tiny = Geometry("far-tiny16");
  Files files;
  const std::string none = files.Path("none.csv"), refused = files.Write("refused.csv", "not,a,row\n");
  const std::string consts = files.Write("c.csv", Flat(3007));
  struct Case {
    const char* what;
    std::function<void()> load;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"attenuation constants missing",
       [&] {
         calib::AttenCache c;
         c.SetConstsCSVSource(none, none, "MCTables.AttenConstsCSV", "MCTables.AttenPointsCSV");
         c.ForMC(&tiny, geo::OfflineChan(3, 7));
       },
       {"Unable to load attenuation tables", "calibattenconstsvld", "cannot read CSV file " + none,
        "(key \"MCTables.AttenConstsCSV\")"}},
      {"attenuation points missing",
       [&] {
         calib::AttenCache c;
         c.SetConstsCSVSource(consts, none, "DataTables.AttenConstsCSV", "DataTables.AttenPointsCSV");
         c.ForData(&tiny, geo::OfflineChan(3, 7));
       },
       {"calibattenpointsvld", none, "(key \"DataTables.AttenPointsCSV\")"}},
      {"absolute scale refused",
       [&] {
         calib::AbsCache c;
         c.SetCSVSource(refused, "MCTables.AbsConstsCSV");
         c.GetPECorrToGeVScale(2, 1, false);
       },
       {"Unable to load absolute tables", "calibabsconsts", "CSV file " + refused + " (key \"MCTables.AbsConstsCSV\") was refused"}},
      {"no key given: the file alone",
       [&] {
         calib::AbsCache c;
         c.SetCSVSource(none);
         c.GetPECorrToGeVScale(2, 1, false);
       },
       {"cannot read CSV file " + none + "\n"}},
  };
  for (const Case& c : cases) {
    const std::string text = ExceptionText(c.load);
    for (const std::string& e : c.expected) EXPECT_NE(text.find(e), std::string::npos) << c.what << ": " << text;
  }
}

TEST(AbsCache, ScalePerDiblockLoadedOnce)
{
  Files files;
  calib::AbsCache cache;
  cache.SetCSVSource(files.Write("a.csv", "40,0.4,0.02,1,1\n50,0.5,0.02,3,1\n"));
  EXPECT_DOUBLE_EQ(cache.GetPECorrToGeVScale(2, 1, false), 0.0005);
  EXPECT_DOUBLE_EQ(cache.GetPECorrToGeVScale(2, 3, false), 0.0004);
  EXPECT_EQ(cache.GetPECorrToGeVScale(2, 2, false), -1);
  EXPECT_DOUBLE_EQ(cache.GetPECorrToGeVScale(1, 1, true), 0.0005) << "never reloads";

  calib::AbsCache bad;
  bad.SetCSVSource(files.Path("none.csv"));
  const std::string text = ExceptionText([&] { bad.GetPECorrToGeVScale(2, 1, true); });
  EXPECT_NE(text.find("Unable to load absolute tables. Aborting"), std::string::npos) << text;
  calib::AbsCache row;
  row.SetCSVSource(files.Write("b.csv", "40,,0.02,1,1\n"));
  const std::string rowText = ExceptionText([&] { row.GetPECorrToGeVScale(2, 1, true); });
  EXPECT_NE(rowText.find("\"meu_err\""), std::string::npos) << rowText;
}

TEST(TimingCache, WindowAndReloadRules)
{
  Files files;
  const std::string header = "#dcmoffset,sigma,stats,channel,tv\n";
  const std::string path = files.Write("t.csv", header + "12.5,1.5,100,1003,1\n-4,2,50,2001,1\n");
  calib::TimingCache cache;
  cache.SetCSVSource(path);
  cache.SetVldTime(onyxdaq::cnv::kFARDET, 1000, 2000);
  EXPECT_DOUBLE_EQ(cache.GetOffset(3, 1, 0, true), 12.5) << "the time is not consulted";
  EXPECT_DOUBLE_EQ(cache.GetOffset(1, 2, 5000, true), -4);
  EXPECT_EQ(cache.GetOffset(4, 1, 1500, true), 0);
  struct Sigma {
    uint32_t time;
    double expected;
  };
  for (const Sigma& s : {Sigma{999, 0}, Sigma{1000, 1.5}, Sigma{2000, 1.5}, Sigma{2001, 0}})
    EXPECT_DOUBLE_EQ(cache.GetSigma(3, 1, s.time, true), s.expected) << s.time;

  // Same window: the loaded map stays even when the file changes; another maximum reloads.
  files.Write("t.csv", header + "7,1,1,1003,1\n");
  cache.SetVldTime(onyxdaq::cnv::kFARDET, 1000, 2000);
  EXPECT_DOUBLE_EQ(cache.GetOffset(3, 1, 0, true), 12.5);
  cache.SetVldTime(onyxdaq::cnv::kFARDET, 1000, 2001);
  EXPECT_DOUBLE_EQ(cache.GetOffset(3, 1, 0, true), 7);

  // A failed load is not retried until the window changes.
  calib::TimingCache failed;
  failed.SetCSVSource(files.Path("later.csv"));
  failed.SetVldTime(onyxdaq::cnv::kFARDET, 1, 100);
  EXPECT_EQ(failed.GetOffset(3, 1, 0, true), 0);
  files.Write("later.csv", header + "9,1,1,1003,1\n");
  EXPECT_EQ(failed.GetOffset(3, 1, 0, true), 0);
  failed.SetVldTime(onyxdaq::cnv::kFARDET, 1, 101);
  EXPECT_DOUBLE_EQ(failed.GetOffset(3, 1, 0, true), 9);

  // A row without a value: skipped for simulation, fatal for data.
  const std::string gap = files.Write("gap.csv", header + "5,,1,1003,1\n6,1,1,1004,1\n");
  calib::TimingCache mc;
  mc.SetCSVSource(gap);
  mc.SetVldTime(onyxdaq::cnv::kFARDET, 0, 0);
  EXPECT_EQ(mc.GetOffset(3, 1, 0, false), 0);
  EXPECT_EQ(mc.GetOffset(4, 1, 0, false), 6);
  calib::TimingCache data;
  data.SetCSVSource(gap);
  data.SetVldTime(onyxdaq::cnv::kFARDET, 0, 0);
  const std::string text = ExceptionText([&] { data.GetOffset(3, 1, 0, true); });
  EXPECT_NE(text.find("\"sigma\""), std::string::npos) << text;
}

TEST(CurveW, LocalPositionTowardsTheReadout)
{
  const geo::GeometryBase& tiny = Geometry("far-tiny16");
  // Plane 14 is read out at the other side: its local coordinate runs against the detector's.
  for (unsigned int plane : {0u, 1u, 13u, 14u}) {
    const geo::CellGeo* cell = tiny.Plane(plane)->Cell(10);
    double center[3];
    cell->GetCenter(center);
    const int axis = tiny.Plane(plane)->View() == geo::kX ? 1 : 0;
    for (double w : {-100.0, 0.0, 37.5}) {
      double world[3] = {center[0], center[1], center[2]};
      world[axis] = w;
      double local[3];
      cell->WorldToLocal(world, local);
      EXPECT_NEAR(calib::CurveW(*cell, w), local[2], 1e-9) << plane << " " << w;
    }
  }
  const double a = calib::CurveW(*tiny.Plane(13)->Cell(10), 50), b = calib::CurveW(*tiny.Plane(14)->Cell(10), 50);
  EXPECT_NEAR(a, -b, 1e-6) << "plane 14 reads out at the other end";
  // A curve made for a longer cell sees the same distance to the readout.
  calib::AttenCurve longer = TestCurve(0.1f);
  const geo::CellGeo* cell = tiny.Plane(0)->Cell(10);
  longer.cell_length = float(2 * cell->HalfL() + 40);
  EXPECT_NEAR(calib::CurveW(*cell, longer, 5), calib::CurveW(*cell, 5) + 20, 1e-4);
}
