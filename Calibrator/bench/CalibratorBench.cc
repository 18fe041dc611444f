// The calibrator's per-hit calls on the far detector with the nominal constants (against
// constructing the hit alone and the flat form), the hit maker's loop over 10^5 digits, and the
// loads: nominal far tables, the shape table, and a synthetic full far data table (344,064
// curves x 10 points; set CALIB_FULL_TABLE_DIR to the directory calib_nominal_constants
// --full-data wrote) in 14 ranges and in one.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Calibrator/func/ADCShapeFit.h"
#include "Calibrator/func/AbsCache.h"
#include "Calibrator/func/AttenCache.h"
#include "Calibrator/func/TableLoad.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

const char* kDet = "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
                   "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }";

struct Far {
  Far()
  {
    const std::string d = kDet;
    const fhicl::ParameterSet geo = fhicl::ParameterSet::make(
      "GDML: \"Geometry/gdml/fardet-2013.gdml\" StoreTempGeo: \"/tmp\" fd: " + d + " nd: " + d + " rozi: " + d);
    services.add(std::make_unique<geo::Geometry>(geo, services.activityRegistry()));
    services.add(std::make_unique<calib::Calibrator>(fhicl::ParameterSet()));
    flat = std::make_unique<calib::Calibrator>(fhicl::ParameterSet::make("UseTables: false"));
    std::mt19937 rng(3);
    for (int i = 0; i < 100000; ++i) {
      const unsigned int plane = rng() % 896, cell = rng() % 384;
      const uint32_t lchan = daqchannelmap::DAQChannelMap::encodeLChan(2, plane, cell);
      rawdata::RawDigit one(lchan, 0, {int16_t(50 + rng() % 500)}, int32_t(rng() % 30000));
      one.SetMC();
      oneSample.push_back(one);
      const int16_t adc3 = int16_t(20 + rng() % 370), adc2 = int16_t(adc3 - rng() % 80), adc1 = int16_t(rng() % adc3);
      rawdata::RawDigit in(lchan, 0, {100, int16_t(100 + adc1), int16_t(100 + adc2), int16_t(100 + adc3)},
                           int32_t(rng() % 30000));
      in.SetVersion(3);
      in.SetMC();
      inTable.push_back(in);
      rawdata::RawDigit out(lchan, 0, {100, 400, 700, int16_t(600 + rng() % 400)}, int32_t(rng() % 30000));
      out.SetVersion(3);
      out.SetMC();
      outOfTable.push_back(out);
    }
    const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
    for (const rawdata::RawDigit& d : oneSample) hits.push_back(cal.MakeCellHit(&d));
    // A 5,000-hit slice: 500 neighbouring planes, 100 neighbouring cells.
    for (int i = 0; i < 5000; ++i) {
      rawdata::RawDigit d(daqchannelmap::DAQChannelMap::encodeLChan(2, 100 + i % 500, 100 + (i * 7) % 100), 0,
                          {int16_t(100 + i % 50)}, 0);
      d.SetMC();
      sliceHits.push_back(cal.MakeCellHit(&d));
    }
    for (const rawdata::RawDigit& d : inTable) goodHits.push_back(cal.MakeCellHit(&d));
  }
  art::ServiceRegistry services;
  std::unique_ptr<calib::Calibrator> flat;
  std::vector<rawdata::RawDigit> oneSample, inTable, outOfTable;
  std::vector<rb::CellHit> hits, goodHits, sliceHits;
};

Far& TheFar()
{
  static Far f;
  return f;
}

