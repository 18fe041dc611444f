// The caches on the private conditions server: the same rows read from the database and from
// CSV files give the same constants, the drift cache's run and subrun rules, and its failures.
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Calibrator/func/AbsCache.h"
#include "Calibrator/func/AttenCache.h"
#include "Calibrator/func/DriftCache.h"
#include "Calibrator/func/TimingCache.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "cetlib_except/exception.h"

namespace {

namespace fs = std::filesystem;

void RunSQL(const std::string& sql)
{
  PGconn* conn = PQconnectdb("");
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PGresult* res = PQexec(conn, sql.c_str());
  EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << PQerrorMessage(conn);
  PQclear(res);
  PQfinish(conn);
}

class CacheDatabase : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    std::stringstream sql;
    sql << std::ifstream(std::string(std::getenv("ONYX_SOURCE_DIR")) + "/Calibrator/test/calibration.sql").rdbuf();
    RunSQL(sql.str());
  }
  static const geo::GeometryBase& Tiny()
  {
    static const geo::GeometryBase g(geotest::Config(geotest::Gdml("far-tiny16")));
    return g;
  }
  fs::path Dir()
  {
    if (fDir.empty()) {
      fDir = fs::temp_directory_path() / ("calib_db_test_" + std::to_string(::getpid()));
      fs::create_directories(fDir);
    }
    return fDir;
  }
  std::string Write(const std::string& name, const std::string& text)
  {
    const fs::path p = Dir() / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p.string();
  }
  void TearDown() override
  {
    if (!fDir.empty()) fs::remove_all(fDir);
  }
  fs::path fDir;
};

std::string Fields(const calib::AttenCurve* c)
{
  if (!c) return "null";
  std::ostringstream o;
  o << *c << c->cell_length << " " << c->center_offset;
  return o.str();
}

}  // namespace

TEST_F(CacheDatabase, DatabaseAndCsvAgree)
{
  const std::string consts = Write("c.csv", "1.5,350,0.25,60,55,1e-05,2e-05,0.05,3007,1\n"
                                            "2,400,0.5,128,128,0,0,0.1,1000005,1\n"
                                            "3,400,0.5,128,128,0,0,0.1,1001005,1\n");
  const std::string points =
    Write("p.csv", "-64,0.9,3007000,1\n64,1.1,3007001,1\n-128,1,1000005000,1\n128,1,1000005001,1\n");
  calib::AttenCache db, csv;
  csv.SetConstsCSVSource(consts, points);
  for (const geo::OfflineChan ch : {geo::OfflineChan(3, 7), geo::OfflineChan(3, 8), geo::OfflineChan(1000, 5)}) {
    EXPECT_EQ(Fields(db.ForData(&Tiny(), ch)), Fields(csv.ForData(&Tiny(), ch))) << ch;
  }
  ASSERT_NE(db.ForData(&Tiny(), geo::OfflineChan(3, 7)), nullptr);
  EXPECT_EQ(db.ForData(&Tiny(), geo::OfflineChan(3, 7))->interp_pts.size(), 2u);
  EXPECT_EQ(db.Size(), 3u);

  calib::AbsCache absDb, absCsv;
  absCsv.SetCSVSource(Write("a.csv", "40,0.4,0.02,1,1\n50,0.5,0.025,2,1\n"));
  for (int d : {1, 2, 3}) EXPECT_EQ(absDb.GetPECorrToGeVScale(2, d, true), absCsv.GetPECorrToGeVScale(2, d, true)) << d;

  calib::TimingCache tDb, tCsv;
  tCsv.SetCSVSource(Write("t.csv", "#dcmoffset,sigma,stats,channel,tv\n12.5,1.5,100,1003,1\n-4,2,50,1004,1\n"));
  tDb.SetVldTime(onyxdaq::cnv::kFARDET, 1, 100);
  tCsv.SetVldTime(onyxdaq::cnv::kFARDET, 1, 100);
  for (int dcm : {3, 4, 5}) {
    EXPECT_EQ(tDb.GetOffset(dcm, 1, 50, true), tCsv.GetOffset(dcm, 1, 50, true)) << dcm;
    EXPECT_EQ(tDb.GetSigma(dcm, 1, 50, true), tCsv.GetSigma(dcm, 1, 50, true)) << dcm;
  }
  EXPECT_DOUBLE_EQ(tDb.GetOffset(3, 1, 0, true), 12.5);
}

