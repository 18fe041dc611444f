// The muon removal's digit arithmetic: the fate of a digit under its matching muon hits'
// weights, the reduction by data-format version, truncation and saturation of samples.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "DAQDataFormats/DataFormatException.h"
#include "MuonRemove/art/DigitRemoval.h"

namespace {

using murem::DigitFate;

TEST(DigitRemoval, FateOfADigit)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> weights;
    int16_t adc;
    float threshold;
    DigitFate::Kind kind;
    float a;
  };
  // The remaining signal is (1 - weight) * adc: 0.5 of 100 leaves 50, which is dropped below a
  // threshold of 60 but reduced at exactly 50. In the rounding case the threshold of -1 lies below
  // the remaining 0, so the drop must come from the weight. Likewise weight 1.5 would leave -50,
  // above its threshold of -100, so the digit is kept because the weight is ignored.
  const std::vector<Case> cases = {
    {"no matching hit", {}, 100, 40, DigitFate::kKeep, 0},
    {"weight 1", {1.0}, 100, 0, DigitFate::kDrop, 0},
    {"weight rounding to 1 in single precision", {0.99999999}, 100, -1, DigitFate::kDrop, 0},
    {"weight 0.5, threshold 40", {0.5}, 100, 40, DigitFate::kReduce, 50},
    {"weight 0.5, threshold 60", {0.5}, 100, 60, DigitFate::kDrop, 50},
    {"weight 0.5, threshold exactly 50", {0.5}, 100, 50, DigitFate::kReduce, 50},
    {"weight 0 below the threshold", {0.0}, 30, 40, DigitFate::kDrop, 30},
    {"weight 0 above the threshold", {0.0}, 100, 40, DigitFate::kKeep, 0},
    {"weight above 1 is passed over", {1.5}, 100, -100, DigitFate::kKeep, 0},
    {"a passed-over hit, then a reducing one", {0.0, 0.25}, 100, 40, DigitFate::kReduce, 75},
    {"not a number is passed over", {nan, 0.5}, 100, 40, DigitFate::kReduce, 50},
  };
  for (const Case& c : cases) {
    const DigitFate f = murem::Judge(c.weights, c.adc, c.threshold);
    EXPECT_EQ(f.kind, c.kind) << c.what;
    // The amplitude is compared only for dropped and reduced digits; the 0 listed with the kept
    // cases is a filler.
    if (c.kind != DigitFate::kKeep) {
      EXPECT_FLOAT_EQ(f.a, c.a) << c.what;
    }
  }
}

// Truncation is towards zero, so -1.7 gives -1 where rounding down would give -2. Values beyond
// the 16-bit range stop at its ends instead of wrapping.
TEST(DigitRemoval, SamplesTruncateAndSaturate)
{
  const std::vector<std::pair<float, int16_t>> cases = {
    {49.9f, 49}, {-0.5f, 0}, {-1.7f, -1}, {40000.0f, 32767}, {-40000.0f, -32768}, {0.0f, 0}};
  for (const auto& [v, s] : cases) EXPECT_EQ(murem::ToSample(v), s) << v;
}

// Channel 5 and TDC 100 are fixed here because the reduction test checks that both come through
// unchanged.
rawdata::RawDigit Digit(std::vector<int16_t> adc, uint8_t version, bool mc)
{
  rawdata::RawDigit d(5, 5, std::move(adc), 100);
  d.SetVersion(version);
  if (mc) d.SetMC();
  return d;
}

TEST(DigitRemoval, ReductionByVersion)
{
  struct Case {
    const char* what;
    rawdata::RawDigit digit;
    float w;
    int dcsDistance;
    std::vector<int16_t> expect;
    bool baselineOutside;
  };
  // In the multi-sample case the distance from the baseline is scaled by 1 - 0.25 = 0.75: 400 +
  // 0.75 * 600 = 850 and 400 + 0.75 * 300 = 625, while samples at 400 stay put. With baseline 0
  // the whole sample is scaled, so 100 becomes 50.
  const std::vector<Case> cases = {
    {"simulated three-sample version 0", Digit({100, 80, 60}, 0, true), 0.25f, 3, {75, 60, 45}, false},
    {"data three-sample version 0: sample 0 only", Digit({100, 80, 60}, 0, false), 0.25f, 3, {75, 80, 60}, false},
    {"simulated one-sample version 0 stays one sample", Digit({100}, 0, true), 0.5f, 3, {50}, false},
    // Version 2: three pre-trigger samples; DCSDistance 3 names sample 0 as the baseline.
    {"multi-sample about the baseline", Digit({400, 400, 400, 1000, 700, 400, 400, 400}, 2, false), 0.25f, 3,
     {400, 400, 400, 850, 625, 400, 400, 400}, false},
    // Version 4 has no pre-trigger samples: the index is outside, baseline 0.
    {"no baseline sample", Digit(std::vector<int16_t>(14, 100), 4, false), 0.5f, 3, std::vector<int16_t>(14, 50), true},
  };
  for (const Case& c : cases) {
    rawdata::RawDigit d = c.digit;
    // Starts as the opposite of the expected value, so the check below fails if the call leaves
    // the flag unwritten.
    bool outside = !c.baselineOutside;
    murem::ReduceDigit(d, 1 - c.w, (1 - c.w) * static_cast<float>(d.ADC()), c.dcsDistance, outside);
    EXPECT_EQ(outside, c.baselineOutside) << c.what;
    // Fatal on a mismatch, because the loop below indexes the expected samples by the digit's own
    // sample count.
    ASSERT_EQ(d.NADC(), c.expect.size()) << c.what;
    for (uint32_t i = 0; i < d.NADC(); ++i) EXPECT_EQ(d.ADC(i), c.expect[i]) << c.what << ", sample " << i;
    EXPECT_EQ(d.TDC(), 100) << c.what;
    EXPECT_EQ(d.Channel(), 5u) << c.what;
  }
  // A version the convention refuses stops with its data-format error.
  for (const uint8_t v : {1, 6}) {
    rawdata::RawDigit d = Digit({100, 100, 100, 100}, v, false);
    bool outside = false;
    EXPECT_THROW(murem::ReduceDigit(d, 0.5f, 50, 3, outside), daqdataformats::DataFormatException) << int(v);
  }
}

// The TDC is part of the key, so the 0.9 added between the two hits at 100 stays out of their
// list. Order matters because Judge can pass over one weight and act on a later one.
TEST(DigitRemoval, IndexKeepsMuonHitOrderPerKey)
{
  murem::MuonHitIndex idx;
  idx.Add(3, 7, 100, 0.0);
  idx.Add(3, 7, 200, 0.9);
  idx.Add(3, 7, 100, 0.5);
  idx.Add(4, 7, 100, 1.0);
  EXPECT_EQ(idx.Weights(3, 7, 100), (std::vector<double>{0.0, 0.5}));
  EXPECT_EQ(idx.Weights(3, 7, 200), (std::vector<double>{0.9}));
  EXPECT_TRUE(idx.Weights(3, 8, 100).empty());
  // The size counts added hits, four here, though they fall under only three different keys.
  EXPECT_EQ(idx.size(), 4u);
}

}  // namespace
