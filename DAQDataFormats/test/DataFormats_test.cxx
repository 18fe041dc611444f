// Message texts of DataFormatException, the nanoslice version table and the raw-event chain.
#include <gtest/gtest.h>

#include <cstdint>

#include "DAQDataFormats/NanoSliceVersionConvention.h"
#include "DAQDataFormats/RawEvent.h"

namespace {

using daqdataformats::DataFormatException;

std::string TextBeforeStack(const DataFormatException& e)
{
  const std::string t = e.what();
  return t.substr(0, t.find("\n    Stack trace:\n"));
}

TEST(NanoSliceVersionConvention, AcceptedVersionsAndCounts)
{
  const daqdataformats::NanoSliceVersionConvention c;
  for (int v : {0, 2, 3, 4, 5}) EXPECT_TRUE(c.checkVersion(v, false)) << v;
  for (int v : {1, -1, -2, 6}) EXPECT_FALSE(c.checkVersion(v, false)) << v;
  EXPECT_EQ(c.getNSamples(4), 14u);
  EXPECT_EQ(c.getNSamples(0), 1u);
  EXPECT_EQ(c.getNPretriggeredSamples(2), 3u);
  EXPECT_EQ(c.getNPretriggeredSamples(5), 0u);
  try {
    c.getNSamples(1);
    FAIL();
  }
  catch (const DataFormatException& e) {
    const std::string t = e.what();
    EXPECT_EQ(t.rfind("NanoSlice Version 1 is not allowed\n DataFormatException generated in function"
                      "bool daqdataformats::NanoSliceVersionConvention::checkVersion(daqdataformats::version_t, "
                      "bool) const in File ",
                      0),
              0u)
      << t;
    EXPECT_NE(TextBeforeStack(e).find("NanoSliceVersionConvention.h Line:175.."), std::string::npos) << t;
    EXPECT_NE(t.find("\n    Stack trace:\n      "), std::string::npos);
  }
  EXPECT_THROW(c.getNPretriggeredSamples(6), DataFormatException);
}

TEST(DataFormatException, MessageComposition)
{
  const struct {
    const char *func, *file;
    int line;
    const char *cls, *ctor, *expected;
  } cases[] = {
    {"", "", 0, "", "", "bad\n DataFormatException generated."},
    {"", "", 0, "RawEvent", "", "bad\n DataFormatException generated\nDataFormat Class: RawEvent.."},
    {"f()", "x.h", 12, "C", "C(int)",
     "bad\n DataFormatException generated in functionf() in File x.h Line:12.\nDataFormat Class: C. DataFormat "
     "Constructor: C(int).."},
    {"", "x.h", -3, "", "K()", "bad\n DataFormatException generated in File x.h DataFormat Constructor: K().."},
  };
  for (const auto& c : cases) {
    const DataFormatException e(c.func, c.file, c.line, "bad", c.cls, c.ctor);
    EXPECT_EQ(TextBeforeStack(e), c.expected);
  }
}

TEST(RawEvent, TriggerLengthAndPartition)
{
  const uint32_t buffer[6] = {daqdataformats::kRawEventMarker, 3, 1000, 550, 0, 0xDEADBEEF};
  daqdataformats::RawEvent ev;
  EXPECT_EQ(ev.readData(buffer), static_cast<const void*>(buffer + 5));
  EXPECT_EQ(ev.getPartition(), 3u);
  EXPECT_EQ(ev.getTrigger()->getTriggerRange()->getTriggerLength(), 550u);
  const uint32_t wrong[5] = {0x12345678, 0, 0, 0, 0};
  EXPECT_THROW(ev.readData(wrong), DataFormatException);
}

}  // namespace
