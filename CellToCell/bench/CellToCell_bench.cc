// The cell-to-cell study on a far-detector event of 10^5 raw digits and one track of 500 hits,
// against the least loop that reads what it reads (one pass over the digits converting each
// electronics channel, one over the track's hits calibrating each). The JobOnly entry measures
// the job without either (geometry, event copies), to be subtracted before comparing.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "Calibrator/Calibrator.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

namespace {
using daqchannelmap::DAQChannelMap;
constexpr int kEvents = 10;
constexpr int kDigits = 100000, kHits = 500;
}  // namespace

namespace c2cbench {

/// The track's hits (a line of 250 planes, two hits per plane), its digits among random ones.
class BenchEvent : public art::EDProducer {
public:
  explicit BenchEvent(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::CellHit>>();
    produces<std::vector<rawdata::RawDigit>>();
  }
  void produce(art::Event& e) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    const DAQChannelMap* map = DAQChannelMap::getInstance(2);
    std::mt19937 rng(5);
    std::uniform_int_distribution<unsigned> plane(0, 895), cell(0, 383);
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
    for (int i = 0; i < kHits; ++i) {
      rb::CellHit h;
      const unsigned p = 300 + unsigned(i / 2), c = 100 + unsigned(i % 2) + unsigned(i / 8);
      h.SetPlane(static_cast<unsigned short>(p));
      h.SetCell(static_cast<unsigned short>(c));
      h.SetView(geom.Plane(p)->View());
      h.SetPE(60);
      h.SetTNS(1000, true);
      hits->push_back(h);
    }
    for (int i = 0; i < kDigits; ++i) {
      const bool onTrack = i < kHits;
      const auto l = onTrack ? DAQChannelMap::encodeLChan(2, (*hits)[i].Plane(), (*hits)[i].Cell())
                             : DAQChannelMap::encodeLChan(2, plane(rng), cell(rng));
      digits->emplace_back(l, map->ToDChan(l), std::vector<int16_t>{300}, 0);
    }
    e.put(std::move(hits));
    e.put(std::move(digits));
  }
};

class BenchTrack : public art::EDProducer {
public:
  explicit BenchTrack(const fhicl::ParameterSet&) { produces<std::vector<rb::Track>>(); }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("hits");
    art::PtrVector<rb::CellHit> ptrs;
    for (std::size_t i = 0; i < hits->size(); ++i) ptrs.push_back(art::Ptr<rb::CellHit>(hits, i));
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    tracks->emplace_back(ptrs, TVector3(0, 0, 2000), TVector3(0.05, 0.2, 0.98).Unit());
    tracks->back().AppendTrajectoryPoint(TVector3(0, 0, 2000) + 1700 * TVector3(0.05, 0.2, 0.98).Unit());
    e.put(std::move(tracks));
  }
};

/// One pass over the digits (electronics to logical channel) and one over the track's hits
/// (calibrated at the track's position): what the study has to read at the least.
class LeastRead : public art::EDAnalyzer {
public:
  explicit LeastRead(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override
  {
    const DAQChannelMap& map = *art::ServiceHandle<cmap::CMap>()->Map();
    const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
    unsigned long sum = 0;
    for (const rawdata::RawDigit& d : *e.getValidHandle<std::vector<rawdata::RawDigit>>("hits")) sum += map.ToLChan(d.DaqChannel());
    for (const rb::Track& t : *e.getValidHandle<std::vector<rb::Track>>("track"))
      for (unsigned i = 0; i < t.NCell(); ++i) sum += unsigned(cal.MakeRecoHit(*t.Cell(i), t.W(t.Cell(i).get())).PECorr());
    benchmark::DoNotOptimize(sum);
  }
};

class NothingRead : public art::EDAnalyzer {
public:
  explicit NothingRead(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event&) override {}
};

}  // namespace c2cbench

DEFINE_ART_MODULE(c2cbench::BenchEvent)
DEFINE_ART_MODULE(c2cbench::BenchTrack)
DEFINE_ART_MODULE(c2cbench::LeastRead)
DEFINE_ART_MODULE(c2cbench::NothingRead)

namespace {

void RunJob(benchmark::State& state, const std::string& analyzer)
{
  const std::string cfg = R"(#include "Geometry/geometry.fcl"
process_name: B
services: { Geometry: @local::standard_geometry_fd CMap: {} BadChanList: {}
  Calibrator: { UseTables: false GeVPerPECorr: 0.01 GeVToCalorimetricScale: 1.25 }
  TFileService: { fileName: "/dev/null" } }
physics: { producers: { hits: { module_type: BenchEvent } track: { module_type: BenchTrack } }
  analyzers: { a: { )" + analyzer + R"( } }
  p: [hits, track] e: [a] trigger_paths: [p] end_paths: [e] })";
  for (auto _ : state) {
    art::test::TestJob job(cfg);
    for (int i = 1; i <= kEvents; ++i) job.addEvent({1, 1, unsigned(i)});
    job.run();
  }
  state.counters["events"] = kEvents;
}

void BM_CellToCell(benchmark::State& s)
{
  RunJob(s, R"(module_type: CellToCell Tracks: "track" CellHits: "hits" RawDigits: "hits")");
}
void BM_LeastRead(benchmark::State& s) { RunJob(s, "module_type: LeastRead"); }
void BM_JobOnly(benchmark::State& s) { RunJob(s, "module_type: NothingRead"); }

BENCHMARK(BM_CellToCell)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LeastRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JobOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
