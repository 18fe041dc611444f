// Costs of the timing calibration's inner pieces: the fibre-velocity fit removing outliers down to
// two points on 200 hits, the path rule and the candidate walk on far-detector tracks, and a
// DCM timing offset job of 20 runs over all 168 DCMs (its end of job against the same job's
// event loop alone).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CalibrationDataProducts/Products.h"
#include "CalibrationUtil/GetXYZD.h"
#include "CalibrationUtil/PathEstimates.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "fhiclcpp/ParameterSet.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "art/Testing/TestJob.h"

namespace {

void BM_FiberVelocityRemovalTo2(benchmark::State& state)
{
  std::vector<caldp::PCHit> hits(200);
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0, 5);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    hits[i].SetView(i % 2 ? geo::kY : geo::kX);
    hits[i].SetReadDist(float(10 + 7 * i));
    hits[i].SetTNS(hits[i].ReadDist() / 15 + noise(rng));
    hits[i].SetPE(50);
    hits[i].SetFlightLen(float(i));
  }
  for (auto _ : state) {
    caldp::TCTrack t;
    for (std::size_t i = 0; i < hits.size(); ++i) t.Add(art::Ptr<caldp::PCHit>(art::ProductID(1), &hits[i], i));
    std::vector<double> res;
    double icept = 0, chi2 = 0;
    benchmark::DoNotOptimize(t.CalculateFiberVelocity(0, &res, &icept, &chi2, onyxdaq::cnv::kFARDET, true, true));
  }
}
BENCHMARK(BM_FiberVelocityRemovalTo2)->Unit(benchmark::kMillisecond);

const geo::GeometryBase& Far()
{
  static const geo::GeometryBase geom(geotest::Config(geotest::Gdml("fardet-2013")));
  return geom;
}

// A steep cosmic-like line through 120 planes: the cell crossed at each plane's centre.
std::vector<std::pair<unsigned, unsigned>> CosmicPairs(const TVector3& dir)
{
  const geo::GeometryBase& geom = Far();
  std::vector<std::pair<unsigned, unsigned>> pairs;
  const TVector3 start(0, 700, 1000);
  for (unsigned p = 200; p < 320; ++p) {
    const geo::PlaneGeo& plane = *geom.Plane(p);
    double c0[3];
    plane.Cell(0)->GetCenter(c0);
    const TVector3 at = start + dir * ((c0[2] - start.Z()) / dir.Z());
    const double u = plane.View() == geo::kX ? at.X() : at.Y();
    double xyz[3];
    for (unsigned c = 0; c < plane.Ncells(); ++c) {
      plane.Cell(int(c))->GetCenter(xyz);
      if (std::fabs((plane.View() == geo::kX ? xyz[0] : xyz[1]) - u) <= plane.Cell(int(c))->HalfW()) {
        if (p % 7 != 0) pairs.push_back({p, c});  // every seventh plane below threshold
        break;
      }
    }
  }
  return pairs;
}

void BM_BestPathEstimates(benchmark::State& state)
{
  const TVector3 dir = TVector3(0.1, -0.8, 0.6).Unit();
  const auto pairs = CosmicPairs(dir);
  std::vector<calib::EPathQuality> q;
  for (auto _ : state) benchmark::DoNotOptimize(calib::BestPathEstimates(Far(), pairs, dir, q, {}));
  state.SetItemsProcessed(state.iterations() * int64_t(pairs.size()));
}
BENCHMARK(BM_BestPathEstimates)->Unit(benchmark::kMicrosecond);

void BM_BelowThresholdCandidates(benchmark::State& state)
{
  const TVector3 dir = TVector3(0.1, -0.8, 0.6).Unit();
  const auto pairs = CosmicPairs(dir);
  std::vector<calib::EPathQuality> q;
  std::vector<double> paths;
  std::vector<geo::OfflineChan> chans;
  for (auto _ : state) calib::FindBelowThresholdCalibCandidates(Far(), pairs, dir, q, paths, chans);
  state.SetItemsProcessed(state.iterations() * int64_t(pairs.size()));
}
BENCHMARK(BM_BelowThresholdCandidates)->Unit(benchmark::kMicrosecond);

