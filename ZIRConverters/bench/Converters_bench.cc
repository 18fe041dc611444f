// The converters' per-digit work on a far-detector event of 10^5 digits, beside a loop that only
// copies the digits (the yardstick: at most 3x).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"
#include "TriggerHits/DAQHit.h"
#include "ZIRConverters/func/Conversions.h"

namespace {

using daqchannelmap::DAQChannelMap;
constexpr std::size_t kDigits = 100000;

std::vector<rawdata::RawDigit> Digits()
{
  const auto* map = DAQChannelMap::getInstance(2);
  std::mt19937 rng(3);
  std::uniform_int_distribution<unsigned> plane(0, map->NPlanes() - 1);
  std::vector<rawdata::RawDigit> out;
  out.reserve(kDigits);
  for (std::size_t i = 0; i < kDigits; ++i) {
    const unsigned p = plane(rng);
    const unsigned c = rng() % map->NCells(p);
    out.emplace_back(DAQChannelMap::encodeLChan(2, p, c), 0, std::vector<int16_t>{int16_t(rng() % 4000)},
                     int32_t(rng() % 500000));
  }
  return out;
}

void BM_CopyDigits(benchmark::State& state)
{
  const auto digits = Digits();
  for (auto _ : state) {
    std::vector<rawdata::RawDigit> copy;
    copy.reserve(digits.size());
    for (const auto& d : digits) copy.push_back(d);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kDigits));
}

void BM_DigitsToHits(benchmark::State& state)
{
  const auto digits = Digits();
  const auto* map = DAQChannelMap::getInstance(2);
  for (auto _ : state) {
    std::vector<onyxddt::DAQHit> hits;
    hits.reserve(digits.size());
    for (const auto& d : digits)
      hits.emplace_back(2, map->ToDChan(d.Channel()), onyxddt::ADC(zirconv::HitADC(d.ADC())),
                        onyxddt::TDC(zirconv::HitTime(1ull << 40, d.TDC())));
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kDigits));
}

void BM_HitsToDigits(benchmark::State& state)
{
  const auto digits = Digits();
  const auto* map = DAQChannelMap::getInstance(2);
  std::vector<onyxddt::DAQHit> hits;
  for (const auto& d : digits) hits.emplace_back(2, map->ToDChan(d.Channel()), onyxddt::ADC(1), onyxddt::TDC(5));
  for (auto _ : state) {
    std::vector<rawdata::RawDigit> out;
    out.reserve(hits.size());
    for (const auto& h : hits) {
      rawdata::RawDigit& d = out.emplace_back();
      d.SetChannel(map->encodeLChan(2, h.Plane().val, h.Cell().val));
      d.SetTDC(zirconv::DigitTDC(h.TDC().val));
      d.SetADC(0, zirconv::DigitADC(h.ADC().val));
      d.SetMC();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kDigits));
}

}  // namespace

BENCHMARK(BM_CopyDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigitsToHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitsToDigits)->Unit(benchmark::kMillisecond);
