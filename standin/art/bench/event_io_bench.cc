// Event-file throughput: 100 events, each with 10^5 floats, 10^5 ints and 10^5 Ptrs into the
// floats (the size of a far-detector event's digits, hits and cluster hit lists), written with
// RootOutput and read back with RootInput: walking the Ptrs (which reads them and the floats),
// taking the ints alone (products are read on first access, so the others stay in the file),
// and taking all three. The plug-ins are found in the lib/ directory beside bench/ (or along
// CET_PLUGIN_PATH).
//
// Each case also times, in the same run, raw zlib inflate (and libdeflate's) of the very basket
// bytes of the branches it reads, and the writing case raw zlib deflate of all baskets at the
// file's level: the counters "vs_zlib" and "vs_libdeflate" are the job's speed over the raw
// codec's (1 = as fast as decompressing alone), "vs_deflate" the same for writing. All of them
// are CPU times of the benchmark's thread, "ms_per_event" too.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Ptr.h"

#include "RootIO/Compression.h"
#include "TBufferFile.h"
#include "TKey.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace artbench {
  constexpr std::size_t kElements = 100000;

  class BigProducer : public art::EDProducer {
  public:
    explicit BigProducer(fhicl::ParameterSet const&)
    {
      produces<std::vector<float>>();
      produces<std::vector<int>>();
      produces<std::vector<art::Ptr<float>>>();
    }
    void produce(art::Event& e) override
    {
      auto f = std::make_unique<std::vector<float>>(kElements);
      auto i = std::make_unique<std::vector<int>>(kElements);
      for (std::size_t k = 0; k < kElements; ++k) {
        (*f)[k] = 0.5f * static_cast<float>(k + e.event());
        (*i)[k] = static_cast<int>(k ^ e.event());
      }
      art::ProductID const fid = getProductID<std::vector<float>>(e);
      auto p = std::make_unique<std::vector<art::Ptr<float>>>();
      p->reserve(kElements);
      for (std::size_t k = 0; k < kElements; ++k)
        p->emplace_back(fid, kElements - 1 - k, e.productGetter(fid));
      e.put(std::move(f));
      e.put(std::move(i));
      e.put(std::move(p));
    }
  };

  /// take: "ptrs" walks the Ptrs, "one" sums the ints, "all" does both and sums the floats.
  class BigReader : public art::EDAnalyzer {
  public:
    explicit BigReader(fhicl::ParameterSet const& ps) : fTake(ps.get<std::string>("take", "ptrs")) {}
    void analyze(art::Event const& e) override
    {
      // Each loop sums into a local of its own, kept in a register: a sum whose address is
      // taken (DoNotOptimize) is stored and reloaded on every element, and the timing would be
      // that store-to-load chain's, not the reading's.
      if (fTake != "one") {
        double sum = 0;
        for (auto const& p : *e.getValidHandle<std::vector<art::Ptr<float>>>("big"))
          sum += *p;
        benchmark::DoNotOptimize(sum);
      }
      if (fTake != "ptrs") {
        double sum = 0;
        for (int i : *e.getValidHandle<std::vector<int>>("big"))
          sum += i;
        benchmark::DoNotOptimize(sum);
      }
      if (fTake == "all") {
        double sum = 0;
        for (float f : *e.getValidHandle<std::vector<float>>("big"))
          sum += f;
        benchmark::DoNotOptimize(sum);
      }
    }

  private:
    std::string fTake;
  };
} // namespace artbench

DEFINE_ART_MODULE(artbench::BigProducer)
DEFINE_ART_MODULE(artbench::BigReader)

namespace {
  std::string const kFile = "/tmp/art_event_io_bench_" + std::to_string(getpid()) + ".root";
  constexpr int kEvents = 100;

  /// CPU seconds of this thread (the jobs run in it): on a shared machine the ratios of job to
  /// raw codec would otherwise measure how often each was descheduled.
  double
  cpuSeconds()
  {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
  }

  double
  runJob(std::string const& config)
  {
    art::test::TestJob job(config);
    double const start = cpuSeconds();
    job.run();
    return cpuSeconds() - start;
  }

  // The event file lives for the whole process (every case and repetition reads it) and goes
  // with it.
  struct RemoveAtExit {
    ~RemoveAtExit() { std::remove(kFile.c_str()); }
  } const removeAtExit;

  double
  writeEvents()
  {
    return runJob("process_name: W source: { module_type: EmptyEvent maxEvents: " + std::to_string(kEvents) +
                  " } physics: { producers: { big: { module_type: BigProducer } } t: [big] e: [out] }"
                  " outputs: { out: { module_type: RootOutput fileName: \"" + kFile + "\" } }");
  }

  /// One compressed block of a basket as the file holds it (ROOT's 9-byte header stripped).
  struct Block {
    std::vector<unsigned char> zipped;
    std::size_t size = 0; // uncompressed
  };

