// Raw digit: MC bit, copies, sample and time-stamp setters.
#include <gtest/gtest.h>

#include "RawData/FlatDAQData.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"

TEST(RawDigit, MCBitLeavesTheOtherBits)
{
  rawdata::RawDigit d;
  d.fMCBits = 0x7fffffff;
  EXPECT_FALSE(d.IsMC());
  EXPECT_TRUE(d.IsRealData());
  d.SetMC();
  EXPECT_TRUE(d.IsMC());
  EXPECT_EQ(d.fMCBits & 0x7fffffffu, 0x7fffffffu);
}

TEST(RawDigit, CopiesOwnTheirSamples)
{
  rawdata::RawDigit a(7, 9, {10, 20, 30}, 123);
  rawdata::RawDigit b(a);
  rawdata::RawDigit c;
  c = a;
  a.SetADC(0, 99);
  a.SetTDC(5);
  for (const rawdata::RawDigit* d : {&b, &c}) {
    EXPECT_EQ(d->NADC(), 3u);
    EXPECT_EQ(d->ADC(), 10);
    EXPECT_EQ(d->TDC(), 123);
    EXPECT_EQ(d->Channel(), 7u);
    EXPECT_EQ(d->DaqChannel(), 9u);
  }
  EXPECT_EQ(a.ADC(), 99);
  EXPECT_EQ(a.TDC(), 5);
}

TEST(RawDigit, SettersGrowTheLists)
{
  rawdata::RawDigit d;
  EXPECT_EQ(d.ADC(), 0);
  d.SetADC(2, 25);
  EXPECT_EQ(d.NADC(), 3u);
  EXPECT_EQ(d.ADC(0), 0);
  EXPECT_EQ(d.ADC(2), 25);
  EXPECT_EQ(d.ADC(7), 0);
  d.SetTDC(-4);
  EXPECT_EQ(d.TDC(), -4);
  d.SetVersion(3);
  EXPECT_EQ(d.Version(), 3);
}

TEST(RawDigitDeathTest, TimeStampOfADigitWithoutTDC)
{
  rawdata::RawDigit d;
  EXPECT_DEATH(d.TDC(), "!fTDC.empty\\(\\)");
}

TEST(RawTrigger, StartIsTheTimingMarker)
{
  rawdata::RawTrigger t;
  t.fTriggerTimingMarker_TimeStart = 2019643264000000ull;
  EXPECT_EQ(t.TDCT0(), 2019643264000000ull);
  EXPECT_FALSE(t.fTriggerMask_MCBit);
}

TEST(FlatDAQData, BufferPointer)
{
  rawdata::FlatDAQData f({'a', 'b'});
  EXPECT_EQ(static_cast<const char*>(f.getRawBufferPointer())[1], 'b');
}
