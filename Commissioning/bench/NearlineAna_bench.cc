// The nearline monitor: its booking (about 90 histograms, the 500000-bin "fTsd" among them) as a
// job of no events against a job of no events without it, and its per-hit work on far-detector
// events of one slice of 10^4 hits with ten three-view tracks of 500 hits each, against a job that
// only reads the same products.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "DAQDataFormats/RawEvent.h"
#include "Geometry/Geometry.h"
#include "RawData/FlatDAQData.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

namespace {
using daqchannelmap::DAQChannelMap;
// The first kTracks * kTrackHits hits, 10 * 500 = 5000, go to tracks, so that product must not
// exceed kHits or the track pointers run past the end of the hit list.
constexpr int kEvents = 10, kHits = 10000, kTracks = 10, kTrackHits = 500;
}  // namespace

namespace nlbench {

// Fills the "hits" product that BenchSlices reads. The generator is built anew with the same seed
// in every call, so each event carries identical hits and the work per event does not vary between
// iterations.
class BenchHits : public art::EDProducer {
public:
  explicit BenchHits(const fhicl::ParameterSet&) { produces<std::vector<rb::CellHit>>(); }
  void produce(art::Event& e) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    const DAQChannelMap* map = DAQChannelMap::getInstance(2);
    std::mt19937 rng(3);
    std::uniform_int_distribution<unsigned> plane(0, 895), cell(0, 383);
    auto hits = std::make_unique<std::vector<rb::CellHit>>(kHits);
    for (rb::CellHit& h : *hits) {
      const unsigned p = plane(rng), c = cell(rng);
      h.SetPlane(static_cast<unsigned short>(p));
      h.SetCell(static_cast<unsigned short>(c));
      // The view is taken from the geometry for the plane just drawn, so plane and view agree;
      // both channel numbers below come from the same plane and cell.
      h.SetView(geom.Plane(p)->View());
      const auto l = DAQChannelMap::encodeLChan(2, p, c);
      h.SetChannel(l);
      h.SetDaqChannel(map->ToDChan(l));
      h.SetPE(50);
      h.SetADC(0, 300);
      h.SetTNS(1000, true);
    }
    e.put(std::move(hits));
  }
};

// Builds everything else the monitor reads, under the label "daq": one slice holding every hit,
// the tracks, their associations to the slice, and the flat raw data. It must run after BenchHits,
// because its pointers refer to that module's collection.
class BenchSlices : public art::EDProducer {
public:
  explicit BenchSlices(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Cluster>>();
    produces<std::vector<rawdata::FlatDAQData>>();
  }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("hits");
    auto slices = std::make_unique<std::vector<rb::Cluster>>(1);
    for (std::size_t i = 0; i < hits->size(); ++i) slices->front().Add(art::Ptr<rb::CellHit>(hits, i));
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    // The slice collection is not in the event yet, so this makes a pointer to the element that
    // will sit at index 0 once it is put. It stays right only while the slice is the first element
    // and is put by this same module.
    const auto slice = util::detail::PtrToNew<rb::Cluster>(*this, e, 0, "");
    for (int t = 0; t < kTracks; ++t) {
      art::PtrVector<rb::CellHit> ptrs;
      // Tracks take consecutive, disjoint blocks: track 0 has hits 0 to 499, track 9 has 4500 to
      // 4999. The hits were drawn at random, so they do not lie along the track's direction; only
      // their number matters here.
      for (int k = 0; k < kTrackHits; ++k) ptrs.push_back(art::Ptr<rb::CellHit>(hits, std::size_t(t * kTrackHits + k)));
      tracks->emplace_back(ptrs, TVector3(0, 500, 100), TVector3(0.1, -0.9, 0.4).Unit());
      tracks->back().AppendTrajectoryPoint(TVector3(100, -400, 500));
      // The call receives the whole track vector and no index, so it belongs directly after the
      // append, while the track to associate is still the last element.
      util::CreateAssn(*this, e, *tracks, slice, *assns);
    }
    auto flat = std::make_unique<std::vector<rawdata::FlatDAQData>>();
    flat->emplace_back(daqdataformats::WriteRawEventV0(2, 0, 1100));
    e.put(std::move(slices));
    e.put(std::move(tracks));
    e.put(std::move(assns));
    e.put(std::move(flat));
  }
};

