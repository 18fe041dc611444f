// Costs of the study trees' slice variables on the far detector with the nominal calibration:
// a 300-hit slice over 140 planes through the shared variables (each hit calibrated once)
// against one calibration pass of its hits and against the per-plane loop that calibrates every
// hit once per plane, measured in the same run; and an event of 100 slices of 100 hits with two
// prongs and a track each through the slice tree's work (inputs, variables twice, the tree's
// values, the 12-input classifier) and the validation tree's (both classifiers). Run with
// build/setup.sh sourced (the geometry, constants and classifier files are found on
// FW_SEARCH_PATH and in $ONYX_BUILD_DIR/weights).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "NCAna/SliceTree.h"
#include "NCAna/StudyInputs.h"
#include "RecVarPID/RvpFill.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

const char* kDet = "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
                   "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }";

struct Slice {
  std::vector<rb::CellHit> hits;
  art::PtrVector<rb::CellHit> ptrs;
  std::unique_ptr<rb::Cluster> cluster;
  std::vector<rb::Prong> prongs;
  rb::Track track;
};

struct Far {
  Far()
  {
    const std::string d = kDet;
    const fhicl::ParameterSet geo = fhicl::ParameterSet::make(
      "GDML: \"Geometry/gdml/fardet-2013.gdml\" StoreTempGeo: \"/tmp\" fd: " + d + " nd: " + d + " rozi: " + d);
    services.add(std::make_unique<geo::Geometry>(geo, services.activityRegistry()));
    services.add(std::make_unique<calib::Calibrator>(fhicl::ParameterSet()));
  }
  /// n hits over the given number of planes from plane 200, PE 20-200.
  std::unique_ptr<Slice> MakeSlice(int n, int planes, unsigned int seed) const
  {
    const geo::GeometryBase& g = *art::ServiceHandle<geo::Geometry>();
    std::mt19937 rng(seed);
    auto s = std::make_unique<Slice>();
    s->hits.reserve(n);
    for (int i = 0; i < n; ++i) {
      rb::CellHit h;
      const unsigned int p = 200 + unsigned(i % planes);
      h.SetPlane(static_cast<unsigned short>(p));
      h.SetCell(static_cast<unsigned short>(100 + (i / planes) % 50 + rng() % 3));
      h.SetView(g.Plane(p)->View());
      h.SetPE(float(20 + rng() % 180));
      s->hits.push_back(h);
    }
    for (std::size_t i = 0; i < s->hits.size(); ++i)
      s->ptrs.push_back(art::Ptr<rb::CellHit>(art::ProductID(1), &s->hits[i], i));
    s->cluster = std::make_unique<rb::Cluster>(s->ptrs);
    art::PtrVector<rb::CellHit> a, b;
    for (std::size_t i = 0; i < s->ptrs.size(); ++i) (i % 3 ? a : b).push_back(s->ptrs[i]);
    s->prongs.emplace_back(a, TVector3(0, 0, 5000), TVector3(0.1, 0.2, 1).Unit());
    s->prongs.emplace_back(b, TVector3(0, 0, 5000), TVector3(-0.3, 0.1, 1).Unit());
    s->track = rb::Track(a, TVector3(0, 0, 5000), TVector3(0, 0, 1));
    s->track.AppendTrajectoryPoint(TVector3(0, 0, 5300));
    return s;
  }
  art::ServiceRegistry services;
};

Far& TheFar()
{
  static Far f;
  return f;
}

rvp::CalibrateHit Calibrate()
{
  const calib::Calibrator* cal = &*art::ServiceHandle<calib::Calibrator>();
  return [cal](const art::Ptr<rb::CellHit>& h, double w) { return cal->MakeRecoHit(*h, w); };
}

