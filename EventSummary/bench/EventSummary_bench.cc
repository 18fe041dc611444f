// The event report of far-detector events of 10^5 digits and 100 slices (all sections on, output
// to a string stream), against an analyzer that only reads the digits; jobs of 5 events, so the
// difference per event is the report's cost.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "RecoBase/Cluster.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"

namespace {
// One job holds 5 events, each with its own copy of the same 100000 digits and 100 slices without
// hits. kEvents also scales the item count, so the reported rate is in events.
constexpr int kDigits = 100000, kSlices = 100, kEvents = 5;
}

namespace evtsumbench {
// The baseline: it fetches the digits and sums one number from each, so job setup, event filling
// and product access cost the same here as in the report's job.
class ReadDigits : public art::EDAnalyzer {
public:
  explicit ReadDigits(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override
  {
    long sum = 0;
    for (const rawdata::RawDigit& d : *e.getValidHandle<std::vector<rawdata::RawDigit>>("daq")) sum += d.TDC();
    // Marks the sum as used; without it the optimizer could drop the whole loop.
    benchmark::DoNotOptimize(sum);
  }
};
}  // namespace evtsumbench

DEFINE_ART_MODULE(evtsumbench::ReadDigits)

namespace {
// Builds the digits once, then a fresh job per iteration around the given analyzer parameters. Job
// setup and event filling are therefore timed too, and cancel when the two benchmarks are
// subtracted.
void RunJob(benchmark::State& state, const std::string& analyzer)
{
  // The fixed seed gives both benchmarks the same digits.
  std::mt19937 rng(5);
  std::uniform_int_distribution<unsigned> plane(0, 895), cell(0, 383), tdc(0, 500 * 64);
  std::vector<rawdata::RawDigit> digits(kDigits);
  for (rawdata::RawDigit& d : digits) {
    d.SetChannel(daqchannelmap::DAQChannelMap::encodeLChan(2, plane(rng), cell(rng)));
    d.SetTDC(int(tdc(rng)));
    d.SetADC(0, 100);
  }
  // The old buffer must be back in place before sink goes away, or std::cout would write to a dead
  // buffer.
  std::streambuf* saved = std::cout.rdbuf();
  std::ostringstream sink;
  for (auto _ : state) {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd CMap: {} BadChanList: {} }
physics: { analyzers: { a: { )" + analyzer + R"( } } e: [a] })");
    for (int n = 1; n <= kEvents; ++n) {
      auto& ev = job.addEvent({1000001, 1, unsigned(n)});
      // The event takes ownership, so each one gets a copy of the digits.
      ev.put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawDigit>>(digits));
      ev.put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawTrigger>>(1));
      ev.put("slicer", "", "Reco", std::make_unique<std::vector<rb::Cluster>>(kSlices, rb::Cluster(geo::kX)));
    }
    std::cout.rdbuf(sink.rdbuf());
    job.run();
    std::cout.rdbuf(saved);
    // Empties the sink so that text doesn't pile up over the iterations.
    sink.str("");
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
void BM_ReadDigitsOnly(benchmark::State& state) { RunJob(state, "module_type: ReadDigits"); }
void BM_EventSummary(benchmark::State& state)
{
  RunJob(state, R"(module_type: EventSummary BasicInfoPrint: 1 HitCountPrint: 1 SpillPrint: 1 MCPrint: 1
    RecoPrint: 1 ExtraRecoPrint: 1 RawDigitLabel: "daq" RawTriggerLabel: "daq" SpillLabel: "spill"
    MCLabel: "generator" HoughLabel: "hough" VertexLabel: "vertex" ClusterLabel: "slicer" ProngLabel: "prong"
    TrackLabel: "track")");
}
BENCHMARK(BM_ReadDigitsOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EventSummary)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace

BENCHMARK_MAIN();
