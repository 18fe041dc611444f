// The digit arithmetic of the muon removal, free of the framework: matching a digit against the
// weighted muon hits of its (plane, cell, TDC), and taking the muon's share out of its samples.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "MuonRemove/art/HitKey.h"
#include "RawData/RawDigit.h"

namespace murem {

/// A single-precision sample value truncated toward zero and saturated at the 16-bit range.
int16_t ToSample(float v);

/// Takes the muon share out of `digit` with f = 1 - w and the reduced ADC a = f * ADC():
/// a simulated version-0 digit of exactly three samples gets a, f * sample 1, f * sample 2; any
/// other version-0 digit gets sample 0 = a; other versions scale every sample about the baseline
/// sample (pre-trigger samples of the version minus `dcsDistance`): b + (s - b) * f. A version
/// the data-format convention refuses throws its DataFormatException. A baseline index outside
/// the samples takes baseline 0 and sets `baselineOutside`.
void ReduceDigit(rawdata::RawDigit& digit, float f, float a, int dcsDistance, bool& baselineOutside);

/// What becomes of one digit.
struct DigitFate {
  enum Kind { kKeep, kDrop, kReduce } kind = kKeep;
  float f = 1;  ///< 1 - w of the reducing hit
  float a = 0;  ///< f * ADC of the reducing hit
};

/// The muon hits' weights in muon-hit order, found by (plane, cell, TDC).
class MuonHitIndex {
public:
  void Add(uint16_t plane, uint16_t cell, int32_t tdc, double weight);
  /// The weights of the hits of this key in the order added; empty when none.
  const std::vector<double>& Weights(uint16_t plane, uint16_t cell, int32_t tdc) const;
  std::size_t size() const { return fSize; }

private:
  std::unordered_map<uint64_t, std::vector<double>> fMap;
  std::size_t fSize = 0;
};

/// Positions 0..n-1 ordered by `keys` (plane << 16 | cell), stable: equal keys keep their order.
std::vector<std::size_t> StableOrder(const std::vector<uint32_t>& keys);

/// The fate of a digit of ADC `adc` under the weights of its matching muon hits, in order: a
/// weight of exactly 1 (in single precision) or a reduced value below `threshold` drops it; a
/// weight strictly between 0 and 1 reduces it; any other weight is passed over; no match keeps it.
DigitFate Judge(const std::vector<double>& weights, int16_t adc, float threshold);

/// Adds every electron digit into the first main digit of its channel, in electron order: sample
/// 0 becomes s + e, and when s was not 0 samples 1 and 2 (those the digit has) scale by
/// (s + e) / s; sums saturate at the 16-bit range. Electron digits without a main digit follow the
/// main digits, in their order.
std::vector<rawdata::RawDigit> MergeDigitLists(const std::vector<rawdata::RawDigit>& mains,
                                               const std::vector<rawdata::RawDigit>& electrons);

}  // namespace murem
