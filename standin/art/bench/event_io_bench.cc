// Event-file throughput: 100 events, each with 10^5 floats, 10^5 ints and 10^5 Ptrs into the
// floats (the size of a far-detector event's digits, hits and cluster hit lists), written with
// RootOutput and read back with RootInput: walking the Ptrs (which reads them and the floats),
// taking the ints alone (products are read on first access, so the others stay in the file),
// and taking all three. The plug-ins are found in the lib/ directory beside bench/ (or along
// CET_PLUGIN_PATH).

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Ptr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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
      double sum = 0;
      if (fTake != "one")
        for (auto const& p : *e.getValidHandle<std::vector<art::Ptr<float>>>("big"))
          sum += *p;
      if (fTake != "ptrs")
        for (int i : *e.getValidHandle<std::vector<int>>("big"))
          sum += i;
      if (fTake == "all")
        for (float f : *e.getValidHandle<std::vector<float>>("big"))
          sum += f;
      benchmark::DoNotOptimize(sum);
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

  double
  runJob(std::string const& config)
  {
    art::test::TestJob job(config);
    auto const start = std::chrono::steady_clock::now();
    job.run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

  void
  BM_WriteEvents(benchmark::State& state)
  {
    double seconds = 0;
    for (auto _ : state)
      seconds = writeEvents();
    state.counters["ms_per_event"] = 1e3 * seconds / kEvents;
  }
  BENCHMARK(BM_WriteEvents)->Iterations(1)->Unit(benchmark::kMillisecond);

  void
  readEvents(benchmark::State& state, std::string const& take)
  {
    if (access(kFile.c_str(), R_OK) != 0)
      writeEvents(); // a filtered run without the writing case
    double seconds = 0;
    for (auto _ : state)
      seconds = runJob("process_name: R source: { module_type: RootInput fileNames: [\"" + kFile +
                       "\"] } physics: { analyzers: { read: { module_type: BigReader take: " + take + " } } e: [read] }");
    state.counters["ms_per_event"] = 1e3 * seconds / kEvents;
  }

  void
  BM_ReadEvents(benchmark::State& state)
  {
    readEvents(state, "ptrs");
  }
  BENCHMARK(BM_ReadEvents)->Iterations(1)->Unit(benchmark::kMillisecond);

  void
  BM_ReadOneProduct(benchmark::State& state)
  {
    readEvents(state, "one");
  }
  BENCHMARK(BM_ReadOneProduct)->Iterations(1)->Unit(benchmark::kMillisecond);

  void
  BM_ReadAllProducts(benchmark::State& state)
  {
    readEvents(state, "all");
  }
  BENCHMARK(BM_ReadAllProducts)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