TEST_F(CacheDatabase, CsvSourceNeverAsksTheDefaultLoad)
{
  // With ONYX_CONDITIONS_CSV_DIR set, Table::Load() would read that directory's file; a cache
  // with its own CSV source must read only its source.
  Write("dir/FarDet/calibabsconsts.csv", "10,0.1,1,1,1\n");
  ::setenv("ONYX_CONDITIONS_CSV_DIR", (Dir() / "dir").c_str(), 1);
  calib::AbsCache viaLoad, viaSource;
  viaSource.SetCSVSource(Write("own.csv", "40,0.4,0.02,1,1\n"));
  EXPECT_DOUBLE_EQ(viaLoad.GetPECorrToGeVScale(2, 1, true), 0.1);
  EXPECT_DOUBLE_EQ(viaSource.GetPECorrToGeVScale(2, 1, true), 0.0005);
  ::unsetenv("ONYX_CONDITIONS_CSV_DIR");
}

TEST_F(CacheDatabase, DriftRunsAndSubruns)
{
  calib::DriftCache drift;
  struct Case {
    int run, subrun, plane, cell;
    double expected;
  };
  const Case cases[] = {
    {12345, 1, 1, 2, 1.1},  // a row whose maxrun is 12345 does not hold for run 12345
    {12345, 1, 1, 3, 1.2},
    {12345, 1, 1, 4, 1.0},  // no row: exactly 1
    {12344, 1, 1, 2, 0.9},
  };
  for (const Case& c : cases) {
    drift.SetRun(onyxdaq::cnv::kFARDET, c.run, c.subrun);
    EXPECT_NEAR(drift.GetFactor(c.plane, c.cell), c.expected, 1e-6) << c.run << " " << c.plane << " " << c.cell;
  }
  // The same run and subrun keep the factors; a new subrun reloads them.
  drift.SetRun(onyxdaq::cnv::kFARDET, 12345, 1);
  EXPECT_NEAR(drift.GetFactor(1, 2), 1.1, 1e-6);
  RunSQL("UPDATE \"FarDet\".driftconstants SET driftconst = 1.4 WHERE plane = 1 AND cell = 2 AND minrun = 12345 "
         "AND release = 'S12.02.14'");
  drift.SetRun(onyxdaq::cnv::kFARDET, 12345, 1);
  EXPECT_NEAR(drift.GetFactor(1, 2), 1.1, 1e-6);
  drift.SetRun(onyxdaq::cnv::kFARDET, 12345, 2);
  EXPECT_NEAR(drift.GetFactor(1, 2), 1.4, 1e-6);
  RunSQL("UPDATE \"FarDet\".driftconstants SET driftconst = 1.1 WHERE driftconst > 1.39 AND driftconst < 1.41");

  struct Failure {
    int det, run;
    const char* expected;
  };
  for (const Failure& f : {Failure{onyxdaq::cnv::kFARDET, 99, "Unable to load drift tables. Aborting"},
                           Failure{onyxdaq::cnv::kROZI, 12345, "Unable to load drift tables. Aborting"},
                           Failure{onyxdaq::cnv::kTESTBEAM, 12345, "Unknown detector ID"}}) {
    calib::DriftCache d;
    d.SetRun(f.det, f.run, 0);
    try {
      d.GetFactor(1, 2);
      ADD_FAILURE() << f.det << " " << f.run;
    }
    catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "DriftCache");
      EXPECT_NE(std::string(e.what()).find(f.expected), std::string::npos) << e.what();
    }
  }
}

TEST(DriftCacheDeathTest, QueryBeforeARunStops)
{
  calib::DriftCache d;
  EXPECT_DEATH(d.GetFactor(1, 2), "fCurRun >= 0");
}
