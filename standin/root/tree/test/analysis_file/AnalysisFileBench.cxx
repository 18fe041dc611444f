// Hot paths of the files end to end: summary records written to and read from a split record
// tree (records per second, zlib included), and the dE/dx libraries loaded at the first begin of
// run (11 files of 9,680 histograms, each detached before its file is closed), and a big
// histogram file closing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AnaRecord.h"
#include "TFile.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TTree.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("anafile_bench_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

constexpr int kRecords = 20000;

void WriteRecords(const std::string& path) {
  TFile f(path.c_str(), "RECREATE", "", 1);
  auto* tree = new TTree("recTree", "records", 99);
  anatest::StandardRecord* rec = nullptr;
  tree->Branch("rec", "anatest::StandardRecord", &rec, 32000, 99);
  for (int i = 0; i < kRecords; ++i) {
    rec = new anatest::StandardRecord;  // a new record per slice, as the producer does
    anatest::FillRecord(*rec, unsigned(i));
    tree->Fill();
    delete rec;
  }
  rec = nullptr;
  f.Write();
}

void BM_RecordTreeWrite(benchmark::State& state) {
  const std::string path = TempPath("records.root");
  for (auto _ : state) WriteRecords(path);
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
  std::filesystem::remove(path);
}
BENCHMARK(BM_RecordTreeWrite)->Unit(benchmark::kMillisecond);

void BM_RecordTreeRead(benchmark::State& state) {
  const std::string path = TempPath("records_read.root");
  WriteRecords(path);
  for (auto _ : state) {
    TFile f(path.c_str());
    auto* tree = f.Get<TTree>("recTree");
    anatest::StandardRecord* rec = nullptr;
    tree->SetBranchAddress("rec", &rec);
    for (Long64_t i = 0; i < tree->GetEntries(); ++i) tree->GetEntry(i);
    benchmark::DoNotOptimize(rec);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  std::filesystem::remove(path);
}
BENCHMARK(BM_RecordTreeRead)->Unit(benchmark::kMillisecond);

constexpr int kLibraryFiles = 11;
constexpr int kHistsPerFile = 9680;

std::string HistName(int i) {
  const int r = i / 2420, e = i / 220 % 11, k = i % 220;
  return k < 200 ? Form("ht_%d_%d_%d", r, e, k) : Form("httrans_%d_%d_%d", r, e, k - 200);
}

void BM_DedxLibraryLoad(benchmark::State& state) {
  // One library file read as each of the 11: the same work per file.
  const std::string path = TempPath("dedx.root");
  {
    TFile f(path.c_str(), "RECREATE", "", 1);
    for (int i = 0; i < kHistsPerFile; ++i) {
      auto* h = new TH1D(HistName(i).c_str(), "", 100, 0., 10.);
      for (int k = 0; k < 40; ++k) h->Fill(0.25 * k, 1.0 + i % 7);
    }
    f.Write();
  }
  for (auto _ : state) {
    std::vector<TH1D*> library;
    library.reserve(size_t(kLibraryFiles) * kHistsPerFile);
    for (int file = 0; file < kLibraryFiles; ++file) {
      auto* f = new TFile(path.c_str());
      for (int i = 0; i < kHistsPerFile; ++i) {
        auto* h = f->Get<TH1D>(HistName(i).c_str());
        h->SetDirectory(nullptr);
        library.push_back(h);
      }
      f->Close("");
      delete f;
    }
    state.PauseTiming();
    for (TH1D* h : library) delete h;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLibraryFiles * kHistsPerFile);
  std::filesystem::remove(path);
}
BENCHMARK(BM_DedxLibraryLoad)->Unit(benchmark::kMillisecond)->Iterations(2);

// A big histogram file closing: one 1.1 M-bin TH1F with its squared weights and thousands of
// small histograms, written and closed (blocks compressed one by one, key list written once).
void BM_BigHistogramFileClose(benchmark::State& state) {
  const std::string path = TempPath("big_hists.root");
  for (auto _ : state) {
    state.PauseTiming();
    auto* f = new TFile(path.c_str(), "RECREATE", "", 1);
    auto* big = new TH1F("big", "", 1100000, 0., 1.1e6);
    big->Sumw2();
    for (int i = 0; i < 1100000; i += 3) big->Fill(i + 0.5, 1.0 + i % 5);
    for (int i = 0; i < 4000; ++i) new TH1F(Form("h%d", i), "", 100, 0., 100.);
    state.ResumeTiming();
    f->Write();
    f->Close();
    delete f;
  }
  state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
  std::filesystem::remove(path);
}
BENCHMARK(BM_BigHistogramFileClose)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
