// The first begin-run's library load (11 files of 9,680 histograms of 200 bins, written once to a
// temporary directory) and the per-plane lookups of one shower (12 hypotheses × 4 interpolations).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "RecoQWShower/func/ShowerEnergy.h"
#include "RecoQWShower/func/ShowerLibrary.h"
#include "TFile.h"
#include "TH1D.h"

namespace {

const std::string& LibraryDir()
{
  static const std::string dir = [] {
    const std::string d = std::filesystem::temp_directory_path().string() + "/shower_bench_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(d);
    static const std::string removeAtExit = d;
    std::atexit([] { std::filesystem::remove_all(removeAtExit); });
    char name[64];
    for (int h = 0; h < 12; ++h) {
      if (h == qwshower::kHadron) continue;
      TFile f((d + qwshower::DedxLibraryFile(h)).c_str(), "RECREATE");
      for (int r = 0; r < 4; ++r)
        for (int e = 0; e < 11; ++e) {
          for (int l = 0; l < 200; ++l) {
            std::snprintf(name, sizeof name, "ht_%d_%d_%d", r, e, l);
            TH1D hist(name, name, 200, 0, 0.1);
            hist.SetBinContent(1 + l % 200, 5);
            hist.SetEntries(5);
            hist.Write();
          }
          for (int t = 0; t < 20; ++t) {
            std::snprintf(name, sizeof name, "httrans_%d_%d_%d", r, e, t);
            TH1D hist(name, name, 200, 0, 0.1);
            hist.SetEntries(1);
            hist.Write();
          }
        }
      f.Close();
    }
    return d;
  }();
  return dir;
}

void BM_LoadLibrary(benchmark::State& state)
{
  const std::string dir = LibraryDir();
  std::streambuf* old = std::cout.rdbuf();
  std::ostringstream sink;
  for (auto _ : state) {
    std::cout.rdbuf(sink.rdbuf());
    qwshower::ShowerLibrary lib;
    lib.LoadDedxHistograms(2, dir);
    std::cout.rdbuf(old);
    benchmark::DoNotOptimize(lib.PlaneDedx(0, 0, 0, 0));
  }
  state.counters["histograms"] = 11 * 9680;
}
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PlaneLookups(benchmark::State& state)
{
  std::streambuf* old = std::cout.rdbuf();
  std::ostringstream sink;
  std::cout.rdbuf(sink.rdbuf());
  qwshower::ShowerLibrary lib;
  lib.LoadDedxHistograms(2, LibraryDir());
  std::cout.rdbuf(old);
  const qwshower::EnergyBins bins = qwshower::FindEnergyBins(1.7);
  for (auto _ : state) {
    double sum = 0;
    for (int h = 0; h < 12; ++h) sum += qwshower::InterPlaneDedxProb(lib, 17, 0.8, 0.01, h, 1, bins);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlaneLookups);

}  // namespace
