// Per-channel board lookups over the whole far detector, as later stages make them per hit.
#include "RunHistory/RunHistory.h"

#include <benchmark/benchmark.h>

namespace {

/// A far-detector run whose every board is enabled, has an APD and carries settings, as after the
/// loads of a data run.
class FilledHistory : public onyx::dbi::RunHistory {
public:
  FilledHistory() : RunHistory(1, onyxdaq::cnv::kFARDET)
  {
    SetIfAnyMasking(false);
    LoadDAQRunHistory();
    for (DiBlock& db : _dbList)
      for (DCM& dcm : db.dcm) {
        dcm.febMask = -1;
        for (FEB& feb : dcm.feb) {
          feb.isEnabled = feb.hasAPD = true;
          feb.pixelThresh.assign(32, 100);
        }
      }
  }
};

std::vector<daqchannelmap::dchan> FarChannels()
{
  const auto* map = daqchannelmap::DAQChannelMap::getInstance(onyxdaq::cnv::kFARDET);
  std::vector<daqchannelmap::dchan> chans;
  for (unsigned p = 0; p < map->NPlanes(); ++p)
    for (unsigned c = 0; c < map->NCells(p); ++c)
      chans.push_back(map->ToDChan(daqchannelmap::DAQChannelMap::encodeLChan(2, p, c)));
  return chans;
}

void BM_GetFEBFarDetector(benchmark::State& state)
{
  FilledHistory rh;
  const auto chans = FarChannels();
  for (auto _ : state) {
    float sum = 0;
    for (daqchannelmap::dchan c : chans) {
      bool ok = false;
      sum += rh.GetFEB(c, ok).gain + ok;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * chans.size());
}
BENCHMARK(BM_GetFEBFarDetector)->Unit(benchmark::kMillisecond);

void BM_GetDiBlockFarDetector(benchmark::State& state)
{
  FilledHistory rh;
  const auto chans = FarChannels();
  for (auto _ : state) {
    long sum = 0;
    for (daqchannelmap::dchan c : chans)
      sum += rh.GetDiBlock(static_cast<int>(daqchannelmap::DAQChannelMap::getDiBlock(c)) - 1, true).nInstrumentedFEBs;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * chans.size());
}
BENCHMARK(BM_GetDiBlockFarDetector)->Unit(benchmark::kMillisecond);

// What a per-call copy of a diblock entry (768 boards with their lists) would cost, for comparison.
void BM_CopyOneDiBlock(benchmark::State& state)
{
  FilledHistory rh;
  const auto& db = rh.GetDiBlock(0, true);
  for (auto _ : state) {
    onyx::dbi::RunHistory::DiBlock copy = db;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyOneDiBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
