// The muon-neutrino chain's per-track costs on the far detector: a muon along the whole detector
// (896 planes, about 2000 hits, a trajectory point per plane) measured and looked up in the four
// likelihood histograms, cleaned up, and the vertex cluster of a 10^4-hit slice made with the
// hash of the track's hits against the plain nested loop.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MuonRemove/art/TrackCleanUpAlg.h"
#include "NumuEnergy/NumuEAlg.h"
#include "ReMId/func/Likelihood.h"
#include "ReMId/func/TrackMeasurement.h"
#include "RecoBase/Track.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "fhiclcpp/ParameterSet.h"

namespace numue {
// Gives the benchmark a way to time MakeVertexCluster on its own, apart from the full energy
// estimate. NumuEAlg_test.cc defines a class of the same name and namespace with other members, so
// the two files must not be linked into one program.
class NumuEAlgTestAccess {
public:
  static rb::Cluster Vertex(const NumuEAlg& a, const art::PtrVector<rb::CellHit>& s, const art::PtrVector<rb::CellHit>& t)
  {
    return a.MakeVertexCluster(s, t);
  }
};
}  // namespace numue

namespace {

// The three detector entries share one fiducial table through @local::det, so a change to the
// prolog reaches each of them.
const char* kServices = R"(
  BEGIN_PROLOG
  det: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50
         FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }
  END_PROLOG
  Geometry: { GDML: "Geometry/gdml/fardet-2013.gdml" ForceUseFCLOnly: false StoreTempGeo: "/tmp"
              fd: @local::det nd: @local::det rozi: @local::det }
  Calibrator: { UseTables: false GeVPerPECorr: 0.01 }
)";

struct Setup {
  // The order matters: the services are registered first, then the track is laid through the
  // geometry, and the slice is built from the track's hits plus filler.
  Setup()
  {
    const fhicl::ParameterSet ps = fhicl::ParameterSet::make(kServices);
    services.add(std::make_unique<geo::Geometry>(ps.get<fhicl::ParameterSet>("Geometry"), services.activityRegistry()));
    services.add(std::make_unique<calib::Calibrator>(ps.get<fhicl::ParameterSet>("Calibrator")));
    // The handle looks the geometry up in the registry, so both add calls have to come before it.
    art::ServiceHandle<geo::Geometry> geom;
    art::PtrVector<rb::CellHit> hits;
    std::vector<TVector3> pts;
    const unsigned int n = geom->NPlanes();
    for (unsigned int p = 0; p < n; ++p) {
      const geo::PlaneGeo* pl = geom->Plane(p);
      double c[3];
      pl->Cell(100)->GetCenter(c);
      // Planes divisible by 3 get three hits and the others two. With 896 planes that is 2 × 896 +
      // 299 = 2091 hits.
      const int nh = 2 + static_cast<int>(p % 3 == 0);
      for (int k = 0; k < nh; ++k) hits.push_back(Add(p, static_cast<unsigned short>(100 + k), pl->View()));
      // Cell 100 supplies just the z of the plane; x and y drift linearly, so the trajectory is
      // nearly straight.
      pts.emplace_back(10 + 0.01 * p, 20 + 0.02 * p, c[2]);
    }
    track = rb::Track(hits, pts[0], (pts[1] - pts[0]).Unit());
    // Starts at 1 because the constructor has already taken pts[0] as the start; adding it again
    // would make a segment of zero length.
    for (std::size_t k = 1; k < pts.size(); ++k) track.AppendTrajectoryPoint(pts[k]);
    slice = rb::Cluster(hits);
    // A 10^4-hit slice: the track's hits and 8000 others.
    sliceHits = hits;
    // The plane cycles through the detector and the cell rises by one per lap. With 2091 track
    // hits, 7909 fillers are added, using cells 200 to 208, which never meet the track's cells 100
    // to 102.
    for (int i = 0; sliceHits.size() < 10000; ++i) {
      const unsigned int p = static_cast<unsigned int>(i % n);
      sliceHits.push_back(Add(p, static_cast<unsigned short>(200 + (i / n) % 100), geom->Plane(p)->View()));
    }
    // The fill below gives contents of 1 to 7 in d and 1 to 5 in s, so no bin inside the axes is
    // empty. For example, d's bin (2, 3) holds 1 + 6 % 7 = 7.
    TH2D d("d", "", 60, 0, 3000, 100, 0, 0.02), s("s", "", 60, 0, 3000, 100, 0, 0.002);
    // Takes the local histograms out of ROOT's current directory, so that no directory lists
    // objects which die with this constructor.
    d.SetDirectory(nullptr);
    s.SetDirectory(nullptr);
    for (int i = 1; i <= 60; ++i)
      for (int j = 1; j <= 100; ++j) d.SetBinContent(i, j, 1 + (i * j) % 7), s.SetBinContent(i, j, 1 + (i + j) % 5);
    // Entries 0 and 1 are the dE/dx shape and 2 and 3 the scattering shape, the order in which
    // BM_MeasureAndLikelihoods indexes them.
    for (int h = 0; h < 4; ++h) lib.emplace_back(h < 2 ? d : s);
  }
  // Stores a hit and returns a Ptr keyed by its index in the store. The keys are unique under one
  // product ID, which lets the vertex benchmarks tell hits apart by comparing Ptrs.
  art::Ptr<rb::CellHit> Add(unsigned int plane, unsigned short cell, geo::View_t view)
  {
    rb::CellHit h(rawdata::RawDigit(0, 0, {100}, static_cast<int32_t>(store.size())), 0);
    h.SetPlane(static_cast<unsigned short>(plane));
    h.SetCell(cell);
    h.SetView(view);
    h.SetPE(2);
    store.push_back(h);
    return art::Ptr<rb::CellHit>(art::ProductID(1), &store.back(), store.size() - 1);
  }
  art::ServiceRegistry services;
  // Must stay a container whose push_back leaves existing elements in place: the Ptrs made by Add
  // hold raw addresses, which a growing vector would invalidate.
  std::deque<rb::CellHit> store;
  rb::Track track;
  rb::Cluster slice;
  art::PtrVector<rb::CellHit> sliceHits;
  std::vector<remid::LikelihoodHist> lib;
};

