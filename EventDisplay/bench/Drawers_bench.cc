// The display's hot paths on large far-detector fixture events: hit drawing with and without
// slice dimming, the 3-D crossing search against one pass over the digits, scene dump plus SVG
// of both projections, the DCM box cache fill, and allocations of pooled View2D adds.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "EventDisplay/GeometryDrawer.h"
#include "EventDisplay/RawDataDrawer.h"
#include "EventDisplay/RecoBaseDrawer.h"
#include "EventDisplay/func/Crossings.h"
#include "GeometryObjects/PlaneGeo.h"
#include "EventDisplay/test/DisplayHarness.h"
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "EventDisplayServices/RawDrawingOptions.h"
#include "EventDisplayServices/SliceNavigator.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "TH2F.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

// Every allocation of the process is counted (for the pooled-adds figure).
static std::atomic<long> gAllocations{0};
void* operator new(std::size_t n)
{
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

const art::Event* gEvent = nullptr;

void Dim(bool on)
{
  art::ServiceHandle<evd::SliceNavigator> nav;
  nav->fDimHits = on;
  nav->fDimOthers = on;
  nav->SetFullEventMode(true);
}

void BM_CellHit2D(benchmark::State& state)
{
  art::ServiceHandle<evd::RawDrawingOptions>()->fWhichHits = evd::RawDrawingOptions::kCAL_HITS;
  Dim(state.range(0));
  evd::RecoBaseDrawer drawer;
  evdb::View2D xz, yz;
  for (auto _ : state) {
    xz.Clear(), yz.Clear();
    drawer.CellHit2D(*gEvent, &xz, &yz);
  }
  state.counters["boxes"] = double(xz.Size() + yz.Size());
  state.SetLabel(state.range(0) ? "dimming" : "no dimming");
  art::ServiceHandle<evd::RawDrawingOptions>()->fWhichHits = evd::RawDrawingOptions::kRAW_HITS;
  Dim(false);
}
BENCHMARK(BM_CellHit2D)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RawDigit2D(benchmark::State& state)
{
  Dim(state.range(0));
  evd::RawDataDrawer drawer;
  evdb::View2D xz, yz;
  for (auto _ : state) {
    xz.Clear(), yz.Clear();
    drawer.RawDigit2D(*gEvent, &xz, &yz);
  }
  state.counters["boxes"] = double(xz.Size() + yz.Size());
  state.SetLabel(state.range(0) ? "dimming" : "no dimming");
  Dim(false);
}
BENCHMARK(BM_RawDigit2D)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One label of 10^4 digits ("daqsmall"): the whole 3-D drawing (crossings included) against
// one pass over the digits (reading them with their cell geometry).
void BM_RawDigit3D(benchmark::State& state)
{
  art::ServiceHandle<evd::RawDrawingOptions> raw;
  raw->fRawDigitsModules = {"daqsmall"};
  evd::RawDataDrawer drawer;
  evdb::View3D view;
  for (auto _ : state) {
    view.Clear();
    drawer.RawDigit3D(*gEvent, &view);
  }
  state.counters["primitives"] = double(view.Size());
  raw->fRawDigitsModules = {"daq"};
}
BENCHMARK(BM_RawDigit3D)->Unit(benchmark::kMillisecond);

// The crossing search alone on the same digits (their planes, views, times and charges).
std::vector<evd::CrossingDigit> SmallDigits()
{
  art::ServiceHandle<geo::Geometry> geom;
  std::vector<evd::CrossingDigit> out;
  for (const rawdata::RawDigit& d : *gEvent->getValidHandle<std::vector<rawdata::RawDigit>>("daqsmall"))
    out.push_back({d.Channel() >> 16, geom->Plane(d.Channel() >> 16)->View() == geo::kX ? 0 : 1,
                   d.TDC() * evd::kUSEC_PER_TDC, double(d.ADC())});
  return out;
}

void BM_Crossings(benchmark::State& state)
{
  const std::vector<evd::CrossingDigit> digits = SmallDigits();
  const unsigned planes = art::ServiceHandle<geo::Geometry>()->NPlanes();
  size_t n = 0;
  for (auto _ : state) n = evd::FindCrossings(digits, planes).size();
  state.counters["crossings"] = double(n);
}
BENCHMARK(BM_Crossings)->Unit(benchmark::kMillisecond);

void BM_OnePassOverDigits(benchmark::State& state)
{
  art::ServiceHandle<geo::Geometry> geom;
  const auto& digits = *gEvent->getValidHandle<std::vector<rawdata::RawDigit>>("daqsmall");
  for (auto _ : state) {
    double sum = 0;
    for (const rawdata::RawDigit& d : digits) {
      double pos[3], dpos[3];
      geo::View_t v;
      geom->CellInfo(d.Channel() >> 16, d.Channel() & 0xFFFF, &v, pos, dpos);
      sum += pos[0] + d.ADC() + d.TDC();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["digits"] = double(digits.size());
}
BENCHMARK(BM_OnePassOverDigits)->Unit(benchmark::kMillisecond);

// Both projections of the event with 5 x 10^4 digits: drawing, scene dump and SVG.
void BM_ScenePlusSvg(benchmark::State& state)
{
  art::ServiceHandle<evd::RawDrawingOptions> raw;
  raw->fRawDigitsModules = {"daqmid"};
  art::ServiceHandle<geo::Geometry> geom;
  evd::RawDataDrawer drawer;
  evd::GeometryDrawer geometry;
  evdb::View2D xz, yz;
  TH2F fxz("bench_xz", "", 100, 0, geom->DetLength(), 100, -geom->DetHalfWidth(), geom->DetHalfWidth());
  TH2F fyz("bench_yz", "", 100, 0, geom->DetLength(), 100, -geom->DetHalfHeight(), geom->DetHalfHeight());
  size_t bytes = 0, sceneBytes = 0;
  for (auto _ : state) {
    xz.Clear(), yz.Clear();
    geometry.DetOutline2D(*gEvent, &xz, nullptr);
    geometry.DetOutline2D(*gEvent, nullptr, &yz);
    drawer.RawDigit2D(*gEvent, &xz, nullptr);
    drawer.RawDigit2D(*gEvent, nullptr, &yz);
    TCanvas canvas("bench", "", 1200, 900);
    canvas.Divide(1, 2, 0, 0);
    canvas.cd(1);
    fxz.Draw("AB");
    xz.Draw();
    canvas.cd(2);
    fyz.Draw("AB");
    yz.Draw();
    const std::string scene = canvas.SceneJSON();
    std::ostringstream svg;
    canvas.PaintSVG(svg, 0, 0, 1200, 900);
    bytes = svg.str().size();
    sceneBytes = scene.size();
    canvas.Clear();
  }
  state.counters["svg_bytes"] = double(bytes);
  state.counters["scene_bytes"] = double(sceneBytes);
  state.counters["boxes"] = double(xz.Size() + yz.Size());
  state.counters["svg_bytes_per_box"] = double(bytes) / double(xz.Size() + yz.Size());
  raw->fRawDigitsModules = {"daq"};
}
BENCHMARK(BM_ScenePlusSvg)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first DCM-box drawing fills the process-wide cache over every cell (measured once).
void BM_DcmCacheFill(benchmark::State& state)
{
  art::ServiceHandle<evd::GeometryDrawingOptions>()->fOutline = evd::GeometryDrawingOptions::kOUTLINE_DCMS;
  evd::GeometryDrawer geometry;
  evdb::View2D xz, yz;
  for (auto _ : state) geometry.DrawDCMBoxes(*gEvent, &xz, &yz);
  state.counters["boxes"] = double(xz.Size() + yz.Size());
}
BENCHMARK(BM_DcmCacheFill)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_View2DAddsAfterWarmUp(benchmark::State& state)
{
  evdb::View2D view;
  auto fill = [&] {
    for (int i = 0; i < 10000; ++i) {
      view.AddBox(i, 0, i + 1, 1).SetFillColor(632);
      view.AddLine(0, i, 1, i);
      TPolyLine& p = view.AddPolyLine(5, 1, 1, 1);
      for (int k = 0; k < 5; ++k) p.SetPoint(k, k, i);
      view.AddMarker(i, i, 1, 20, 1);
    }
  };
  fill();
  view.Clear();
  long allocations = 0;
  for (auto _ : state) {
    const long before = gAllocations.load();
    fill();
    allocations = gAllocations.load() - before;
    view.Clear();
  }
  state.counters["allocations_per_event"] = double(allocations);
}
BENCHMARK(BM_View2DAddsAfterWarmUp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  // 10^5 hits in one unflagged slice (so dimming looks every hit up), 5 x 10^4 and 10^4 of
  // them again as digits of their own labels (the 10^4 spread over the detector: every tenth).
  const std::string extra = "physics.producers.generator.InteractionsPerEvent: 4\n"
                            "physics.producers.calhit.NoiseHits: 100000\n"
                            "physics.producers.slicer.OneSlice: true\n"
                            "physics.producers.calhit.PEPerADC: 0.05\n";  // charges that cross
  const std::string more = R"(daqmid: { module_type: BenchDigitSubset Label: daq Count: 50000 }
    daqsmall: { module_type: BenchDigitSubset Label: daq Count: 10000 Stride: 10 })";
  evdtest::RunJob(evdtest::FixtureJob(1, "standard_geometry_fd", extra, more, ", daqmid, daqsmall"),
                  [](const art::Event& evt) {
                    gEvent = &evt;
                    benchmark::RunSpecifiedBenchmarks();
                  });
  benchmark::Shutdown();
  return 0;
}
