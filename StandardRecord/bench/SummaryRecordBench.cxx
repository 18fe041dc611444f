// The production summary record through the split record tree, against the test record family
// in the same run: records per second written (fill + zlib level 1) and read, and the cost per
// leaf branch of each, for a typical slice (5 Kalman and 3 cosmic tracks, 3 vertices of 4 prongs,
// 4 showers, one neutrino of 10 primaries, one generator record of 30 particles, 68 reweight
// entries). Also the record's construction with setDefault() of its members, and the blinding.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <algorithm>

#include "AnaRecord.h"
#include "StandardRecord/Blinding.h"
#include "StandardRecord/StandardRecord.h"
#include "TBranchElement.h"
#include "TFile.h"
#include "TTree.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("summary_record_bench_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

constexpr int kRecords = 2000;

/// A typical slice inside the blinding window, every object filled with plausible values.
void FillTypical(zev::StandardRecord& rec, unsigned seed) {
  const float s = float(seed % 97);
  rec.hdr.run = 12000 + seed / 100;
  rec.hdr.subrun = seed % 64;
  rec.hdr.evt = seed;
  rec.hdr.subevt = static_cast<unsigned short>(1 + seed % 5);
  rec.hdr.ismc = true;
  rec.hdr.det = zev::kFARDET;
  rec.hdr.unixtime = 1.4e9f;
  rec.spill.isgoodspill = true;
  rec.slc.nhit = 120 + seed % 50;
  rec.slc.calE = 2.0f + 0.001f * s;
  rec.slc.meantime = 220000.f + s;
  rec.slc.meanpos.SetXYZ(10 + s, -20, 3000);
  auto track = [&](int i) {
    zev::SRTrack t;
    t.nhit = static_cast<unsigned short>(20 + i);
    t.nhitx = t.nhity = static_cast<unsigned short>(10 + i);
    t.nplane = static_cast<unsigned short>(30 + i);
    t.calE = 0.3f * float(i + 1);
    t.len = 100.f * float(i + 1) + s;
    t.lenE = t.len * 0.00157f;
    t.view = zev::kXorY;
    t.start.SetXYZ(i, 2 * i, 100 * i);
    t.dir.SetXYZ(0, 0.6, 0.8);
    t.stop.SetXYZ(i, 2 * i, 100 * i + t.len);
    return t;
  };
  for (int i = 0; i < 5; ++i) rec.trk.kalman.push_back(track(i));
  for (int i = 0; i < 3; ++i) rec.trk.cosmic.push_back(track(i + 5));
  for (int v = 0; v < 3; ++v) {
    zev::SRElastic e;
    e.time = 218000.f + float(v);
    e.vtx.SetXYZ(v, v, 2000 + v);
    for (int p = 0; p < 4; ++p) {
      zev::SRProng png;
      png.nhit = static_cast<unsigned short>(10 + p);
      png.calE = 0.2f * float(p + 1);
      png.len = 50.f * float(p + 1);
      png.view = zev::kXorY;
      (p < 3 ? e.png3D : e.png2D).push_back(png);
    }
    rec.vtx.elastic.push_back(e);
  }
  for (int i = 0; i < 4; ++i) {
    zev::SRShower sh;
    sh.calE = 0.5f * float(i + 1);
    sh.len = 80.f;
    sh.width = 4.f;
    sh.gap = 1.f;
    sh.view = zev::kXorY;
    rec.shw.shwlid.push_back(sh);
    rec.sel.elecid.shwlid.emplace_back().ann = 0.9f;
    rec.energy.shwlid.emplace_back().E = sh.calE;
  }
  for (int i = 0; i < 5; ++i) {
    rec.sel.remid.muid.emplace_back().pid = 0.1f * float(i);
    rec.energy.mutrkE.emplace_back().E = 0.5f * float(i);
  }
  zev::SRNeutrino nu;
  nu.pdg = 14;
  nu.E = 2.1f;
  nu.visE = 1.8f;
  nu.visEinslc = 1.7f;
  nu.p.SetXYZT(0, 0, 2.1, 2.1);
  for (int i = 0; i < 10; ++i) {
    zev::SRTrueParticle p;
    p.pdg = i ? 2212 : 13;
    p.visE = 0.1f * float(i);
    p.visEinslc = p.visE;
    p.p.SetXYZT(0.1 * i, 0, 0.5, 0.6);
    nu.prim.push_back(p);
  }
  rec.mc.nu.push_back(nu);
  zev::SRGenerator gen;
  gen.fweight = 1;
  gen.fXsec = 1e-38;
  gen.fgQ2 = 0.5;
  for (int i = 0; i < 30; ++i) {
    zev::SRGenParticle g;
    g.fPdgCode = i ? 211 : 14;
    g.fStatus = i < 2 ? 0 : 1;
    g.fMother = i ? 0 : -1;
    g.fFirstDaughter = g.fLastDaughter = -1;
    g.fP4.SetXYZT(0.01 * i, 0, 0.3, 0.35);
    gen.fParticleList.push_back(g);
  }
  rec.mc.gen.push_back(gen);
  for (int k = 0; k < 68; ++k) {
    zev::SRGenieWeights w;
    w.minus2sigma = 0.9f;
    w.minus1sigma = 0.95f;
    w.plus1sigma = 1.05f;
    w.plus2sigma = 1.1f;
    rec.mc.rwgt.push_back(w);
  }
  rec.mc.nnu = rec.mc.ngen = 1;
  rec.trk.fillSizes();
  rec.shw.fillSizes();
  rec.vtx.fillSizes();
  rec.me.fillSizes();
  rec.energy.fillSizes();
  rec.sel.remid.fillSizes();
  rec.sel.elecid.fillSizes();
}