// Builds the setup on the first call and shares it between the benchmarks. It is never deleted, so
// no service is torn down at exit. Each benchmark calls it before its loop, which keeps the
// construction out of the timing.
Setup& S()
{
  static Setup* s = new Setup;
  return *s;
}

void BM_MeasureAndLikelihoods(benchmark::State& state)
{
  Setup& s = S();
  art::ServiceHandle<geo::Geometry> geom;
  for (auto _ : state) {
    const remid::TrackMeasurement m = remid::MeasureTrack(s.track, *geom, nullptr);
    double ll = 0;
    // The histograms are looked up by residual range, the distance left to the track's end: a
    // plane at dist 100 on a track of length 5000 is looked up at 4900.
    for (const auto& p : m.planes)
      ll += std::log(s.lib[0].Probability(m.length - p.dist, p.dedx)) + std::log(s.lib[1].Probability(m.length - p.dist, p.dedx, 11));
    for (const auto& sc : m.scatters)
      ll += std::log(s.lib[2].Probability(sc.range, sc.scatVar)) + std::log(s.lib[3].Probability(sc.range, sc.scatVar));
    benchmark::DoNotOptimize(ll);
  }
  state.counters["hits"] = s.track.NCell();
}
BENCHMARK(BM_MeasureAndLikelihoods)->Unit(benchmark::kMillisecond);

void BM_CleanUpTrack(benchmark::State& state)
{
  Setup& s = S();
  murem::TrackCleanUpAlg alg(fhicl::ParameterSet::make(
    "MipRangeLow: 0.0015 MipRangeHigh: 0.0025 MipValue: 0.002 VertexRegionDeDxCutOff: 0.003"));
  for (auto _ : state) benchmark::DoNotOptimize(alg.CleanUpTrack(s.track, s.slice));
}
BENCHMARK(BM_CleanUpTrack)->Unit(benchmark::kMillisecond);

void BM_VertexClusterHash(benchmark::State& state)
{
  Setup& s = S();
  // The constructor needs the weight files under TMVApath, so it is kept outside the timed loop.
  const numue::NumuEAlg alg(fhicl::ParameterSet::make("PIDModuleLabel: remid PIDMethod: false TMVApath: \"" ONYX_WEIGHTS_DIR "\""));
  const art::PtrVector<rb::CellHit> trackHits = s.track.AllCells();
  for (auto _ : state) benchmark::DoNotOptimize(numue::NumuEAlgTestAccess::Vertex(alg, s.sliceHits, trackHits).NCell());
}
BENCHMARK(BM_VertexClusterHash)->Unit(benchmark::kMillisecond);

// The quadratic reference for BM_VertexClusterHash. With 2091 track hits, each of the 7909 fillers
// is compared with the whole track and each track hit stops at its match, about 18.7 million
// comparisons per iteration.
void BM_VertexClusterNestedLoop(benchmark::State& state)
{
  Setup& s = S();
  const art::PtrVector<rb::CellHit> trackHits = s.track.AllCells();
  for (auto _ : state) {
    rb::Cluster v;
    for (const auto& h : s.sliceHits) {
      bool on = false;
      for (const auto& t : trackHits)
        if (t == h) {
          on = true;
          break;
        }
      if (!on) v.Add(h, 1);
    }
    benchmark::DoNotOptimize(v.NCell());
  }
}
BENCHMARK(BM_VertexClusterNestedLoop)->Unit(benchmark::kMillisecond);

}  // namespace

