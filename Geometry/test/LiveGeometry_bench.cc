// ProjectedDistance at its worst: a walk from a dead point that never meets a live one (all
// 100000 steps), with every far-detector DCM bad (168 boxes), and a walk through a live detector.
#include <benchmark/benchmark.h>

#include "BadChanList/BadChanList.h"
#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "RunHistoryService/RunHistoryService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"

namespace geo {
class LiveGeometryTestAccess {
public:
  static void allBad(LiveGeometry& lg)
  {
    for (auto& row : lg.fDCMs)
      for (int& v : row) v = 0;
    lg.FillBadBoxes();
  }
};
}  // namespace geo

namespace {
struct Far {
  art::ServiceRegistry reg;
  geo::LiveGeometry* lg = nullptr;
  Far()
  {
    auto& act = reg.activityRegistry();
    const auto g = fhicl::ParameterSet::make("#include \"Geometry/geometry.fcl\"\n g: @local::standard_geometry_fd")
                       .get<fhicl::ParameterSet>("g");
    reg.add(std::make_unique<geo::Geometry>(g, act));
    auto rh = std::make_unique<onyx::dbi::RunHistoryService>(fhicl::ParameterSet::make(""), act);
    rh->BeginRun(1, onyxdaq::cnv::kFARDET);
    reg.add(std::move(rh));
    reg.add(std::make_unique<chaninfo::BadChanList>(fhicl::ParameterSet::make(""), act));
    auto live = std::make_unique<geo::LiveGeometry>(
        fhicl::ParameterSet::make("RawDigitLabel: daq EventCheck: false CheckBadChannels: false "
                                  "Verbose: false CalHitLabel: c"),
        act);
    lg = live.get();
    reg.add(std::move(live));
    lg->NumBadBoxesX();
  }
};

void BM_ProjectedDistance_DeadDetector(benchmark::State& state)
{
  static Far far;
  geo::LiveGeometryTestAccess::allBad(*far.lg);
  double e, b, d;
  for (auto _ : state) {
    const bool ok = far.lg->ProjectedDistance(TVector3(10, 10, 3000), TVector3(0.001, 0.001, 1), e, b, d);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["boxes"] = far.lg->NumBadBoxesX() + far.lg->NumBadBoxesY();
}
BENCHMARK(BM_ProjectedDistance_DeadDetector)->Unit(benchmark::kMicrosecond);

// What the step-by-step walk costs: the live test at each of the 100000 points of the same walk.
void BM_StepByStepWalkCost(benchmark::State& state)
{
  static Far far;
  geo::LiveGeometryTestAccess::allBad(*far.lg);
  int code;
  for (auto _ : state) {
    TVector3 pos(10, 10, 3000);
    const TVector3 step = 0.1 * TVector3(0.001, 0.001, 1);
    for (int i = 0; i < 100000; ++i) {
      pos += step;
      benchmark::DoNotOptimize(far.lg->IsPointLiveInfo(pos, code));
    }
  }
}
BENCHMARK(BM_StepByStepWalkCost)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
