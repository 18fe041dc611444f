// The projections window on a far-detector fixture event of 5 x 10^4 hits: a full redraw of
// all six pads with the SVG of the canvas, and one interaction round trip (a rubber band on the
// xz pad, the z-range sync and the SVG again); and the four windows of a batch event.
#include <benchmark/benchmark.h>

#include <sstream>

#include "../test/DisplayHarness.h"
#include "Buttons.h"
#include "EventDisplay/Display3DView.h"
#include "EventDisplay/HardwareView.h"
#include "EventDisplay/PlotView.h"
#include "EventDisplay/TZProjPad.h"
#include "EventDisplay/XZYZProjectionsView.h"
#include "TCanvas.h"
#include "TPad.h"
#include "TTimer.h"
#include "nutools/EventDisplayBase/EventHolder.h"

namespace {

// Both pointers are set inside main's event callback before the benchmarks run and are deleted
// there afterwards, so the benchmark bodies can use them only during that callback.
TGMainFrame* gFrame = nullptr;
evd::XZYZProjectionsView* gView = nullptr;

// The SVG goes to a string in memory, so the timings include producing the text but no file
// output.
size_t SvgBytes(evdb::Canvas& c) {
  std::ostringstream out;
  c.GetCanvas()->WriteSVG(out);
  return out.str().size();
}

void BM_ProjectionsRedraw(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    gView->Draw();
    bytes = SvgBytes(*gView);
  }
  state.counters["svg_bytes"] = double(bytes);
}
BENCHMARK(BM_ProjectionsRedraw)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration starts from unzoomed axes; otherwise the band would zoom further into the
// previous result and the iterations would not measure the same work.
void BM_RubberBandRoundTrip(benchmark::State& state) {
  TPad* pad = gView->XView()->Pad();
  Int_t l, t, r, b;
  for (auto _ : state) {
    gView->XView()->GetHisto()->GetXaxis()->UnZoom();
    gView->XView()->GetHisto()->GetYaxis()->UnZoom();
    pad->GetFramePixels(l, t, r, b);
    TCanvas* c = gView->GetCanvas();
    // The drag runs from a quarter to half of the frame. With l = 100 and r = 900 it goes from
    // pixel 300 to pixel 500.
    c->HandleInput(kButton1Down, l + (r - l) / 4, t + (b - t) / 4);
    c->HandleInput(kButton1Motion, l + (r - l) / 2, t + (b - t) / 2);
    c->HandleInput(kButton1Up, l + (r - l) / 2, t + (b - t) / 2);
    // An update can leave timers pending, and running them can call for another update, so the two
    // alternate until none is pending. The limit of 10 passes keeps a timer that stays pending
    // from looping for good.
    for (int i = 0; i < 10; ++i) {
      c->Update();
      if (TTimer::NumberPending() == 0) break;
      TTimer::RunPending();
    }
    benchmark::DoNotOptimize(SvgBytes(*gView));
  }
}
BENCHMARK(BM_RubberBandRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);

// The three extra windows are built once, outside the timed loop. The frames are declared before
// the canvases that use them, so they are destroyed after them.
void BM_BatchFourWindows(benchmark::State& state) {
  TGMainFrame f1(nullptr, 1260, 840), f2(nullptr, 1260, 840), f3(nullptr, 1260, 840);
  evd::HardwareView hw(&f1);
  evd::Display3DView d3(&f2);
  evd::PlotView plots(&f3);
  for (auto _ : state) {
    size_t bytes = 0;
    for (evdb::Canvas* c : std::initializer_list<evdb::Canvas*>{gView, &hw, &d3, &plots}) {
      c->Draw();
      bytes += SvgBytes(*c);
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_BatchFourWindows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string extra = "physics.producers.generator.InteractionsPerEvent: 4\n"
                            "physics.producers.calhit.NoiseHits: 50000\n";
  evdtest::RunJob(evdtest::FixtureJob(1, "standard_geometry_fd", extra), [](const art::Event& evt) {
    // The event is put in the holder before the view is built and drawn, and it is taken out again
    // before the callback returns.
    evdb::EventHolder::Instance()->SetEvent(&evt);
    gFrame = new TGMainFrame(nullptr, 1260, 840);
    gView = new evd::XZYZProjectionsView(gFrame);
    benchmark::RunSpecifiedBenchmarks();
    // The view was built on the frame, so it goes first.
    delete gView;
    delete gFrame;
    evdb::EventHolder::Instance()->SetEvent(nullptr);
  });
  benchmark::Shutdown();
  return 0;
}