void BM_OneCalibrationPass(benchmark::State& state)
{
  const auto s = TheFar().MakeSlice(300, 140, 1);
  const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
  for (auto _ : state) {
    double e = 0;
    for (const auto& h : s->ptrs) e += cal.MakeRecoHit(*h, 10).GeV();
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_OneCalibrationPass)->Unit(benchmark::kMicrosecond);

// The plane profile as one loop over the hits per plane, calibrating each hit every time.
void BM_ProfilePerPlaneLoop(benchmark::State& state)
{
  const auto s = TheFar().MakeSlice(300, 140, 1);
  const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
  const unsigned int first = s->cluster->MinPlane(geo::kXorY), n = s->cluster->ExtentPlane(geo::kXorY);
  for (auto _ : state) {
    std::vector<double> planeE(n, 0);
    for (unsigned int p = 0; p < n; ++p)
      for (const auto& h : s->ptrs) {
        const rb::RecoHit r = cal.MakeRecoHit(*h, 10);
        if (r.IsCalibrated() && h->Plane() - first == p) planeE[p] += r.GeV();
      }
    benchmark::DoNotOptimize(planeE.data());
  }
}
BENCHMARK(BM_ProfilePerPlaneLoop)->Unit(benchmark::kMicrosecond);

// The plane profile as the trees make it: the slice's hits calibrated once, then the variables.
void BM_ProfileCalibratedOnce(benchmark::State& state)
{
  const auto s = TheFar().MakeSlice(300, 140, 1);
  const geo::GeometryBase& g = *art::ServiceHandle<geo::Geometry>();
  const rvp::CalibrateHit cal = Calibrate();
  for (auto _ : state) benchmark::DoNotOptimize(rvp::ComputeSliceVariables(rvp::MakeRvpSlice(*s->cluster, cal, &g)));
}
BENCHMARK(BM_ProfileCalibratedOnce)->Unit(benchmark::kMicrosecond);

// The shared variables with two prongs: inputs (each hit once per cluster) and every variable.
void BM_SharedVariables(benchmark::State& state)
{
  const auto s = TheFar().MakeSlice(300, 140, 1);
  const geo::GeometryBase& g = *art::ServiceHandle<geo::Geometry>();
  const rvp::CalibrateHit cal = Calibrate();
  for (auto _ : state) {
    rvp::RvpSlice in = rvp::MakeRvpSlice(*s->cluster, cal, &g);
    in.hasVertex = true;
    for (const rb::Prong& p : s->prongs) in.prongs.push_back(rvp::MakeRvpProng(p, cal));
    benchmark::DoNotOptimize(rvp::ComputeSliceVariables(in));
  }
}
BENCHMARK(BM_SharedVariables)->Unit(benchmark::kMicrosecond);

// One event of 100 slices as the slice tree (12 inputs) or the validation tree (both) works them.
void EventOfSlices(benchmark::State& state, bool both)
{
  std::vector<std::unique_ptr<Slice>> slices;
  for (unsigned int i = 0; i < 100; ++i) slices.push_back(TheFar().MakeSlice(100, 30, i));
  const geo::GeometryBase& g = *art::ServiceHandle<geo::Geometry>();
  const rvp::CalibrateHit cal = Calibrate();
  const std::string dir = std::string(std::getenv("ONYX_BUILD_DIR") ? std::getenv("ONYX_BUILD_DIR") : ".") + "/weights/";
  ncs::Classifier bdt12, bdt15;
  bdt12.Book(ncs::InputNames(12), dir + "BDT_12vars_20121102.xml", "bench");
  bdt15.Book(ncs::InputNames(15), dir + "BDT_15vars_20130408.xml", "bench");
  auto tree = std::make_unique<ncs::SliceTree>();
  for (auto _ : state) {
    for (const auto& s : slices) {
      const std::vector<rvp::RvpTrack> tracks{rvp::MakeRvpTrack(s->track)};
      const int longest = rvp::LongestTrack(tracks);
      rvp::RvpSlice in = rvp::MakeRvpSlice(*s->cluster, cal, &g);
      const rvp::SliceVariables pass = rvp::ComputeSliceVariables(in);
      tree->FillSlice(in, pass);
      tree->FillLongestTrack(tracks, longest);
      in.hasVertex = true;
      for (const rb::Prong& p : s->prongs) in.prongs.push_back(rvp::MakeRvpProng(p, cal));
      const rvp::SliceVariables v = rvp::ComputeSliceVariables(in);
      tree->FillProngs3D(in, v, true);
      tree->FillProfile(v);
      tree->FillHitList(in, {});
      tree->FillProngs2D(in, v);
      const auto inputs = rvp::RvpInputs(in, v);
      std::copy(inputs.begin(), inputs.begin() + 12, bdt12.Inputs().begin());
      tree->BDT12 = bdt12.Evaluate();
      if (both) {
        std::copy(inputs.begin(), inputs.end(), bdt15.Inputs().begin());
        tree->BDT15 = bdt15.Evaluate();
      }
    }
    benchmark::DoNotOptimize(tree->BDT12);
  }
}
void BM_SliceTreeEvent(benchmark::State& state) { EventOfSlices(state, false); }
void BM_ValidationTreeEvent(benchmark::State& state) { EventOfSlices(state, true); }
BENCHMARK(BM_SliceTreeEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidationTreeEvent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
