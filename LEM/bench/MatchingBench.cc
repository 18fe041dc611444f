// Costs of library event matching (searches timed with the trial's potentials already built) on a synthetic library of 10^5 events of about 150 hits
// (docs/template-matching.md records the figures):
//   CalcEnergy per library hit; the exhaustive search of one trial (4 x 10^5 energies); the
//   general search with the coarse pre-filter (factors 0-2) against none; the two-stage search
//   (100 heads of 2000 children); FillPotential per trial hit; FracChargeMatched for 2002 matches
//   with the trial's charge table built once against once per call; the kernel table build;
//   preloading a file from the page cache; reading a file through on-demand chunks against a
//   whole-file mapping.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <chrono>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <memory>

#include "LEM/func/FindMatches.h"
#include "LEM/func/LibraryFiles.h"
#include "LEM/func/MMap.h"
#include "LEM/func/TransposeMatch.h"
#include "LEM/test/LemTestUtil.h"

using namespace lem;

namespace {

double gTableBuildSeconds = 0;

/// The kernel table is built once per process: time that first call before anything else.
const bool gTableTimed = [] {
  const auto t0 = std::chrono::steady_clock::now();
  DistanceMap::Instance();
  gTableBuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return true;
}();

/// 10^5 events of ~150 hits: 2000 distinct random images, tiled (self energies computed once each).
Library& BigLibrary() {
  static Library* lib = [] {
    std::vector<MatchableEvent> base = lemtest::RandomEvents(7, 2000, 150);
    std::vector<MatchableEvent> all;
    all.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
      all.push_back(base[size_t(i % 2000)]);
      all.back().weight = 1;
      all.back().enrich = false;
    }
    return Library::FromEvents(std::move(all), 1);
  }();
  return *lib;
}

const MatchableEvent& Trial() {
  static MatchableEvent t = lemtest::RandomEvents(8, 1, 150)[0];
  return t;
}

