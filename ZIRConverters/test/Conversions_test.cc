// The converters' rules: time bases, pulse-height reinterpretation, the synthetic trigger start
// and the detector named by a file name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ZIRConverters/func/Conversions.h"

namespace {

using namespace zirconv;

TEST(Conversions, TimesAndPulseHeights)
{
  EXPECT_EQ(HitTime(1000, -5), 995u);
  EXPECT_EQ(HitTime(0, -1), UINT64_MAX);  // modulo 2^64
  EXPECT_EQ(HitTime(1ull << 40, 7), (1ull << 40) + 7);
  EXPECT_EQ(HitADC(-1), 65535);
  EXPECT_EQ(HitADC(123), 123);

  struct Case {
    uint64_t hit;
    int32_t digit;
  };
  for (const Case c : {Case{(1ull << 32) + 5, 5}, Case{(1ull << 32) - 1, -1}, Case{42, 42}, Case{1ull << 31, INT32_MIN}})
    EXPECT_EQ(DigitTDC(c.hit), c.digit) << c.hit;
  EXPECT_EQ(DigitADC(65535), -1);
  EXPECT_EQ(DigitADC(40000), -25536);
  EXPECT_EQ(DigitADC(HitADC(-300)), -300);
}

TEST(Conversions, SyntheticTriggerStart)
{
  EXPECT_EQ(SyntheticTriggerStart(1, 2, 10), 2030702528000000ull);
  EXPECT_EQ(SyntheticTriggerStart(0, 0, 1), 6400000ull);
  EXPECT_EQ(SyntheticTriggerStart(0, 1, 0), 86400ull * 64000000ull);
  // From run 9134 the run step alone passes 2^64 and the start wraps (kept, documented).
  EXPECT_LT(SyntheticTriggerStart(9134, 0, 0), SyntheticTriggerStart(9133, 0, 0));
}

TEST(Conversions, DetectorFromFileName)
{
  struct Case {
    const char* path;
    int det;
  };
  const Case cases[] = {
      {"x_fardet_y.root", 2},
      {"/data/sim/FarDet_cosmics.root", 2},
      {"ROZI_neardet.root", 3},
      {"neardet_rozi.root", 3},  // rozi is looked for first
      {"cosmics_NearDet.root", 1},
      {"FARDET.root", 0},
      {"/data/fardet/cosmics.root", 0},  // only the last path component counts
      {"fardet/", 0},
      {"plain.root", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectorFromFileName(LastPathComponent(c.path)), c.det) << c.path;
  EXPECT_EQ(LastPathComponent("a/b/c.root"), "c.root");
  EXPECT_EQ(LastPathComponent("c.root"), "c.root");
  EXPECT_EQ(LastPathComponent("a/b/"), "");
}

}  // namespace
