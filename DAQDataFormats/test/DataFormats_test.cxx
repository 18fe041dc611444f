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

namespace {

TEST(RawEvent, SizedReadOfWrittenBuffers)
{
  const std::vector<char> buffer = daqdataformats::WriteRawEventV0(1, 40, 250);
  daqdataformats::RawEvent reader(262144, 1);
  EXPECT_EQ(reader.readData(buffer.data(), buffer.size()), buffer.data() + buffer.size());
  EXPECT_EQ(reader.getPartition(), 1u);
  EXPECT_EQ(reader.getTrigger()->getTriggerRange()->getTriggerLength(), 250u);
  EXPECT_EQ(reader.getTrigger()->getTriggerRange()->getTriggerStart(), 40u);
  // Refused before a byte is read: short, empty, null and over-capacity buffers.
  struct Case {
    const char* what;
    const void* data;
    std::size_t size;
    const char* text;
  } cases[] = {
    {"one word short", buffer.data(), buffer.size() - 1, "buffer of 19 bytes is shorter than a raw event (20 bytes)"},
    {"empty", buffer.data(), 0, "buffer of 0 bytes is shorter than a raw event"},
    {"null", nullptr, 20, "buffer of 0 bytes is shorter than a raw event"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      reader.readData(c.data, c.size);
      ADD_FAILURE() << "no exception";
    }
    catch (const daqdataformats::DataFormatException& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
  daqdataformats::RawEvent small(16, 1);
  std::vector<char> longer = buffer;
  EXPECT_THROW(small.readData(longer.data(), longer.size()), daqdataformats::DataFormatException);
  // A buffer of another version is refused as by the plain read.
  std::vector<char> other = buffer;
  other[0] = 1;
  EXPECT_THROW(reader.readData(other.data(), other.size()), daqdataformats::DataFormatException);
  EXPECT_EQ(reader.getPartition(), 1u);
}

}  // namespace