void BM_CalcEnergy(benchmark::State& state) {
  const Library& lib = BigLibrary();
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(Trial(), *Vs);
  long hits = 0;
  for (auto _ : state) {
    float sum = 0;
    for (unsigned i = 0; i < lib.NEvents(); ++i) sum += CalcEnergy(Vs->V[0][0], Trial(), lib.Event(int(i)));
    benchmark::DoNotOptimize(sum);
    for (unsigned i = 0; i < lib.NEvents(); ++i) hits += lib.Event(int(i)).nhits;
  }
  state.counters["hits/s"] = benchmark::Counter(double(hits), benchmark::Counter::kIsRate);
  state.counters["s/hit"] = benchmark::Counter(double(hits), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalcEnergy)->Unit(benchmark::kMillisecond);

void BM_ExhaustiveSearch(benchmark::State& state) {
  FindMatchesAlg alg(Library::FromEvents(std::vector<MatchableEvent>(BigLibrary().Events(), BigLibrary().Events() + 100000), 1),
                     nullptr);
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(Trial(), *Vs);
  for (auto _ : state) benchmark::DoNotOptimize(alg.FindMatches(*Vs, Trial(), kMaxNumMatches, 0));
}
BENCHMARK(BM_ExhaustiveSearch)->Unit(benchmark::kMillisecond);

/// The general search without (-1) and with the coarse pre-filter of factor 0, 1, 2.
void BM_GeneralSearch(benchmark::State& state) {
  const int factor = int(state.range(0));
  static std::unique_ptr<Library> libs[3];
  Library* lib = &BigLibrary();
  if (factor >= 0) {
    if (!libs[factor])
      libs[factor].reset(Library::FromEvents(std::vector<MatchableEvent>(BigLibrary().Events(), BigLibrary().Events() + 100000), factor));
    lib = libs[factor].get();
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(FindMatches(Trial(), lib->NEvents(), lib->Events(), lib->DownsampledEvents(), std::max(factor, 0),
                                         {}, kMaxNumMatches, 0, nullptr, 0, false, false, factor >= 0));
}
BENCHMARK(BM_GeneralSearch)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TwoStageSearch(benchmark::State& state) {
  lemtest::TempDir dir;
  const HeadTables t = ChooseHeads(BigLibrary(), 100, 2000, 1);
  WriteHeadsFile(t, dir / "heads_map.bin");
  FindMatchesAlg alg(Library::FromEvents(std::vector<MatchableEvent>(BigLibrary().Events(), BigLibrary().Events() + 100000), 1),
                     Heads::FromMMapAt(dir / "heads_map.bin", lemtest::FreeRange(8 << 20), false, ""));
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(Trial(), *Vs);
  for (auto _ : state) benchmark::DoNotOptimize(alg.FindMatches(*Vs, Trial(), kMaxNumMatches, 0));
}
BENCHMARK(BM_TwoStageSearch)->Unit(benchmark::kMillisecond)->Iterations(20);

/// What one slice of a far-detector event costs the matching producer: the four potentials, then
/// the exhaustive search of the main and of the enriched library (arg 0), or the two-stage search
/// (arg 1, 100 heads of 2000).
void BM_PerSlice(benchmark::State& state) {
  static std::unique_ptr<FindMatchesAlg> algs[2];
  static lemtest::TempDir dir;
  const int two = int(state.range(0));
  if (!algs[two]) {
    std::vector<MatchableEvent> evs(BigLibrary().Events(), BigLibrary().Events() + 100000);
    for (size_t i = 0; i < evs.size(); i += 10) evs[i].enrich = true;
    Heads* heads = nullptr;
    if (two) {
      const HeadTables t = ChooseHeads(BigLibrary(), 100, 2000, 1);
      WriteHeadsFile(t, dir / "heads_slice.bin");
      heads = Heads::FromMMapAt(dir / "heads_slice.bin", lemtest::FreeRange(8 << 20), false, "");
    }
    algs[two] = std::make_unique<FindMatchesAlg>(Library::FromEvents(std::move(evs), 1), heads);
  }
  for (auto _ : state) {
    auto Vs = std::make_unique<FlippedPotentials>();
    FillPotential(Trial(), *Vs);
    benchmark::DoNotOptimize(algs[two]->FindMatches(*Vs, Trial(), kMaxNumMatches, 0));
    benchmark::DoNotOptimize(algs[two]->FindMatches(*Vs, Trial(), kMaxNumMatches, 1));
  }
}
BENCHMARK(BM_PerSlice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// Library-major matching of 100 trials against the 10^5-event library (100 heads of 2000): best
/// heads and the main pass, reduced energies first (arg 1) against full energies only (arg 0);
/// the counter trial_KiB is the memory one trial holds for the whole job.
void BM_Transposed(benchmark::State& state) {
  static lemtest::TempDir dir;
  static std::unique_ptr<HeadsTranspose> heads;
  static std::vector<TransposeTrial> trials;
  if (!heads) {
    WriteHeadsTransposeFile(ChooseHeads(BigLibrary(), 100, 2000, 1), 100000, dir / "heads_map_transpose.bin");
    heads.reset(HeadsTranspose::FromMMapAt(dir / "heads_map_transpose.bin", lemtest::FreeRange(8 << 20)));
    for (const MatchableEvent& t : lemtest::RandomEvents(11, 100, 150)) trials.emplace_back(t, 1);
  }
  const bool useReduced = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<int> best;
    std::vector<float> bestE;
    FindBestHeads(trials, BigLibrary(), *heads, best, bestE, nullptr, useReduced);
    benchmark::DoNotOptimize(MatchTransposed(trials, BigLibrary(), *heads, best, kMaxNumMatches, nullptr, useReduced));
  }
  const TransposeTrial& t = trials[0];
  state.counters["trial_KiB"] = double(5 * t.V.V.size() * sizeof(float) + 2 * sizeof(MatchableEvent) +
                                       (t.full.nhits + t.reduced.nhits) * sizeof(LiteHit)) / 1024;
}
BENCHMARK(BM_Transposed)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_FillPotential(benchmark::State& state) {
  auto Vs = std::make_unique<FlippedPotentials>();
  for (auto _ : state) {
    *Vs = FlippedPotentials();
    FillPotential(Trial(), *Vs);
    benchmark::DoNotOptimize(Vs->V[1][1].V[100]);
  }
  state.counters["s/trial hit"] = benchmark::Counter(
      double(Trial().nhits), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillPotential)->Unit(benchmark::kMicrosecond);

/// 2002 matched-charge fractions: arg 1 builds the trial's charge table once, arg 0 per call.
void BM_FracChargeMatched(benchmark::State& state) {
  const bool once = state.range(0);
  const Library& lib = BigLibrary();
  for (auto _ : state) {
    double sum = 0;
    if (once) {
      const ChargeTable q(Trial());
      for (int k = 0; k < 2002; ++k) sum += FracChargeMatched(q, lib.Event(k), k & 1, k & 2);
    } else {
      for (int k = 0; k < 2002; ++k) sum += FracChargeMatched(Trial(), lib.Event(k), k & 1, k & 2);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FracChargeMatched)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KernelTableBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(&DistanceMap::Instance());
  state.counters["first build ms"] = gTableBuildSeconds * 1e3;
}
BENCHMARK(BM_KernelTableBuild)->Iterations(1);

const std::string& BigFile() {
  static lemtest::TempDir* dir = new lemtest::TempDir;
  static std::string path = [] {
    const std::string p = *dir / "big.bin";
    std::ofstream out(p, std::ios::binary);
    std::vector<char> block(1 << 20, 7);
    for (int k = 0; k < 256; ++k) out.write(block.data(), std::streamsize(block.size()));
    return p;
  }();
  return path;
}

void BM_PreloadFromPageCache(benchmark::State& state) {
  const std::string& f = BigFile();
  std::cout.setstate(std::ios::failbit);  // the progress lines
  for (auto _ : state) {
    char* at = lemtest::FreeRange(300 << 20);
    MMapFileAtAddress(f, at, true, "");
    ReleaseFixedMapping(at, true);
  }
  std::cout.clear();
  state.SetBytesProcessed(int64_t(state.iterations()) * (256LL << 20));
}
BENCHMARK(BM_PreloadFromPageCache)->Unit(benchmark::kMillisecond);

/// One byte per 4 KiB through a whole-file mapping (arg 0) or first touches of on-demand chunks
/// (arg 1, no limit, a fresh registration per pass).
void BM_ReadThroughMapping(benchmark::State& state) {
  const std::string& f = BigFile();
  const bool onDemand = state.range(0);
  SetOnDemandMemoryLimit(0);
  for (auto _ : state) {
    char* at = lemtest::FreeRange(300 << 20);
    if (onDemand)
      CreateOnDemandMapping(f, at);
    else
      MMapFileAtAddress(f, at, false, "");
    uint8_t sum = 0;
    for (long off = 0; off < (256L << 20); off += 4096) sum = uint8_t(sum + static_cast<volatile char*>(at)[off]);
    benchmark::DoNotOptimize(sum);
    if (!onDemand) ReleaseFixedMapping(at, true);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (256LL << 20));
}
BENCHMARK(BM_ReadThroughMapping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
