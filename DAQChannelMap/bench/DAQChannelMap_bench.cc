// Channel-map lookups run once per raw hit: conversion both ways over a whole detector.
#include "DAQChannelMap/DAQChannelMap.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace daqchannelmap;

namespace {

std::vector<lchan> allChannels(const DAQChannelMap* map)
{
  std::vector<lchan> out;
  for (unsigned plane = 0; plane < map->NPlanes(); ++plane)
    for (unsigned cell = 0; cell < map->NCells(plane); ++cell)
      out.push_back(DAQChannelMap::encodeLChan(map->DetId(), plane, cell));
  return out;
}

void BM_ToDChan(benchmark::State& state)
{
  const DAQChannelMap* map = DAQChannelMap::getInstance(static_cast<int>(state.range(0)));
  const auto channels = allChannels(map);
  for (auto _ : state)
    for (lchan l : channels) benchmark::DoNotOptimize(map->ToDChan(l));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(channels.size()));
}

void BM_ToLChan(benchmark::State& state)
{
  const DAQChannelMap* map = DAQChannelMap::getInstance(static_cast<int>(state.range(0)));
  std::vector<dchan> daq;
  for (lchan l : allChannels(map)) daq.push_back(map->ToDChan(l));
  for (auto _ : state)
    for (dchan d : daq) benchmark::DoNotOptimize(map->ToLChan(d));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(daq.size()));
}

// The per-hit path of most modules: getInstance, encode, convert, unpack the fields.
void BM_PerHitAddress(benchmark::State& state)
{
  const auto channels = allChannels(DAQChannelMap::getInstance(2));
  for (auto _ : state)
    for (lchan l : channels) {
      const DAQChannelMap* map = DAQChannelMap::getInstance(2);
      const dchan d = map->ToDChan(DAQChannelMap::encodeLChan(
          2, DAQChannelMap::getPlane(l), DAQChannelMap::getCell(l)));
      benchmark::DoNotOptimize(DAQChannelMap::getDiBlock(d) + DAQChannelMap::getDCM(d) +
                               DAQChannelMap::getFEB(d) + DAQChannelMap::getPixel(d));
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(channels.size()));
}

void BM_BuildAllInstances(benchmark::State& state)
{
  for (auto _ : state) {
    DAQChannelMap far(2);
    benchmark::DoNotOptimize(far.NChannels());
  }
}

}  // namespace

BENCHMARK(BM_ToDChan)->Arg(2)->Arg(1);
BENCHMARK(BM_ToLChan)->Arg(2)->Arg(1);
BENCHMARK(BM_PerHitAddress);
BENCHMARK(BM_BuildAllInstances);
