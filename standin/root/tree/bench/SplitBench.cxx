// Filling a split summary-sized record tree (about 460 scalars and seven collections of records
// in about 600 branches, 32000-byte baskets, zlib level 1): records per second, compression
// included; and reading them back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchRecord.h"
#include "TFile.h"
#include "TTree.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("split_bench_" + std::to_string(::getpid()) + "_" + name)).string();
}

constexpr int kRecords = 20000;

Long64_t CountBranches(TBranch* b) {
  Long64_t n = 1;
  for (TBranch* sub : b->GetSubBranches()) n += CountBranches(sub);
  return n;
}

void WriteRecords(const std::string& path, Long64_t* branches = nullptr) {
  TFile f(path.c_str(), "RECREATE", "", 1);
  auto* tree = new TTree("recTree", "records", 99);
  auto* rec = new splitbench::Record;
  TBranch* top = tree->Branch("rec", "splitbench::Record", &rec, 32000, 99);
  if (branches) *branches = CountBranches(top);
  for (int i = 0; i < kRecords; ++i) {
    splitbench::Fill(*rec, unsigned(i));
    tree->Fill();
  }
  f.Write();
  delete rec;
}

void BM_SplitRecordFill(benchmark::State& state) {
  const std::string path = TempPath("fill.root");
  Long64_t branches = 0;
  for (auto _ : state) WriteRecords(path, &branches);
  state.counters["records_per_s"] = benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
  state.counters["branches"] = double(branches);
  state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
  std::filesystem::remove(path);
}
BENCHMARK(BM_SplitRecordFill)->Unit(benchmark::kMillisecond);

void BM_SplitRecordRead(benchmark::State& state) {
  const std::string path = TempPath("read.root");
  WriteRecords(path);
  for (auto _ : state) {
    TFile f(path.c_str());
    auto* tree = f.Get<TTree>("recTree");
    splitbench::Record* rec = nullptr;
    tree->SetBranchAddress("rec", &rec);
    for (Long64_t i = 0; i < tree->GetEntries(); ++i) tree->GetEntry(i);
    benchmark::DoNotOptimize(rec);
  }
  state.counters["records_per_s"] = benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}
BENCHMARK(BM_SplitRecordRead)->Unit(benchmark::kMillisecond);

}  // namespace
