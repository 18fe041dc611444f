// Read-side tables against the test server, and the same fixtures from CSV files.
#include "Database/cxx/include/Table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using onyx::dbi::Table;

namespace {

std::string Fixture(const std::string& name) { return std::string(std::getenv("ONYX_CONDITIONS_FIXTURES")) + "/" + name; }

std::vector<std::vector<std::string>> Texts(Table& t)
{
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < t.NRow(); ++i) {
    std::vector<std::string> r;
    for (int c = 0; c < t.GetRow(i)->NCol(); ++c)
      r.push_back(t.GetRow(i)->Col(c).IsNull() ? "NULL" : t.GetRow(i)->Col(c).Value());
    rows.push_back(r);
  }
  return rows;
}

struct Selection {
  const char* name;
  const char* def;
  const char* csv;
  std::function<void(Table&)> select;
  std::size_t nrow;
};

}  // namespace

TEST(TableDB, DatabaseAndCSVGiveTheSameRows)
{
  const Selection cases[] = {
      {"run by number", "RunHistory/tables/Runs.xml", "runs", [](Table& t) { t.SetValidityRange("run", 12345); }, 1},
      {"run range", "RunHistory/tables/Runs.xml", "runs", [](Table& t) { t.SetValidityRange("run", 12346, 12360); }, 3},
      {"null stop time", "RunHistory/tables/Runs.xml", "runs", [](Table& t) { t.SetValidityRange("run", 12360); }, 1},
      {"resources ordered", "RunHistory/tables/DAQResourcesByRun.xml", "daqresourcesbyrun",
       [](Table& t) {
         t.SetValidityRange("run", 12345);
         t.AddOrderColumn("appname");
       },
       8},
      {"newest mask first", "RunHistory/tables/GoodDiBlocksVsRun.xml", "gooddiblocksvsrun",
       [](Table& t) {
         t.SetValidityRange("run", 12345);
         t.AddOrderColumn("inserttime");
         t.SetOrderDesc();
       },
       2},
      {"text value", "RunHistory/tables/DAQResourcesByRun.xml", "daqresourcesbyrun",
       [](Table& t) { t.SetValidityRange<std::string>("resource_type", "bnevb"); }, 2},
      {"time window", "ChannelInfo/ChanRateState.xml", "chanratestate",
       [](Table& t) {
         t.SetMinTSVld(1382104801);
         t.SetMaxTSVld(1382111999);
       },
       7},
      {"channel range and tag", "ChannelInfo/ChanRateState.xml", "chanratestate",
       [](Table& t) {
         t.SetChannelRange(2000, 6000);
         t.SetTag("v2");
       },
       2},
      {"data-type mask", "ChannelInfo/ChanRateState.xml", "chanratestate", [](Table& t) { t.SetDataTypeMask(4); }, 0},
  };
  for (const Selection& c : cases) {
    SCOPED_TRACE(c.name);
    Table db(c.def), csv(c.def);
    ASSERT_TRUE(db.SetDetector("FarDet"));
    ASSERT_TRUE(csv.SetDetector(2));
    c.select(db);
    c.select(csv);
    ASSERT_TRUE(db.LoadFromDB());
    ASSERT_TRUE(csv.LoadFromCSV(Fixture("csv/FarDet/") + c.csv + ".csv"));
    EXPECT_EQ(std::size_t(db.NRow()), c.nrow);
    EXPECT_EQ(Texts(db), Texts(csv));
  }
}

TEST(TableDB, RowValuesChannelsAndValidityTimes)
{
  Table runs("RunHistory/tables/Runs.xml");
  runs.SetDetector("FarDet");
  runs.SetValidityRange("run", 12345);
  ASSERT_TRUE(runs.Load());
  ASSERT_EQ(runs.NRow(), 1);
  std::string tstart;
  long configid = 0;
  EXPECT_TRUE(runs.GetRow(0)->Col(runs.GetColIndex("tstart")).Get(tstart));
  EXPECT_EQ(tstart, "2013-10-18 14:00:00");
  EXPECT_TRUE(runs.GetRow(0)->Col(runs.GetColIndex("configid")).Get(configid));
  EXPECT_EQ(configid, 777);

  // Channel 3000 was bad from before the window and good from inside it: both rows hold; channel
  // 7000 starts after the window; channel 1000's only row started before it.
  Table states("ChannelInfo/ChanRateState.xml");
  states.SetDetector("FarDet");
  states.SetMinTSVld(1382104801);
  states.SetMaxTSVld(1382111999);
  ASSERT_TRUE(states.LoadFromDB());
  states.FillChanRowMap();
  EXPECT_EQ(states.GetVldRows(3000).size(), 2u);
  EXPECT_EQ(states.GetVldRows(3000)[0]->VldTime(), 1382000000);
  EXPECT_EQ(states.GetVldRows(1000).size(), 1u);
  EXPECT_TRUE(states.GetVldRows(7000).empty());
  EXPECT_EQ(states.GetVldRows(1000)[0]->Channel(), 1000u);
  EXPECT_EQ(states.GetColIndex("channel"), 1);
}

TEST(TableDB, OutsideTextNeverChangesTheQuery)
{
  Table runs("RunHistory/tables/Runs.xml");
  EXPECT_FALSE(runs.SetDetector("FarDet\".runs; DROP TABLE \"FarDet\".runs; --"));
  runs.SetDetector("FarDet");
  runs.SetValidityRange<std::string>("runtype", "x' OR '1'='1");
  ASSERT_TRUE(runs.LoadFromDB());
  EXPECT_EQ(runs.NRow(), 0);

  Table raw;
  raw.SetDetector("FarDet");
  PGresult* res = nullptr;
  ASSERT_TRUE(raw.ExecuteSQL("SELECT run FROM \"FarDet\".runs WHERE runtype = $1 ORDER BY run", {"cosmics"}, res));
  ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK);
  ASSERT_EQ(PQntuples(res), 1);
  EXPECT_STREQ(PQgetvalue(res, 0, 0), "12350");
  PQclear(res);
  // One statement per call: a second statement is refused, not run.
  ASSERT_TRUE(raw.ExecuteSQL("SELECT 1; SELECT 2", res));
  EXPECT_NE(PQresultStatus(res), PGRES_TUPLES_OK);
  PQclear(res);
}

TEST(TableDB, FailuresReturnFalseWithAMessage)
{
  Table runs("RunHistory/tables/Runs.xml");
  runs.SetDetector("MOSSDAQ");  // no such schema in the fixture
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runs.LoadFromDB());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("MOSSDAQ.runs"), std::string::npos);

  Table elsewhere("RunHistory/tables/Runs.xml");
  elsewhere.SetDetector("FarDet");
  elsewhere.SetDBHost("/nonexistent-socket-dir");
  elsewhere.SetIgnoreEnvVar(true);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(elsewhere.GetConnection(0));
  EXPECT_FALSE(elsewhere.LoadFromDB());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot connect"), std::string::npos);

  Table csv("RunHistory/tables/Runs.xml");
  const std::string bad = testing::TempDir() + "/bad_runs.csv";
  FILE* f = std::fopen(bad.c_str(), "w");
  std::fputs("#run,tstart\n12345,2013-10-18 14:00:00\n12346\n", f);
  std::fclose(f);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(csv.LoadFromCSV(bad));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(bad + ":3"), std::string::npos);
  EXPECT_EQ(csv.NRow(), 0);
}