// The per-hit reference of the hit selection's cost: one channel conversion, one GetXYZD and one
// Track::W per hit of a far-detector cosmic track (the selection's time per hit is set against it).
void BM_HitReference(benchmark::State& state)
{
  art::ServiceRegistry services;
  const std::string d = "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
                        "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }";
  services.add(std::make_unique<geo::Geometry>(
    fhicl::ParameterSet::make("GDML: \"Geometry/gdml/fardet-2013.gdml\" StoreTempGeo: \"/tmp\" fd: " + d + " nd: " + d +
                              " rozi: " + d),
    services.activityRegistry()));
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const TVector3 dir = TVector3(0.1, -0.8, 0.6).Unit(), start(0, 700, 1000);
  const auto pairs = CosmicPairs(dir);
  std::vector<rb::CellHit> hits;
  for (const auto& [p, c] : pairs) {
    rb::CellHit h;
    h.SetPlane(static_cast<unsigned short>(p));
    h.SetCell(static_cast<unsigned short>(c));
    h.SetView(geom.Plane(p)->View());
    hits.push_back(h);
  }
  rb::Track track(art::PtrVector<rb::CellHit>(), start, dir);
  track.AppendTrajectoryPoint(start + dir * 2000);
  const daqchannelmap::DAQChannelMap& cmap = *daqchannelmap::DAQChannelMap::getInstance(2);
  for (auto _ : state)
    for (const rb::CellHit& h : hits) {
      benchmark::DoNotOptimize(cmap.ToDChan(daqchannelmap::DAQChannelMap::encodeLChan(2, h.Plane(), h.Cell())));
      double xyzd[4];
      calib::GetXYZD(geom, h.PlaneCellPair(), track.W(&h), xyzd);
      benchmark::DoNotOptimize(xyzd[3]);
    }
  state.SetItemsProcessed(state.iterations() * int64_t(hits.size()));
}
BENCHMARK(BM_HitReference)->Unit(benchmark::kMicrosecond);

// 20 runs of one subrun each; every DCM paired with its two next neighbours. With 0 the
// module solves nothing at the end of the job (range of one DCM), which times the rest.
void BM_DCMTimingOffsetJob(benchmark::State& state)
{
  const bool full = state.range(0) != 0;
  const std::string range = full ? "MinDCM: 1 MaxDCM: 168 OverrideRef: false" : "MinDCM: 6 MaxDCM: 6 OverrideRef: false";
  for (auto _ : state) {
    art::test::TestJob job(R"(
#include "Geometry/geometry.fcl"
process_name: B
services: { Geometry: @local::standard_geometry_tiny RunHistoryService: {} TFileService: { fileName: "/dev/null" } }
physics: { filters: { off: { module_type: DCMTimingOffset DCMLabel: "pairs" MinCount: 2 )" + range + R"( } } p: [off] }
)");
    for (unsigned r = 1; r <= 20; ++r) {
      job.addEvent({r, 1, 1});
      auto s = std::make_unique<caldp::DCMSummary>();
      for (int d = 0; d < 168; ++d) {
        s->SetDCMUseIndx(d, 10);
        for (int k = d + 1; k < std::min(168, d + 3); ++k) {
          s->SetDCMOffsetCountIndx(d, k, 5);
          s->SetDCMOffsetSumIndx(d, k, 5.f * (k - d));
          s->SetDCMOffsetSumSquareIndx(d, k, 5.f * (k - d) * (k - d) + 4);
        }
      }
      s->SetStartTime(1000 + r);
      s->SetEndTime(2000 + r);
      job.subRunProducts({r, 1}).put("pairs", "", "Calib", std::move(s));
    }
    job.run();
  }
}
BENCHMARK(BM_DCMTimingOffsetJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