size_t LeafBranches(TTree* tree) {
  size_t n = 0;
  std::function<void(TBranch*)> count = [&](TBranch* b) {
    auto* e = dynamic_cast<TBranchElement*>(b);
    if (b->GetSubBranches().empty() || (e && e->GetType() == 4)) ++n;
    for (TBranch* s : b->GetSubBranches()) count(s);
  };
  for (TObject* o : *tree->GetListOfBranches()) count(static_cast<TBranch*>(o));
  return n;
}

template <class Record>
size_t Write(const std::string& path, const char* cls, const std::function<void(Record&, unsigned)>& fill) {
  TFile f(path.c_str(), "RECREATE", "", 1);
  auto* tree = new TTree("recTree", "records", 99);
  Record* rec = nullptr;
  tree->Branch("rec", cls, &rec, 32000, 99);
  for (int i = 0; i < kRecords; ++i) {
    rec = new Record;  // a new record per slice, as the producer does
    fill(*rec, unsigned(i));
    tree->Fill();
    delete rec;
  }
  rec = nullptr;
  const size_t leaves = LeafBranches(tree);
  f.Write();
  return leaves;
}

template <class Record>
void BM_Write(benchmark::State& state, const char* cls, std::function<void(Record&, unsigned)> fill) {
  const std::string path = TempPath(std::string(cls) + ".root");
  size_t leaves = 0;
  for (auto _ : state) leaves = Write<Record>(path, cls, fill);
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["leaf_branches"] = double(leaves);
  state.counters["time_per_leaf"] = benchmark::Counter(double(kRecords) * double(leaves),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
  std::filesystem::remove(path);
}

template <class Record>
void BM_Read(benchmark::State& state, const char* cls, std::function<void(Record&, unsigned)> fill) {
  const std::string path = TempPath(std::string(cls) + "_read.root");
  const size_t leaves = Write<Record>(path, cls, fill);
  for (auto _ : state) {
    TFile f(path.c_str());
    auto* tree = f.Get<TTree>("recTree");
    Record* rec = nullptr;
    tree->SetBranchAddress("rec", &rec);
    for (Long64_t i = 0; i < tree->GetEntries(); ++i) tree->GetEntry(i);
    benchmark::DoNotOptimize(rec);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["time_per_leaf"] = benchmark::Counter(double(kRecords) * double(leaves),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove(path);
}

const std::function<void(zev::StandardRecord&, unsigned)> kTypical = FillTypical;
const std::function<void(anatest::StandardRecord&, unsigned)> kTestFamily = anatest::FillRecord;

void BM_WriteProduction(benchmark::State& s) { BM_Write<zev::StandardRecord>(s, "zev::StandardRecord", kTypical); }
void BM_WriteTestFamily(benchmark::State& s) { BM_Write<anatest::StandardRecord>(s, "anatest::StandardRecord", kTestFamily); }
void BM_ReadProduction(benchmark::State& s) { BM_Read<zev::StandardRecord>(s, "zev::StandardRecord", kTypical); }
void BM_ReadTestFamily(benchmark::State& s) { BM_Read<anatest::StandardRecord>(s, "anatest::StandardRecord", kTestFamily); }
BENCHMARK(BM_WriteProduction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTestFamily)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProduction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTestFamily)->Unit(benchmark::kMillisecond);

// A new record per slice and setDefault() of every member the producer defaults when its input
// is missing (a slice of a recorded event without any identification).
void BM_ConstructAndSetDefault(benchmark::State& state) {
  for (auto _ : state) {
    auto* rec = new zev::StandardRecord;
    rec->mc.setDefault();
    rec->energy.numusimp.setDefault();
    rec->energy.elecid.setDefault();
    rec->sel.remid.setDefault();
    rec->sel.qepid.setDefault();
    rec->sel.elecid.setDefault();
    rec->sel.lem.setDefault();
    rec->sel.rvp.setDefault();
    rec->sel.cosrej.setDefault();
    rec->sel.nuecosrej.setDefault();
    rec->sel.veto.setDefault();
    rec->sel.contain.setDefault();
    rec->sand.nue.qwid.setDefault();
    rec->sand.numu.setDefault();
    rec->parent.mrccpar.setDefault();
    benchmark::DoNotOptimize(rec);
    delete rec;
  }
}
BENCHMARK(BM_ConstructAndSetDefault);

void BM_BlindTypicalRecord(benchmark::State& state) {
  // Copies made outside the timing, a batch at a time (a blinded record would not be blinded again).
  zev::StandardRecord typical;
  FillTypical(typical, 1);
  std::vector<zev::StandardRecord> batch(512, typical);
  size_t next = 0;
  for (auto _ : state) {
    if (next == batch.size()) {
      state.PauseTiming();
      std::fill(batch.begin(), batch.end(), typical);
      next = 0;
      state.ResumeTiming();
    }
    zev::BlindThisRecord(&batch[next]);
    benchmark::DoNotOptimize(batch[next++]);
  }
}
BENCHMARK(BM_BlindTypicalRecord);

}  // namespace
