// Costs of the electron-neutrino selection's producers on far-detector-sized events, each against
// a baseline measured in the same job: one calibration (MakeRecoHit) per hit of the event for the
// preselection, the sandbox and the identifier; one time sort of the event's hits for the Michel
// filter; the plain all-pairs search for the per-slice Michel finder. Times are the framework's
// per-module real time, so the planting of the event never counts. Run with build/setup.sh
// sourced (geometry and constants are found through FW_SEARCH_PATH, the classifier files under
// $ONYX_SOURCE_DIR/RecVarPID/data).
//
// The event: 10^5 hits, of which 50 slices of 400 hits (100 planes x 4 cells about a slice's
// time) and a noise slice of the rest spread over the detector and 500 us; four two-view tracks
// per slice (200 in all) on the track collection, one vertex and two 3D prongs per slice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MichelEFilter/SliceMEFCluster.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"

namespace nuebench {

constexpr int kSlices = 50, kSliceHits = 400, kEventHits = 100000, kTracksPerSlice = 4, kEvents = 3;
int gCosmicsPerSlice = 0;  // tracks per slice on "cosmictrack" (the sandbox's per-track cost)
int gNoiseHits = kEventHits - kSlices * kSliceHits;
int gSlices = kSlices;

double SliceTime(int s) { return 20000.0 + 9000.0 * s; }
unsigned FirstPlane(int s) { return 100u + 12u * unsigned(s); }

/// Plants the event in stages: "hits" (calhit), "slices" (slicer, reads calhit), "reco" (tracks,
/// cosmic tracks, vertices and prongs of each slice, reads slicer).
class NueBenchPlant : public art::EDProducer {
public:
  explicit NueBenchPlant(const fhicl::ParameterSet& p) : art::EDProducer(p), fWhat(p.get<std::string>("What"))
  {
    if (fWhat == "hits") produces<std::vector<rb::CellHit>>();
    else if (fWhat == "slices") produces<std::vector<rb::Cluster>>();
    else {
      produces<std::vector<rb::Track>>("two");
      produces<art::Assns<rb::Track, rb::Cluster>>("two");
      produces<std::vector<rb::Track>>("cosmic");
      produces<art::Assns<rb::Track, rb::Cluster>>("cosmic");
      produces<std::vector<rb::Vertex>>();
      produces<art::Assns<rb::Vertex, rb::Cluster>>();
      produces<std::vector<rb::Prong>>("Prong3D");
      produces<art::Assns<rb::Prong, rb::Cluster>>("Prong3D");
    }
  }
  void produce(art::Event& evt) override
  {
    if (fWhat == "hits") return PlantHits(evt);
    if (fWhat == "slices") return PlantSlices(evt);
    PlantReco(evt);
  }

private:
  void PlantHits(art::Event& evt) const
  {
    const geo::Geometry& g = *art::ServiceHandle<geo::Geometry>();
    std::mt19937 rng(evt.id().event());
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    auto add = [&](unsigned plane, unsigned cell, float pe, float t) {
      rb::CellHit h;
      h.SetPlane(static_cast<unsigned short>(plane));
      h.SetCell(static_cast<unsigned short>(cell));
      h.SetView(g.Plane(plane)->View());
      h.SetPE(pe);
      h.SetTNS(t, true);
      hits->push_back(h);
    };
    for (int s = 0; s < gSlices; ++s)
      for (int k = 0; k < kSliceHits; ++k)
        add(FirstPlane(s) + unsigned(k / 4), 150u + unsigned(k % 4) + unsigned(k / 40), float(60 + rng() % 200),
            float(SliceTime(s) + double(rng() % 100)));
    for (int k = 0; k < gNoiseHits; ++k)
      add(rng() % g.NPlanes(), rng() % 380, float(5 + rng() % 60), float(rng() % 500000));
    evt.put(std::move(hits));
  }
  void PlantSlices(art::Event& evt) const
  {
    auto hits = evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
    auto out = std::make_unique<std::vector<rb::Cluster>>();
    rb::Cluster noise;
    noise.SetNoise(true);
    for (std::size_t i = std::size_t(gSlices) * kSliceHits; i < hits->size(); ++i)
      noise.Add(art::Ptr<rb::CellHit>(hits, i));
    out->push_back(noise);
    for (int s = 0; s < gSlices; ++s) {
      art::PtrVector<rb::CellHit> cells;
      for (int k = 0; k < kSliceHits; ++k) cells.push_back(art::Ptr<rb::CellHit>(hits, std::size_t(s) * kSliceHits + k));
      out->emplace_back(cells);
    }
    evt.put(std::move(out));
  }
  void PlantReco(art::Event& evt)
  {
    art::Handle<std::vector<rb::Cluster>> slices;
    evt.getByLabel("slicer", slices);
    auto two = std::make_unique<std::vector<rb::Track>>();
    auto twoAssns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    auto cosmic = std::make_unique<std::vector<rb::Track>>();
    auto cosmicAssns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    auto vtx = std::make_unique<std::vector<rb::Vertex>>();
    auto vtxAssns = std::make_unique<art::Assns<rb::Vertex, rb::Cluster>>();
    auto prongs = std::make_unique<std::vector<rb::Prong>>();
    auto prongAssns = std::make_unique<art::Assns<rb::Prong, rb::Cluster>>();
    for (std::size_t i = 1; i < slices->size(); ++i) {
      const rb::Cluster& s = (*slices)[i];
      const art::Ptr<rb::Cluster> sp(slices, i);
      const TVector3 start = s.MinXYZ(), stop = s.MaxXYZ();
      const TVector3 dir = (stop - start).Unit();
      auto track = [&](int k) {
        art::PtrVector<rb::CellHit> part;
        for (unsigned n = 0; n < s.NCell(); ++n)
          if (int(n) % kTracksPerSlice == k) part.push_back(s.Cell(n));
        rb::Track t(part, start, dir);
        t.AppendTrajectoryPoint(stop);
        return t;
      };
      for (int k = 0; k < kTracksPerSlice; ++k) {
        two->push_back(track(k));
        util::CreateAssn(*this, evt, *two, sp, *twoAssns, two->size() - 1, "two");
      }
      for (int k = 0; k < gCosmicsPerSlice; ++k) {
        cosmic->push_back(track(k % kTracksPerSlice));
        util::CreateAssn(*this, evt, *cosmic, sp, *cosmicAssns, cosmic->size() - 1, "cosmic");
      }
      vtx->emplace_back(start, SliceTime(int(i) - 1));
      util::CreateAssn(*this, evt, *vtx, sp, *vtxAssns);
      art::PtrVector<rb::CellHit> a, b;
      for (unsigned n = 0; n < s.NCell(); ++n) (n % 3 ? a : b).push_back(s.Cell(n));
      prongs->emplace_back(a, start, dir);
      util::CreateAssn(*this, evt, *prongs, sp, *prongAssns, prongs->size() - 1, "Prong3D");
      prongs->emplace_back(b, start, TVector3(0.3, 0.1, 1).Unit());
      util::CreateAssn(*this, evt, *prongs, sp, *prongAssns, prongs->size() - 1, "Prong3D");
    }
    evt.put(std::move(two), "two");
    evt.put(std::move(twoAssns), "two");
    evt.put(std::move(cosmic), "cosmic");
    evt.put(std::move(cosmicAssns), "cosmic");
    evt.put(std::move(vtx));
    evt.put(std::move(vtxAssns));
    evt.put(std::move(prongs), "Prong3D");
    evt.put(std::move(prongAssns), "Prong3D");
  }
  std::string fWhat;
};

/// The baselines: one calibration of every hit of the event, or one time sort of its hits.
class NueBenchBaseline : public art::EDAnalyzer {
public:
  explicit NueBenchBaseline(const fhicl::ParameterSet& p) : art::EDAnalyzer(p), fSort(p.get<bool>("Sort")) {}
  void analyze(const art::Event& evt) override
  {
    art::Handle<std::vector<rb::CellHit>> hits;
    evt.getByLabel("calhit", hits);
    if (fSort) {
      std::vector<art::Ptr<rb::CellHit>> sorted;
      sorted.reserve(hits->size());
      for (std::size_t i = 0; i < hits->size(); ++i) sorted.emplace_back(hits, i);
      rb::SortByTime(sorted);
      benchmark::DoNotOptimize(sorted.data());
      return;
    }
    const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
    double e = 0;
    for (const rb::CellHit& h : *hits) e += cal.MakeRecoHit(h, 100).GeV();
    benchmark::DoNotOptimize(e);
  }

private:
  bool fSort;
};

}  // namespace nuebench

