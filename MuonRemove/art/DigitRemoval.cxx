#include "MuonRemove/art/DigitRemoval.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DAQDataFormats/NanoSliceVersionConvention.h"

namespace murem {

int16_t ToSample(float v)
{
  if (std::isnan(v)) return 0;
  const float t = std::trunc(v);
  if (t >= static_cast<float>(std::numeric_limits<int16_t>::max())) return std::numeric_limits<int16_t>::max();
  if (t <= static_cast<float>(std::numeric_limits<int16_t>::min())) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(t);
}

void ReduceDigit(rawdata::RawDigit& digit, float f, float a, int dcsDistance, bool& baselineOutside)
{
  baselineOutside = false;
  if (digit.Version() == 0) {
    const bool threeSampleMC = digit.IsMC() && digit.NADC() == 3;
    digit.SetADC(0, ToSample(a));
    if (threeSampleMC) {
      digit.SetADC(1, ToSample(f * static_cast<float>(digit.ADC(1))));
      digit.SetADC(2, ToSample(f * static_cast<float>(digit.ADC(2))));
    }
    return;
  }
  // One table for the process, made at first use.
  static const daqdataformats::NanoSliceVersionConvention convention;
  const long pretrig = static_cast<long>(convention.getNPretriggeredSamples(digit.Version()));
  const long idx = pretrig - dcsDistance;
  int baseline = 0;
  if (idx >= 0 && idx < static_cast<long>(digit.NADC())) baseline = digit.ADC(static_cast<uint32_t>(idx));
  else baselineOutside = true;
  for (uint32_t i = 0; i < digit.NADC(); ++i) {
    if (static_cast<long>(i) == idx) continue;
    const int diff = static_cast<int>(digit.ADC(i)) - baseline;
    digit.SetADC(i, ToSample(static_cast<float>(baseline) + static_cast<float>(diff) * f));
  }
}

void MuonHitIndex::Add(uint16_t plane, uint16_t cell, int32_t tdc, double weight)
{
  fMap[HitKey(plane, cell, tdc)].push_back(weight);
  ++fSize;
}

const std::vector<double>& MuonHitIndex::Weights(uint16_t plane, uint16_t cell, int32_t tdc) const
{
  static const std::vector<double> none;
  const auto it = fMap.find(HitKey(plane, cell, tdc));
  return it == fMap.end() ? none : it->second;
}

std::vector<std::size_t> StableOrder(const std::vector<uint32_t>& keys)
{
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

DigitFate Judge(const std::vector<double>& weights, int16_t adc, float threshold)
{
  for (const double weight : weights) {
    const float w = static_cast<float>(weight);
    const float f = 1 - w;
    const float a = f * static_cast<float>(adc);
    // NaN weights compare false throughout (tested first: the job may trap invalid operations).
    if (std::isnan(w)) continue;
    if (w == 1 || a < threshold) return {DigitFate::kDrop, f, a};
    if (w > 0 && w < 1) return {DigitFate::kReduce, f, a};
  }
  return {};
}

std::vector<rawdata::RawDigit> MergeDigitLists(const std::vector<rawdata::RawDigit>& mains,
                                               const std::vector<rawdata::RawDigit>& electrons)
{
  // The electron digits of each channel, in list order; a channel's list is used up by the first
  // main digit of that channel.
  std::unordered_map<uint32_t, std::vector<std::size_t>> byChannel;
  for (std::size_t i = 0; i < electrons.size(); ++i) byChannel[electrons[i].Channel()].push_back(i);
  std::vector<bool> used(electrons.size(), false);
  std::vector<rawdata::RawDigit> out;
  out.reserve(mains.size() + electrons.size());
  for (const rawdata::RawDigit& main : mains) {
    rawdata::RawDigit copy(main);
    const auto it = byChannel.find(main.Channel());
    if (it != byChannel.end()) {
      float r = 1;
      for (const std::size_t e : it->second) {
        const int s = copy.ADC(0);
        const int sum = s + electrons[e].ADC(0);
        copy.SetADC(0, ToSample(static_cast<float>(sum)));
        if (s != 0) r = static_cast<float>(sum) / static_cast<float>(s);
        // Only the samples the digit has: SetADC would grow a shorter digit.
        for (uint32_t i = 1; i < 3 && i < copy.NADC(); ++i) copy.SetADC(i, ToSample(static_cast<float>(copy.ADC(i)) * r));
        used[e] = true;
      }
      byChannel.erase(it);
    }
    out.push_back(std::move(copy));
  }
  for (std::size_t i = 0; i < electrons.size(); ++i)
    if (!used[i]) out.push_back(electrons[i]);
  return out;
}

}  // namespace murem
