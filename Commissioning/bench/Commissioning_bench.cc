// The commissioning studies on synthetic far-detector events, each against the least loop that
// reads what it reads:
//  - ChanOcc (one increment per digit) against an analyzer that only looks up every digit's plane
//    and cell, 10^5 digits per event;
//  - HardwareStatusCheck (the found-DCM bitset) against a loop that only decodes every digit's
//    diblock and DCM, 10^5 digits per event;
//  - Leana, 10^4 digits per event (time sort, windows, muon and cluster search), in bunches and
//    as one window.
// Each job runs 30 events; the JobOnly entries measure the job without any study (geometry, event
// copies), to be subtracted from the others before comparing.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

namespace {
using daqchannelmap::DAQChannelMap;
constexpr int kEvents = 30;
constexpr int kFarDet = 2;

/// Digits spread uniformly over the far detector's planes and cells. In time either uniform over
/// 500 µs (at 10^4 digits the gaps never exceed Leana's window, so the event is one window: the
/// worst case) or in bunches of 50 within 0.25 µs every 2.5 µs, as cosmic muons and noise come.
std::vector<rawdata::RawDigit> MakeDigits(int n, bool bunched = false)
{
  std::mt19937 rng(11);
  std::uniform_int_distribution<unsigned> plane(0, 895), cell(0, 383);
  std::uniform_int_distribution<int> tdc(0, 500 * 64), inBunch(0, 16), adc(50, 1500);
  const DAQChannelMap* map = DAQChannelMap::getInstance(kFarDet);
  std::vector<rawdata::RawDigit> digits(n);
  for (int i = 0; i < n; ++i) {
    rawdata::RawDigit& d = digits[i];
    const auto l = DAQChannelMap::encodeLChan(kFarDet, plane(rng), cell(rng));
    d.SetChannel(l);
    d.SetDaqChannel(map->ToDChan(l));
    d.SetTDC(bunched ? (i / 50) * 160 + inBunch(rng) : tdc(rng));
    d.SetADC(0, int16_t(adc(rng)));
  }
  return digits;
}
}  // namespace

namespace comibench {
/// Touches nothing: the cost of the job itself (geometry, event copies), to subtract from the others.
class NothingRead : public art::EDAnalyzer {
public:
  explicit NothingRead(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event&) override {}
};

/// The plane and cell lookups of the occupancy study alone.
class ChannelLookupsOnly : public art::EDAnalyzer {
public:
  explicit ChannelLookupsOnly(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override
  {
    art::ServiceHandle<cmap::CMap> cmap;
    for (const rawdata::RawDigit& d : *e.getValidHandle<std::vector<rawdata::RawDigit>>("daq"))
      fSum += cmap->GetPlane(&d) + cmap->GetCell(&d);
    benchmark::DoNotOptimize(fSum);
  }

private:
  unsigned long fSum = 0;
};

/// The diblock and DCM decoding of the hardware status filter alone.
class DCMDecodingOnly : public art::EDAnalyzer {
public:
  explicit DCMDecodingOnly(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override
  {
    for (const rawdata::RawDigit& d : *e.getValidHandle<std::vector<rawdata::RawDigit>>("daq"))
      fSum += DAQChannelMap::getDiBlock(d.DaqChannel()) * 12 + DAQChannelMap::getDCM(d.DaqChannel());
    benchmark::DoNotOptimize(fSum);
  }

private:
  unsigned long fSum = 0;
};
}  // namespace comibench

DEFINE_ART_MODULE(comibench::NothingRead)
DEFINE_ART_MODULE(comibench::ChannelLookupsOnly)
DEFINE_ART_MODULE(comibench::DCMDecodingOnly)

namespace {
void RunJob(benchmark::State& state, int digitsPerEvent, const std::string& module, bool bunched = false)
{
  const std::vector<rawdata::RawDigit> digits = MakeDigits(digitsPerEvent, bunched);
  for (auto _ : state) {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd CMap: {} BadChanList: {} TFileService: { fileName: "/dev/null" } }
physics: { )" + module + R"( })");
    for (unsigned n = 1; n <= kEvents; ++n) {
      auto& ev = job.addEvent({1000001, 1, n});
      ev.put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawDigit>>(digits));
      auto triggers = std::make_unique<std::vector<rawdata::RawTrigger>>(1);
      ev.put("daq", "", "Sim", std::move(triggers));
    }
    job.run();
  }
  state.SetItemsProcessed(state.iterations() * kEvents * digitsPerEvent);
}

const std::string kAnalyzer = "analyzers: { a: { module_type: ";

void BM_JobOnly100k(benchmark::State& s) { RunJob(s, 100000, kAnalyzer + "NothingRead } } e: [a]"); }
void BM_JobOnly10k(benchmark::State& s) { RunJob(s, 10000, kAnalyzer + "NothingRead } } e: [a]"); }
void BM_ChannelLookupsOnly(benchmark::State& s) { RunJob(s, 100000, kAnalyzer + "ChannelLookupsOnly } } e: [a]"); }
void BM_ChanOcc(benchmark::State& s) { RunJob(s, 100000, kAnalyzer + "ChanOcc ADCThresh: 100 } } e: [a]"); }
void BM_DCMDecodingOnly(benchmark::State& s) { RunJob(s, 100000, kAnalyzer + "DCMDecodingOnly } } e: [a]"); }
void BM_HardwareStatusCheck(benchmark::State& s)
{
  RunJob(s, 100000,
         "filters: { hw: { module_type: HardwareStatusCheck DiblocksToUse: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, "
         "14] } } p: [hw]");
}
const std::string kLeana =
    kAnalyzer + "Leana TimeWindow: 0.5 Nhit: 1 NhitX: 0 NhitY: 0 DcellCut: 8 DplaneCut: 2 MuonNhit: 10 "
                "MuonNhitX: 4 MuonNhitY: 4 EdgeBuffer: 15 DeltaTnamu: 1 DumpMichel: 0 BackFaceZ: -1 } } e: [a]";
void BM_Leana(benchmark::State& s) { RunJob(s, 10000, kLeana, true); }
void BM_LeanaOneWindow(benchmark::State& s) { RunJob(s, 10000, kLeana); }
BENCHMARK(BM_JobOnly100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JobOnly10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChannelLookupsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChanOcc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DCMDecodingOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HardwareStatusCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Leana)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LeanaOneWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
