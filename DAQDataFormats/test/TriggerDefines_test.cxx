// Trigger ids and their name tables.
#include <gtest/gtest.h>

#include <cstring>

#include "DAQDataFormats/TriggerDefines.h"

namespace {

using namespace daqdataformats;

TEST(TriggerDefines, IdsAndNames)
{
  struct Case {
    int id;
    const char* longName;
    const char* shortName;
  };
  const Case cases[] = {
      {TRIG_ID_NULL, "Null trigger", "NULL"},
      {TRIG_ID_BEAM_1PPS, "One pulse per second", "1PPS"},
      {7, "Unknown", "Unknown"},
      {TRIG_ID_DATA_SN, "Supernova data trigger", "DATASN"},
      {TRIG_ID_DATA_SLOWMONO, "Slow monopole data trigger", "SLOWMONO"},
      {TRIG_ID_SNEWS_BEAT_FAST, "Supernova alert fast heartbeat", "SNBEATF"},
      {28, "Unknown", "Unknown"},
      {88, "Unknown", "Unknown"},
      {89, "Unknown", "Unknown"},
      {-1, "Unknown", "Unknown"},
      {1000, "Unknown", "Unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trigIDName(c.id), c.longName) << c.id;
    EXPECT_EQ(trigIDShortName(c.id), c.shortName) << c.id;
  }
  EXPECT_EQ(TRIG_ID_DATA_FASTMONO, 19);
  EXPECT_EQ(TRIG_ID_SOFT_MONTECARLO, 24);
}

TEST(TriggerDefines, TablesAreFullAndShortNamesFitEightCharacters)
{
  for (std::size_t i = 0; i < kNTrigIDNames; ++i) {
    ASSERT_NE(trigIDStrings[i], nullptr) << i;
    ASSERT_NE(trigIDShortStrings[i], nullptr) << i;
    EXPECT_LE(std::strlen(trigIDShortStrings[i]), 8u) << i;
  }
}

}  // namespace
