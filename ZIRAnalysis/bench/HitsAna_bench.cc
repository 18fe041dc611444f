// The hit-list study on one far-detector event of 2x10^5 hits in one flat list (one slice) and as
// 2000 slices of 100, through an in-process job (histograms in memory).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "RawData/RawTrigger.h"
#include "TriggerHits/DAQHit.h"
#include "art/Testing/TestJob.h"

namespace {

std::vector<onyxddt::HitList> Slices(std::size_t n, std::size_t perSlice)
{
  std::mt19937 rng(9);
  std::vector<onyxddt::HitList> out((n + perSlice - 1) / perSlice);
  for (std::size_t i = 0; i < n; ++i) {
    const auto plane = uint16_t(rng() % 896), cell = uint16_t(rng() % 384);
    out[i / perSlice].emplace_back(2, 0, onyxddt::Plane(plane), onyxddt::Cell(cell),
                                   onyxddt::View(uint8_t(plane % 2 ? 1 : 2)), onyxddt::ADC(uint16_t(rng() % 4000)),
                                   onyxddt::TDC((1ull << 40) + rng() % 320000));
  }
  return out;
}

void BM_HitsAna(benchmark::State& state)
{
  const auto slices = Slices(200000, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    art::test::TestJob job(
        "process_name: B services: { TFileService: {} } physics: { analyzers: { ana: { module_type: HitsAna "
        "HitsModuleLabel: \"trig\" HitsInstanceLabel: \"\" HitsFormat: \"Vector\" RawDigitLabel: \"daq\" "
        "Verbose: false } } e: [ana] }");
    auto& ev = job.addEvent({1, 0, 1});
    ev.put("trig", "", "T", std::make_unique<std::vector<onyxddt::HitList>>(slices));
    std::vector<rawdata::RawTrigger> t(1);
    t[0].fTriggerTimingMarker_TimeStart = 1ull << 40;
    ev.put("daq", "", "T", std::make_unique<std::vector<rawdata::RawTrigger>>(t));
    job.run();
  }
}

}  // namespace

BENCHMARK(BM_HitsAna)->Arg(200000)->Arg(100)->Unit(benchmark::kMillisecond);