void BM_CellHitConstructOnly(benchmark::State& state)
{
  Far& f = TheFar();
  std::size_t i = 0;
  for (auto _ : state) {
    rb::CellHit h(f.oneSample[i++ % f.oneSample.size()]);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_CellHitConstructOnly);

void MakeCellHits(benchmark::State& state, const std::vector<rawdata::RawDigit>& digits)
{
  const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
  std::size_t i = 0;
  for (auto _ : state) {
    rb::CellHit h = cal.MakeCellHit(&digits[i++ % digits.size()]);
    benchmark::DoNotOptimize(h);
  }
  state.counters["table_hit_fraction"] = cal.ShapeTableHitFraction();
}
void BM_MakeCellHitOneSample(benchmark::State& state) { MakeCellHits(state, TheFar().oneSample); }
void BM_MakeCellHitInTable(benchmark::State& state) { MakeCellHits(state, TheFar().inTable); }
void BM_MakeCellHitTableMiss(benchmark::State& state) { MakeCellHits(state, TheFar().outOfTable); }
BENCHMARK(BM_MakeCellHitOneSample);
BENCHMARK(BM_MakeCellHitInTable);
BENCHMARK(BM_MakeCellHitTableMiss);

void RecoHits(benchmark::State& state, const calib::Calibrator& cal, const std::vector<rb::CellHit>& hits)
{
  std::size_t i = 0;
  for (auto _ : state) {
    const rb::RecoHit r = cal.MakeRecoHit(hits[i % hits.size()], double(i % 1400) - 700);
    ++i;
    benchmark::DoNotOptimize(r);
  }
}
void BM_MakeRecoHitSliceTables(benchmark::State& state)
{
  RecoHits(state, *art::ServiceHandle<calib::Calibrator>(), TheFar().sliceHits);
}
void BM_MakeRecoHitSliceFlat(benchmark::State& state) { RecoHits(state, *TheFar().flat, TheFar().sliceHits); }
BENCHMARK(BM_MakeRecoHitSliceTables);
BENCHMARK(BM_MakeRecoHitSliceFlat);

void BM_MakeRecoHitTables(benchmark::State& state)
{
  const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
  const std::vector<rb::CellHit>& hits = TheFar().hits;
  std::size_t i = 0;
  for (auto _ : state) {
    const rb::RecoHit r = cal.MakeRecoHit(hits[i % hits.size()], double(i % 1400) - 700);
    ++i;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MakeRecoHitTables);

void BM_MakeRecoHitFlat(benchmark::State& state)
{
  const calib::Calibrator& cal = *TheFar().flat;
  const std::vector<rb::CellHit>& hits = TheFar().hits;
  std::size_t i = 0;
  for (auto _ : state) {
    const rb::RecoHit r = cal.MakeRecoHit(hits[i % hits.size()], double(i % 1400) - 700);
    ++i;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MakeRecoHitFlat);

void BM_GetTimeRes(benchmark::State& state)
{
  const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
  const std::vector<rb::CellHit>& hits = TheFar().goodHits;
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cal.GetTimeRes(hits[i++ % hits.size()]));
}
BENCHMARK(BM_GetTimeRes);

// The hit maker's loop: 10^5 far digits (one-sample) into a reserved hit vector.
void BM_HitMakerLoop(benchmark::State& state)
{
  const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
  const std::vector<rawdata::RawDigit>& digits = TheFar().oneSample;
  for (auto _ : state) {
    std::vector<rb::CellHit> out;
    out.reserve(digits.size());
    for (const rawdata::RawDigit& d : digits) out.push_back(cal.MakeCellHit(&d));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_HitMakerLoop)->Unit(benchmark::kMillisecond);

void BM_LoadNominalFar(benchmark::State& state)
{
  TheFar();
  const geo::GeometryBase* geom = art::ServiceHandle<geo::Geometry>().get();
  for (auto _ : state) {
    calib::AttenCache atten;
    // The far detector's simulation set (the fitted files of the source tree, same layout).
    atten.SetConstsCSVSource("Calibrator/constants/FarDet/atten_consts_mc.csv",
                             "Calibrator/constants/FarDet/atten_points_mc.csv");
    calib::AbsCache abs;
    abs.SetCSVSource("Calibrator/constants/FarDet/abs_consts_mc.csv");
    benchmark::DoNotOptimize(atten.ForMC(geom, geo::OfflineChan(5, 5)));
    benchmark::DoNotOptimize(abs.GetPECorrToGeVScale(2, 1, false));
  }
}
BENCHMARK(BM_LoadNominalFar)->Unit(benchmark::kMillisecond);

void BM_LoadShapeTable(benchmark::State& state)
{
  const std::string file = calib::detail::FindOnSearchPath("Calibrator/shape_lookup_fd.root");
  for (auto _ : state) {
    auto t = std::make_unique<calib::ADCShapeFitTable>(file, false, false);
    benchmark::DoNotOptimize(t.get());
  }
}
BENCHMARK(BM_LoadShapeTable)->Unit(benchmark::kMillisecond);

// The synthetic full far data table; argument 14: the diblock ranges, -1: one load.
void BM_LoadFullFarData(benchmark::State& state)
{
  const char* dir = std::getenv("CALIB_FULL_TABLE_DIR");
  if (!dir) {
    state.SkipWithError("CALIB_FULL_TABLE_DIR not set");
    return;
  }
  TheFar();
  const geo::GeometryBase* geom = art::ServiceHandle<geo::Geometry>().get();
  for (auto _ : state) {
    calib::AttenCache atten(int(state.range(0)));
    atten.SetConstsCSVSource(std::string(dir) + "/atten_consts_full.csv", std::string(dir) + "/atten_points_full.csv");
    benchmark::DoNotOptimize(atten.ForData(geom, geo::OfflineChan(5, 5)));
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024;
}
BENCHMARK(BM_LoadFullFarData)->Arg(14)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
