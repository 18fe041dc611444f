// Per-hit calls of the reconstruction objects on a 5,000-hit slice of the far detector, and the
// filter-list test per slice.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "GeometryObjects/CellGeo.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "art/Testing/TestJob.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

const char* kServices = R"(
  BEGIN_PROLOG
  det: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50
         FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }
  END_PROLOG
  Geometry: { GDML: "Geometry/gdml/fardet-2013.gdml" ForceUseFCLOnly: false StoreTempGeo: "/tmp"
              fd: @local::det nd: @local::det rozi: @local::det }
  Calibrator: { UseTables: false }
)";

constexpr int kHits = 5000;

/// The far detector with the calibrator, and a 5,000-hit slice spread over 500 planes.
struct Slice {
  Slice()
  {
    const fhicl::ParameterSet ps = fhicl::ParameterSet::make(kServices);
    services.add(std::make_unique<geo::Geometry>(ps.get<fhicl::ParameterSet>("Geometry"), services.activityRegistry()));
    services.add(std::make_unique<calib::Calibrator>(ps.get<fhicl::ParameterSet>("Calibrator")));
    art::ServiceHandle<geo::Geometry> geom;
    for (int i = 0; i < kHits; ++i) {
      const unsigned short plane = 100 + i % 500;
      rb::CellHit h(rawdata::RawDigit(0, 0, {int16_t(100 + i % 50)}, 0), 0);
      h.SetPlane(plane);
      h.SetCell(static_cast<unsigned short>(100 + (i * 7) % 100));
      h.SetView(geom->Plane(plane)->View());
      h.SetPE(10 + i % 30);
      hits.push_back(h);
      cells.push_back(art::Ptr<rb::CellHit>(art::ProductID(1), &hits.back(), i));
    }
    slice = rb::Cluster(cells, 0);
  }
  art::ServiceRegistry services;
  std::deque<rb::CellHit> hits;
  art::PtrVector<rb::CellHit> cells;
  rb::Cluster slice;
};

Slice& TheSlice()
{
  static Slice s;
  return s;
}

void BM_ClusterMinMaxMeanXYZ(benchmark::State& state)
{
  const rb::Cluster& c = TheSlice().slice;
  TVector3 lo, hi, mean;
  for (auto _ : state) {
    c.MinMaxMeanXYZ(lo, hi, mean, rb::kByEnergy);
    benchmark::DoNotOptimize(mean);
  }
  state.SetItemsProcessed(state.iterations() * kHits);
}
BENCHMARK(BM_ClusterMinMaxMeanXYZ);

/// The geometry part of the above alone: plane, cell and centre of every hit.
void BM_GeometryCellCentres(benchmark::State& state)
{
  Slice& s = TheSlice();
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  for (auto _ : state) {
    double sum = 0;
    for (const art::Ptr<rb::CellHit>& h : s.cells) {
      double xyz[3];
      geom.Plane(h->Plane())->Cell(h->Cell())->GetCenter(xyz);
      sum += xyz[2];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kHits);
}
BENCHMARK(BM_GeometryCellCentres);

void BM_ClusterTotalGeV(benchmark::State& state)
{
  const rb::Cluster& c = TheSlice().slice;
  for (auto _ : state) benchmark::DoNotOptimize(c.TotalGeV());
  state.SetItemsProcessed(state.iterations() * kHits);
}
BENCHMARK(BM_ClusterTotalGeV);

void BM_TrackW(benchmark::State& state)
{
  Slice& s = TheSlice();
  rb::Track t(s.cells, TVector3(0, 0, 0), TVector3(0.1, 0.2, 1), 0);
  for (int k = 1; k <= 20; ++k) t.AppendTrajectoryPoint(TVector3(10 * k, 20 * k, 300 * k));
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kHits; ++i) sum += t.W(s.cells[i].get());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kHits);
}
BENCHMARK(BM_TrackW);

void BM_ServiceHandle(benchmark::State& state)
{
  TheSlice();
  for (auto _ : state) {
    art::ServiceHandle<calib::Calibrator> cal;
    benchmark::DoNotOptimize(cal.get());
  }
}
BENCHMARK(BM_ServiceHandle);

}  // namespace

namespace edmbench {
/// Puts 100 slices and, as "presel", a filter list naming every tenth.
class SlicesAndList : public art::EDProducer {
public:
  explicit SlicesAndList(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::Cluster>>();
    produces<rb::FilterList<rb::Cluster>>();
  }
  void produce(art::Event& e) override
  {
    const art::ProductID id = getProductID<std::vector<rb::Cluster>>(e);
    auto list = std::make_unique<rb::FilterList<rb::Cluster>>();
    for (int i = 0; i < 100; i += 10) list->Add(art::Ptr<rb::Cluster>(id, i, e.productGetter(id)));
    e.put(std::make_unique<std::vector<rb::Cluster>>(100));
    e.put(std::move(list));
  }
};
}  // namespace edmbench

DEFINE_ART_MODULE(edmbench::SlicesAndList)

namespace {
void BM_IsFiltered(benchmark::State& state)
{
  // Two producers' lists in the event; each call gathers both anew.
  art::test::TestJob job(R"(process_name: B physics: { producers: { a: { module_type: SlicesAndList }
                                                                  b: { module_type: SlicesAndList } } p: [a, b] })");
  job.addEvent({1, 1, 1});
  job.onEvent([&](const art::Event& e) {
    art::Handle<std::vector<rb::Cluster>> h;
    e.getByLabel("a", h);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rb::IsFiltered(e, h, i++ % 100));
  });
  job.run();
}
BENCHMARK(BM_IsFiltered);
}  // namespace