DEFINE_ART_MODULE(nuebench::NueBenchPlant)
DEFINE_ART_MODULE(nuebench::NueBenchBaseline)

namespace {

/// Per-call real seconds of each module label from the job's time report.
double PerCall(const std::string& report, const std::string& label)
{
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("TimeReport", 0) != 0 || line.size() < label.size() + 1) continue;
    if (line.compare(line.size() - label.size() - 1, std::string::npos, "/" + label) != 0) continue;
    std::istringstream f(line.substr(10));
    double calls = 0, per = 0;
    f >> calls >> per;
    return per;
  }
  throw std::runtime_error("no time report for " + label);
}

/// Runs the planted event through `modules` (FHiCL producers/filters table entries) and the
/// baseline; reports the module `label`'s time per event and its ratio to the baseline.
void RunJob(benchmark::State& state, const std::string& modules, const std::string& label, bool sortBaseline,
            const std::string& extra = "", const std::string& filters = "")
{
  double moduleSec = 0, baseSec = 0;
  for (auto _ : state) {
    art::test::TestJob job(R"(#include "road.fcl"
process_name: B
services: @local::road_services
services.BadChanList: {}
services.LiveGeometry: { RawDigitLabel: "daq" EventCheck: false CheckBadChannels: false Verbose: false CalHitLabel: "calhit" }
physics: {
  producers: { calhit: { module_type: NueBenchPlant What: "hits" } slicer: { module_type: NueBenchPlant What: "slices" }
               reco: { module_type: NueBenchPlant What: "reco" } )" + modules + R"( }
  filters: { )" + filters + R"( }
  analyzers: { baseline: { module_type: NueBenchBaseline Sort: )" + (sortBaseline ? "true" : "false") + R"( } }
  p: [ calhit, slicer, reco, )" + label + R"( ]
  e: [ baseline ]
  trigger_paths: [p]
}
)" + extra);
    for (int n = 1; n <= nuebench::kEvents; ++n) job.addEvent({1, 1, unsigned(n)}).setRealData(true);
    job.run();
    std::ostringstream report;
    job.processor().printSummary(report);
    moduleSec = PerCall(report.str(), label);
    baseSec = PerCall(report.str(), "baseline");
    state.SetIterationTime(moduleSec);
  }
  state.counters["baseline_ms"] = baseSec * 1e3;
  state.counters["x_baseline"] = moduleSec / baseSec;
}

