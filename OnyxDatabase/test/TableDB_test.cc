// Writable tables against the test server: selection by validity and SQL, trial and real writes.
#include "OnyxDatabase/Table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

using onyx::database::Table;

TEST(DatabaseTableDB, SelectsByValidityAndWritesRows)
{
  Table read("ChannelInfo/BadChanThresh.xml");
  ASSERT_TRUE(read.SetDetector("ROZI"));
  read.SetValidityRange<std::string>("detector", "ROZI");
  read.SetValiditySQL("14700<=max_run and 14700>min_run");
  ASSERT_TRUE(read.LoadFromDB());
  EXPECT_EQ(read.NRow(), 2);

  // A run range of this process alone, so that repeated and parallel runs do not meet.
  const int run = 100000 + static_cast<int>(::getpid() % 800000);
  Table write("ChannelInfo/BadChanThresh.xml");
  write.SetDetector("ROZI");
  std::unique_ptr<onyx::database::Row> row(write.NewRow());
  ASSERT_TRUE(row->Set("detector", std::string("ROZI")));
  ASSERT_TRUE(row->Set("min_run", run));
  ASSERT_TRUE(row->Set("max_run", run + 1));
  ASSERT_TRUE(row->Set("hot_thresh", 9.5f));
  write.AddRow(row.get());
  EXPECT_TRUE(write.WriteToDB(false));  // a trial: rolled back

  Table check("ChannelInfo/BadChanThresh.xml");
  check.SetDetector("ROZI");
  check.SetValidityRange("min_run", run);
  ASSERT_TRUE(check.LoadFromDB());
  EXPECT_EQ(check.NRow(), 0);

  EXPECT_TRUE(write.WriteToDB(true));
  ASSERT_TRUE(check.LoadFromDB());
  ASSERT_EQ(check.NRow(), 1);
  float hot = 0, cold = 1;
  EXPECT_TRUE(check.GetRow(0)->Col(std::string("hot_thresh"))->Get(hot));
  EXPECT_FLOAT_EQ(hot, 9.5f);
  EXPECT_FALSE(check.GetRow(0)->Col(std::string("cold_thresh"))->Get(cold));  // NULL
  EXPECT_TRUE(write.WriteToDB(true));  // nothing new to write
  ASSERT_TRUE(check.LoadFromDB());
  EXPECT_EQ(check.NRow(), 1);
}

// A row the database refuses ends the write: false, libpq's reason on stderr after the table's
// name, and the rows inserted before it in the same transaction are rolled back.
TEST(DatabaseTableDB, RefusedRowRollsBackTheWrite)
{
  const int run = 1000000 + static_cast<int>(::getpid() % 800000);
  Table write("ChannelInfo/BadChanThresh.xml");
  write.SetDetector("ROZI");
  std::unique_ptr<onyx::database::Row> good(write.NewRow()), refused(write.NewRow());
  ASSERT_TRUE(good->Set("detector", std::string("ROZI")));
  ASSERT_TRUE(good->Set("min_run", run));
  ASSERT_TRUE(refused->Set("min_run", run));  // "detector" stays NULL: the table requires it
  write.AddRow(good.get());
  write.AddRow(refused.get());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(write.WriteToDB(true));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Table::WriteToDB: badchanthresh: ", 0), 0u) << err;
  EXPECT_NE(err.find("detector"), std::string::npos) << err;
  EXPECT_EQ(err.find("\n\n"), std::string::npos) << err;  // libpq's own line ends are dropped

  Table check("ChannelInfo/BadChanThresh.xml");
  check.SetDetector("ROZI");
  check.SetValidityRange("min_run", run);
  ASSERT_TRUE(check.LoadFromDB());
  EXPECT_EQ(check.NRow(), 0);
}