  /// The zlib blocks of the Events baskets whose branch name contains one of `parts` (all
  /// baskets for an empty list), found by walking the file's records along their key lengths.
  std::vector<Block>
  basketBlocks(std::vector<std::string> const& parts)
  {
    std::ifstream in(kFile, std::ios::binary);
    std::vector<char> const file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TBufferFile head(file.data(), file.size(), 0, kFile);
    head.Skip(4);
    Int_t const version = head.Read<Int_t>();
    Long64_t pos = head.Read<Int_t>();
    Long64_t const end = version >= 1000000 ? head.Read<Long64_t>() : head.Read<Int_t>();
    std::vector<Block> blocks;
    while (pos + 4 <= end) {
      TBufferFile b(file.data() + pos, std::size_t(end - pos), 0, kFile);
      Int_t const nbytes = b.Read<Int_t>();
      if (nbytes < 0) { // a gap
        pos -= nbytes;
        continue;
      }
      b.SetBufferOffset(0);
      TKey key;
      key.ReadHeader(b);
      std::string const branch = key.GetName();
      bool const wanted = std::string(key.GetClassName()) == "TBasket" && std::string(key.GetTitle()) == "Events" &&
                          (parts.empty() || std::any_of(parts.begin(), parts.end(), [&](std::string const& p) {
                             return branch.find(p) != std::string::npos;
                           }));
      char const* z = file.data() + pos + key.GetKeylen();
      std::size_t left = std::size_t(nbytes - key.GetKeylen());
      if (wanted && left != std::size_t(key.GetObjlen())) {
        while (left > 9) {
          auto const u = reinterpret_cast<unsigned char const*>(z);
          std::size_t const clen = u[3] | u[4] << 8 | u[5] << 16;
          std::size_t const ulen = u[6] | u[7] << 8 | u[8] << 16;
          blocks.push_back({std::vector<unsigned char>(u + 9, u + 9 + clen), ulen});
          z += 9 + clen;
          left -= 9 + clen;
        }
      }
      pos += nbytes;
    }
    return blocks;
  }

  std::size_t
  totalSize(std::vector<Block> const& blocks)
  {
    std::size_t n = 0;
    for (auto const& b : blocks)
      n += b.size;
    return n;
  }

  /// Best of three timings of `f` (the raw codec runs are short and the machine is shared).
  template <class F>
  double
  bestOf3(F&& f)
  {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
      double const start = cpuSeconds();
      f();
      best = std::min(best, cpuSeconds() - start);
    }
    return best;
  }

  /// Seconds of raw zlib inflate and of libdeflate's inflate of `blocks`.
  std::pair<double, double>
  rawInflate(std::vector<Block> const& blocks)
  {
    std::vector<Bytef> out(1 << 24);
    double const zlib = bestOf3([&] {
      for (auto const& b : blocks) {
        uLongf len = out.size();
        uncompress(out.data(), &len, b.zipped.data(), b.zipped.size());
        benchmark::DoNotOptimize(len);
      }
    });
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    double const fast = bestOf3([&] {
      for (auto const& b : blocks) {
        std::size_t got = 0;
        libdeflate_zlib_decompress(d, b.zipped.data(), b.zipped.size(), out.data(), b.size, &got);
        benchmark::DoNotOptimize(got);
      }
    });
    libdeflate_free_decompressor(d);
    return {zlib, fast};
  }

  /// Seconds of raw zlib level-1 deflate (the files' level) of the uncompressed `blocks`.
  double
  rawDeflate(std::vector<Block> const& blocks)
  {
    std::vector<std::vector<Bytef>> plain;
    for (auto const& b : blocks) {
      plain.emplace_back(b.size);
      uLongf len = b.size;
      uncompress(plain.back().data(), &len, b.zipped.data(), b.zipped.size());
    }
    std::vector<Bytef> out(compressBound(1 << 24));
    return bestOf3([&] {
      for (auto const& p : plain) {
        uLongf len = out.size();
        compress2(out.data(), &len, p.data(), p.size(), 1);
        benchmark::DoNotOptimize(len);
      }
    });
  }

  void
  BM_WriteEvents(benchmark::State& state)
  {
    double seconds = 0;
    for (auto _ : state)
      seconds = writeEvents();
    state.counters["ms_per_event"] = 1e3 * seconds / kEvents;
    auto const blocks = basketBlocks({});
    state.counters["MB_per_s"] = 1e-6 * double(totalSize(blocks)) / seconds;
    state.counters["vs_deflate"] = rawDeflate(blocks) / seconds;
  }
  BENCHMARK(BM_WriteEvents)->Iterations(1)->Unit(benchmark::kMillisecond);

  /// Reads the file with BigReader's `take`; `branches` names the product branches it reads.
  void
  readEvents(benchmark::State& state, std::string const& take, std::vector<std::string> const& branches)
  {
    if (access(kFile.c_str(), R_OK) != 0)
      writeEvents(); // a filtered run without the writing case
    double seconds = 0;
    for (auto _ : state)
      seconds = runJob("process_name: R source: { module_type: RootInput fileNames: [\"" + kFile +
                       "\"] } physics: { analyzers: { read: { module_type: BigReader take: " + take + " } } e: [read] }");
    state.counters["ms_per_event"] = 1e3 * seconds / kEvents;
    auto const blocks = basketBlocks(branches);
    auto const [zlib, fast] = rawInflate(blocks);
    state.counters["MB_per_s"] = 1e-6 * double(totalSize(blocks)) / seconds;
    state.counters["vs_zlib"] = zlib / seconds;
    state.counters["vs_libdeflate"] = fast / seconds;
  }

  // Branch names hold the friendly type names ("floats", "ints", "floatart::Ptrs").
  void
  BM_ReadEvents(benchmark::State& state)
  {
    readEvents(state, "ptrs", {"floats_", "Ptrs_"});
  }
  BENCHMARK(BM_ReadEvents)->Iterations(1)->Unit(benchmark::kMillisecond);

  void
  BM_ReadOneProduct(benchmark::State& state)
  {
    readEvents(state, "one", {"ints_"});
  }
  BENCHMARK(BM_ReadOneProduct)->Iterations(1)->Unit(benchmark::kMillisecond);

  void
  BM_ReadAllProducts(benchmark::State& state)
  {
    readEvents(state, "all", {"floats_", "ints_", "Ptrs_"});
  }
  BENCHMARK(BM_ReadAllProducts)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