// The baseline analyzer: it walks the slice's hits and adds up their PE. In the jobs of no events
// its analyze is not reached, so there it stands for an analyzer that books nothing.
class ReadOnly : public art::EDAnalyzer {
public:
  explicit ReadOnly(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override
  {
    double sum = 0;
    for (const rb::Cluster& s : *e.getValidHandle<std::vector<rb::Cluster>>("daq"))
      for (unsigned i = 0; i < s.NCell(); ++i) sum += s.Cell(i)->PE();
    // Keeps the compiler from dropping the loop, whose sum is not used otherwise.
    benchmark::DoNotOptimize(sum);
  }
};

}  // namespace nlbench

DEFINE_ART_MODULE(nlbench::BenchHits)
DEFINE_ART_MODULE(nlbench::BenchSlices)
DEFINE_ART_MODULE(nlbench::ReadOnly)

namespace {

// The body of the analyzer's parameter block without its outer braces, since RunJob puts it
// between "a: {" and "}". All three detector blocks read the tracks of "daq".
const char* kNearline = R"(module_type: NearlineAna MinTrackHits: 5 SlicerLabel: "daq" CellHitsListLabel: "hits" MinFEBs: 50
  fd: { TrackLabel: "daq" MinX: -700 MaxX: 700 MinY: -700 MaxY: 700 MinZ: 0 MaxZ: 6000 P1MaxZ: 5000 MinT: 0 MaxT: 1 }
  nd: { TrackLabel: "daq" MinX: -1 MaxX: 1 MinY: -1 MaxY: 1 MinZ: 0 MaxZ: 1 P1MaxZ: 1 MinT: 0 MaxT: 1 }
  rozi: { TrackLabel: "daq" MinX: -1 MaxX: 1 MinY: -1 MaxY: 1 MinZ: 0 MaxZ: 1 P1MaxZ: 1 MinT: 0 MaxT: 1 })";

// Runs one whole job per iteration. The job is constructed inside the timed loop, so module
// construction and histogram booking are measured, as are the two producers; only the difference
// between a nearline run and its ReadOnly partner shows the monitor's own cost.
void RunJob(benchmark::State& state, const std::string& analyzer, int events)
{
  std::string cfg = R"(#include "Geometry/geometry.fcl"
process_name: B
services: { Geometry: @local::standard_geometry_fd CMap: {} RunHistoryService: {} TFileService: { fileName: "/dev/null" } }
)";
  // With no events added to the job, an explicit source limited to zero events lets it start and
  // end without entering the event loop.
  if (events == 0) cfg += "source: { module_type: EmptyEvent maxEvents: 0 }\n";
  // In path p "hits" comes before "daq", the order BenchSlices depends on.
  cfg += R"(physics: { producers: { hits: { module_type: BenchHits } daq: { module_type: BenchSlices } }
  analyzers: { a: { )" + analyzer + R"( } } p: [hits, daq] e: [a] trigger_paths: [p] end_paths: [e] })";
  for (auto _ : state) {
    art::test::TestJob job(cfg);
    // The events are added empty, numbered from 1; the producers fill them while the job runs.
    for (int i = 1; i <= events; ++i) job.addEvent({1, 1, unsigned(i)});
    job.run();
  }
}

void BM_BookingNearline(benchmark::State& s) { RunJob(s, kNearline, 0); }
void BM_BookingNothing(benchmark::State& s) { RunJob(s, "module_type: ReadOnly", 0); }
void BM_EventsNearline(benchmark::State& s) { RunJob(s, kNearline, kEvents); }
void BM_EventsReadOnly(benchmark::State& s) { RunJob(s, "module_type: ReadOnly", kEvents); }

// Iteration counts are fixed, so each pair is averaged over equal work: 5 jobs here, and 3 jobs of
// 10 events for the event benchmarks.
BENCHMARK(BM_BookingNearline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BookingNothing)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EventsNearline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EventsReadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
