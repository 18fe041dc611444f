// The header behaviour of the writable tables: Set rules, Get<float>, validity ranges.
#include "OnyxDatabase/Table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using onyx::database::Column;

TEST(DatabaseColumn, SetRules)
{
  struct Case {
    const char* type;
    std::string text;
    bool ok;
    std::string stored;
    bool isNull;
  };
  const Case cases[] = {
      {"bool", "yes", true, "1", false}, {"bool", "on", true, "1", false},   {"bool", "1", true, "1", false},
      {"bool", "TRUE", true, "1", false}, {"bool", "false", true, "0", false}, {"bool", "no", true, "0", false},
      {"bool", "2", true, "0", false},    {"bool", "", true, "0", false},      {"int", "", false, "old", true},
      {"int", "NULL", true, "NULL", true}, {"int", "42", true, "42", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
    Column col("x", c.type);
    col.fValue = "old";
    EXPECT_EQ(col.Set(c.text), c.ok);
    EXPECT_EQ(col.fValue, c.stored);
    EXPECT_EQ(col.fIsNull, c.isNull);
    EXPECT_FALSE(col.fModified);
  }
  Column num("x", "float");
  EXPECT_TRUE(num.Set(2.5));
  EXPECT_EQ(num.fValue, "2.5");
  EXPECT_TRUE(num.Set(7u));
  EXPECT_EQ(num.fValue, "7");
  const char* text = "abc";
  EXPECT_TRUE(num.Set(text));

  Column id("id", "autoincr");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(id.Set(5));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot set a column of type \"autoincr\"!\n");
  EXPECT_TRUE(id.Set(5, true));
  EXPECT_EQ(id.fValue, "5");
}

TEST(DatabaseColumn, GetFloat)
{
  Column c("x", "float");
  float v = -1;
  EXPECT_FALSE(c.Get(v));  // null
  c.Set(std::string("0.5"));
  EXPECT_TRUE(c.Get(v));
  EXPECT_FLOAT_EQ(v, 0.5f);
  c.Set(std::string("abc"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(c.Get(v));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Column::Get(): Bad_lexical_cast! Value = abc\n");
  EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(DatabaseTable, RowsAndValidityRanges)
{
  onyx::database::Table t("/ChannelInfo/BadChanThresh.xml");
  std::unique_ptr<onyx::database::Row> row(t.NewRow());
  EXPECT_EQ(t.NRow(), 0);
  EXPECT_TRUE(row->Set("hot_thresh", 5.5f));
  EXPECT_FALSE(row->Set("nosuch", 1));
  EXPECT_EQ(row->Col("nosuch"), nullptr);
  t.AddRow(row.get());
  row->Set("hot_thresh", 1);
  EXPECT_EQ(t.GetRow(0)->Col("hot_thresh")->Value(), "5.5");

  EXPECT_TRUE(t.SetValidityRange("min_run", 1, 5));
  EXPECT_TRUE(t.SetValidityRange("min_run", 3));
  EXPECT_TRUE(t.SetValidityRange<std::string>("detector", "ROZI"));
  ASSERT_EQ(t.fValidityStart.size(), 2u);
  EXPECT_EQ(t.fValidityStart[0].fValue, "3");
  EXPECT_EQ(t.fValidityEnd[0].fValue, "3");
  onyx::database::Table u("ChannelInfo/BadChanThresh.xml");
  EXPECT_FALSE(u.SetValidityRange("nosuch", 1));
  EXPECT_FALSE(u.fValidityChanged);
}
