// Hot paths of the framework: making a ServiceHandle, the per-module call overhead of the event
// loop, Ptr dereference after the first resolution, and a product lookup.

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/PtrVector.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace artbench {
  struct Calib {
    explicit Calib(fhicl::ParameterSet const&) {}
    double scale = 1.5;
  };

  class EmptyProducer : public art::EDProducer {
  public:
    explicit EmptyProducer(fhicl::ParameterSet const&) {}
    void produce(art::Event&) override {}
  };
} // namespace artbench

DECLARE_ART_SERVICE(artbench::Calib, LEGACY)
DEFINE_ART_SERVICE(artbench::Calib)
DEFINE_ART_MODULE(artbench::EmptyProducer)

namespace {
  // Per hit inside a product's member function: the handle must be O(1) without allocation.
  void
  BM_ServiceHandle(benchmark::State& state)
  {
    art::ServiceRegistry reg;
    reg.add(std::make_unique<artbench::Calib>(fhicl::ParameterSet{}));
    double sum = 0;
    for (auto _ : state) {
      art::ServiceHandle<artbench::Calib const> h;
      sum += h->scale;
      benchmark::DoNotOptimize(sum);
    }
  }
  BENCHMARK(BM_ServiceHandle);

  // A chain of 10 empty producers over EmptyEvent: the time per module call per event.
  void
  BM_ModuleCallOverhead(benchmark::State& state)
  {
    std::string config = "process_name: B source: { module_type: EmptyEvent maxEvents: " +
                         std::to_string(state.range(0)) + " } physics: { producers: {";
    std::string path = "p: [";
    for (int i = 0; i < 10; ++i) {
      config += " m" + std::to_string(i) + ": { module_type: EmptyProducer }";
      path += (i ? ", m" : "m") + std::to_string(i);
    }
    config += " } " + path + "] }";
    double perCall = 0;
    for (auto _ : state) {
      art::test::TestJob job(config);
      auto const start = std::chrono::steady_clock::now();
      job.run();
      double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      perCall = seconds / (10.0 * static_cast<double>(state.range(0)));
    }
    state.counters["ns_per_module_call"] = perCall * 1e9;
  }
  BENCHMARK(BM_ModuleCallOverhead)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

  struct VectorGetter : art::EDProductGetter {
    art::Wrapper<std::vector<double>> product{std::make_unique<std::vector<double>>(100000, 1.0)};
    art::EDProduct const* getIt(art::ProductID) const override { return &product; }
  };

  // Walking a PtrVector after its Ptrs were resolved once: a pointer chase per element.
  void
  BM_PtrDereference(benchmark::State& state)
  {
    VectorGetter getter;
    art::ProductID const id = art::ProductID::forBranchName("doubles_x__B");
    art::PtrVector<double> v;
    for (std::size_t k = 0; k < 100000; ++k)
      v.push_back(art::Ptr<double>(id, k, &getter));
    for (auto const& p : v)
      benchmark::DoNotOptimize(*p); // first resolution
    for (auto _ : state) {
      double sum = 0;
      for (auto const& p : v)
        sum += *p;
      benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(v.size()));
  }
  BENCHMARK(BM_PtrDereference);
} // namespace