// The far table with its cell and length windows opened, so every slice reaches every cut (the
// energy, calibrating the slice again, is only asked for while a slice passes).
void BM_NuePresel(benchmark::State& state)
{
  RunJob(state, "presel: @local::standard_nuepresel", "presel", false,
         "physics.producers.presel.RecoType: \"reco\"\nphysics.producers.presel.Assn3D: \"two\"\n"
         "physics.producers.presel.fd.NCellHigh: 1000\nphysics.producers.presel.fd.LengthHigh: 100000\n"
         "physics.producers.presel.fd.InFidCut: false\n");
}
BENCHMARK(BM_NuePresel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The sandbox with no cosmic track and with 50 per slice (2,500 in the event): the difference
// over the tracks is the per-track cost (its live-geometry projections); the second argument 0
// leaves the two-view tracks out too, so only the slice's own regression track projects.
void BM_FillNueSandbox(benchmark::State& state)
{
  nuebench::gCosmicsPerSlice = int(state.range(0));
  const std::string kalman = state.range(1) ? "reco:two" : "reco:none";
  RunJob(state, "sand: @local::standard_nuesandbox", "sand", false,
         "physics.producers.sand.CosmicLabel: \"reco:cosmic\"\nphysics.producers.sand.KalmanLabel: \"" + kalman +
           "\"\n");
  nuebench::gCosmicsPerSlice = 0;
}
BENCHMARK(BM_FillNueSandbox)
  ->Args({0, 0})
  ->Args({0, 1})
  ->Args({50, 1})
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(2);

void BM_MakeRVP(benchmark::State& state)
{
  RunJob(state, "rvp: @local::standard_rvp", "rvp", false,
         "physics.producers.rvp.TrackLabel: \"reco:two\"\nphysics.producers.rvp.VertexLabel: \"reco\"\n"
         "physics.producers.rvp.ProngLabel: \"reco\"\n");
}
BENCHMARK(BM_MakeRVP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The Michel filter on the 200 two-view tracks against one time sort of the event's hits.
void BM_MichelEFilter(benchmark::State& state)
{
  RunJob(state, "", "me", true,
         "physics.filters.me.TrackLabel: \"reco\"\nphysics.filters.me.TrackInstLabel: \"two\"\n",
         "me: @local::standard_michelefilter");
}
BENCHMARK(BM_MichelEFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The per-slice finder on a 5,000-hit noise slice with 50 slices, bucketed and plain; the
// counter is the plain form's time over the bucketed one.
void BM_SliceMEF(benchmark::State& state)
{
  const int saved = nuebench::gNoiseHits;
  nuebench::gNoiseHits = 5000;
  double bucketed = 0, plain = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    art::test::TestJob job(R"(#include "road.fcl"
process_name: B
services: @local::road_services
physics: {
  producers: { calhit: { module_type: NueBenchPlant What: "hits" } slicer: { module_type: NueBenchPlant What: "slices" }
               fast: @local::standard_slicemef plain: @local::standard_slicemef }
  p: [ calhit, slicer, fast, plain ]
  trigger_paths: [p]
}
physics.producers.plain.PlainSearch: true
)");
    for (int n = 1; n <= nuebench::kEvents; ++n) job.addEvent({1, 1, unsigned(n)}).setRealData(true);
    std::size_t differ = 0;
    found = 0;
    job.onEvent([&](const art::Event& e) {
      auto a = e.getValidHandle<std::vector<me::SliceMEFCluster>>("fast");
      auto b = e.getValidHandle<std::vector<me::SliceMEFCluster>>("plain");
      differ += a->size() != b->size();
      found += a->size();
      for (std::size_t i = 0; i < std::min(a->size(), b->size()); ++i)
        differ += (*a)[i].NSlcMatches() != (*b)[i].NSlcMatches() || (*a)[i].DistToSlc() != (*b)[i].DistToSlc() ||
                  (*a)[i].NCell() != (*b)[i].NCell();
    });
    job.run();
    if (differ) state.SkipWithError("bucketed and plain searches differ");
    std::ostringstream report;
    job.processor().printSummary(report);
    bucketed = PerCall(report.str(), "fast");
    plain = PerCall(report.str(), "plain");
    state.SetIterationTime(bucketed);
  }
  state.counters["plain_ms"] = plain * 1e3;
  state.counters["x_faster"] = plain / bucketed;
  state.counters["clusters"] = double(found) / nuebench::kEvents;
  nuebench::gNoiseHits = saved;
}
BENCHMARK(BM_SliceMEF)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
