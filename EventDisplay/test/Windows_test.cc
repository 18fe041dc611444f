// The display's windows on fixture events: the window registry, the projections window's
// layout and range rules, the header, the time and charge pads, the projection zooms, the
// slice bar and the plot grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "Buttons.h"
#include "DAQDataFormats/TriggerDefines.h"
#include "Geometry/Geometry.h"
#include "TList.h"
#include "DisplayHarness.h"
#include "EventDisplay/Display3DView.h"
#include "EventDisplay/HardwareView.h"
#include "EventDisplay/HeaderDrawer.h"
#include "EventDisplay/HeaderPad.h"
#include "EventDisplay/MCTrueView.h"
#include "MCCheater/BackTracker.h"
#include "Simulation/Particle.h"
#include "EventDisplay/PlotView.h"
#include "EventDisplay/SliceButtonBar.h"
#include "EventDisplay/TQPad.h"
#include "EventDisplay/TZProjPad.h"
#include "EventDisplay/XZYZProjectionsView.h"
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "EventDisplayServices/RawDrawingOptions.h"
#include "EventDisplayServices/SliceNavigator.h"
#include "TBox.h"
#include "TGWidgets.h"
#include "TH1F.h"
#include "TPad.h"
#include "TText.h"
#include "TTimer.h"
#include "TVirtualViewer3D.h"
#include "TView3D.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "nutools/EventDisplayBase/DisplayWindow.h"
#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/View2D.h"

namespace {

// The event is current for the body, and every option service back at its defaults.
void WithEvent(const art::Event& evt, const std::function<void()>& body) {
  art::ServiceHandle<evd::GeometryDrawingOptions>()->reconfigure(fhicl::ParameterSet{});
  art::ServiceHandle<evd::RawDrawingOptions>()->reconfigure(fhicl::ParameterSet{});
  evdb::EventHolder::Instance()->SetEvent(&evt);
  body();
  evdb::EventHolder::Instance()->SetEvent(nullptr);
}

struct Window {
  TGMainFrame frame{nullptr, 1260, 840};
};

std::vector<std::string> Texts(evdb::View2D* view) {
  std::vector<std::string> out;
  for (size_t i = 0; i < view->Size(); ++i)
    if (auto* t = dynamic_cast<TText*>(view->At(i))) out.push_back(t->GetTitle());
  return out;
}

evdb::Canvas* Throwing(TGMainFrame*) { throw std::runtime_error("window failed"); }
evdb::Canvas* Hardware(TGMainFrame* mf) { return new evd::HardwareView(mf); }

TEST(Windows, RegistryOpensAndPassesCreatorFailures) {
  evdtest::RunJob(evdtest::FixtureJob(1), [&](const art::Event&) {
    evdb::DisplayWindow::Register("Hardware View", "Hardware View", 840, 1260, Hardware);
    evdb::DisplayWindow::Register("Broken", "Broken", 840, 1260, Throwing);
    ASSERT_EQ(evdb::DisplayWindow::Types().size(), 2u);
    EXPECT_EQ(evdb::DisplayWindow::Types()[0].height, 840u);
    EXPECT_EQ(evdb::DisplayWindow::Types()[0].width, 1260u);
    // Drawn without an event at opening.
    EXPECT_TRUE(evdb::DisplayWindow::OpenWindow(0));
    ASSERT_EQ(evdb::DisplayWindow::Windows().size(), 1u);
    EXPECT_EQ(evdb::DisplayWindow::Windows()[0]->GetCanvas()->GetCanvas()->GetWw(), 1260);
    EXPECT_THROW(evdb::DisplayWindow::OpenWindow(1), std::runtime_error);
    EXPECT_EQ(evdb::DisplayWindow::Windows().size(), 1u);
    EXPECT_FALSE(evdb::DisplayWindow::OpenWindow(7));
    EXPECT_TRUE(evdb::DisplayWindow::OpenWindow(std::string("Hardware View")));
    evdb::DisplayWindow::Reset();
    EXPECT_TRUE(evdb::DisplayWindow::Types().empty());
  });
}

TEST(Projections, LayoutAspectAndZRanges) {
  double farY3 = 0, tinyY3 = 0;
  for (const char* geometry : {"standard_geometry_tiny", "standard_geometry_fd"}) {
    evdtest::RunJob(evdtest::FixtureJob(1, geometry), [&](const art::Event& evt) {
      WithEvent(evt, [&] {
        Window w;
        evd::XZYZProjectionsView view(&w.frame);
        struct Corner {
          TPad* pad;
          double x1, y1, x2, y2;
        } corners[] = {{view.Header()->Pad(), 0, 0, 0.135, 0.17},
                       {view.TimePad()->Pad(), 0.135, 0, 0.5675, 0.14},
                       {view.ChargePad()->Pad(), 0.5675, 0, 1, 0.14},
                       {view.TruthPad()->Pad(), 0.135, 0.14, 1, 0.17}};
        for (const Corner& c : corners) {
          EXPECT_NEAR(c.pad->GetXlowNDC(), c.x1, 1e-9) << c.pad->GetName();
          EXPECT_NEAR(c.pad->GetYlowNDC(), c.y1, 1e-9) << c.pad->GetName();
          EXPECT_NEAR(c.pad->GetXlowNDC() + c.pad->GetWNDC(), c.x2, 1e-9) << c.pad->GetName();
          EXPECT_NEAR(c.pad->GetYlowNDC() + c.pad->GetHNDC(), c.y2, 1e-9) << c.pad->GetName();
        }
        view.Draw();
        // The split follows the transverse extents: xz from fY3 up, yz below it.
        art::ServiceHandle<geo::Geometry> geom;
        const double nx = 2 * 1.035 * geom->DetHalfWidth(), ny = 2 * 1.035 * geom->DetHalfHeight();
        EXPECT_NEAR(view.Y3(), (0.17 * nx + 1 * ny) / (nx + ny), 1e-4);
        EXPECT_NEAR(view.XView()->Pad()->GetYlowNDC(), view.Y3(), 1e-9);
        EXPECT_NEAR(view.YView()->Pad()->GetYlowNDC() + view.YView()->Pad()->GetHNDC(), view.Y3(), 1e-9);
        (std::string(geometry) == "standard_geometry_fd" ? farY3 : tinyY3) = view.Y3();

        // A zoom of the xz view reaches the yz view through RangeChanged and the refresher.
        view.XView()->SetZrange(100, 900);
        view.XView()->Pad()->Modified();
        view.GetCanvas()->Update();
        while (TTimer::NumberPending() > 0) TTimer::RunPending();
        int a, b, c, d;
        view.XView()->GetZrange(&a, &b);
        view.YView()->GetZrange(&c, &d);
        EXPECT_EQ(c, 100);
        EXPECT_EQ(d, 900);

        // '=' brings the three axes' pixels per cm together; a second '=' changes nothing.
        auto spread = [&] {
          float z[2], x[2], y[2];
          view.XView()->GetZrangeCm(&z[0], &z[1]);
          view.XView()->GetWrangeCm(&x[0], &x[1]);
          view.YView()->GetWrangeCm(&y[0], &y[1]);
          const double h = view.GetCanvas()->GetWh(), w = view.GetCanvas()->GetWw();
          const double zs = int(view.XView()->Pad()->GetWNDC() * w) / (z[1] - z[0]);
          const double xs = int(view.XView()->Pad()->GetHNDC() * h) / (x[1] - x[0]);
          const double ys = int(view.YView()->Pad()->GetHNDC() * h) / (y[1] - y[0]);
          return std::max({zs, xs, ys}) / std::min({zs, xs, ys});
        };
        const double before = spread();
        view.GetCanvas()->HandleInput(kKeyPress, 61, 0);
        const double after = spread();
        EXPECT_LT(after, before);
        int z1lo, z1hi, z2lo, z2hi;
        view.XView()->GetZrange(&z1lo, &z1hi);
        view.GetCanvas()->HandleInput(kKeyPress, 61, 0);
        view.XView()->GetZrange(&z2lo, &z2hi);
        EXPECT_NEAR(z2lo, z1lo, 1);
        EXPECT_NEAR(z2hi, z1hi, 1);
        EXPECT_NEAR(spread(), after, 0.01);
      });
    });
  }
  // Both detectors are as wide as high: an even split.
  EXPECT_NEAR(farY3, 0.585, 1e-3);
  EXPECT_NEAR(tinyY3, 0.585, 1e-3);
}

TEST(Projections, RightAxesRange) {
  Window w;
  struct Case {
    int pix;
    float cm, min, max, bmin, bmax;
    int tpix;
    float tcm, lo, hi;
  } cases[] = {
      {100, 10, 40, 50, 0, 100, 100, 20, 35, 55},    // widened about the centre
      {100, 10, 0, 10, 0, 100, 100, 20, 0, 20},      // shifted up off the lower bound
      {100, 10, 0, 10, 0, 15, 100, 20, -5, 15},      // then clipped at the upper bound
      {100, 10, 95, 105, 0, 100, 100, 20, 80, 100},  // shifted down off the upper bound
  };
  evdtest::RunJob(evdtest::FixtureJob(1), [&](const art::Event&) {
    evd::XZYZProjectionsView view(&w.frame);
    for (const Case& c : cases) {
      std::vector<float> r = view.GetRightAxesRange(c.pix, c.cm, c.min, c.max, c.bmin, c.bmax, c.tpix, c.tcm);
      EXPECT_FLOAT_EQ(r[0], c.lo) << c.min << " " << c.max;
      EXPECT_FLOAT_EQ(r[1], c.hi) << c.min << " " << c.max;
    }
  });
}

TEST(Header, TextsTriggersAndBlinding) {
  EXPECT_EQ(evd::HeaderDrawer::TimeLine(9, 5, 3, 500000000), "09:05:3.500000000");
  EXPECT_EQ(evd::HeaderDrawer::TriggerName(88), daqdataformats::trigIDShortStrings[88]);
  EXPECT_EQ(evd::HeaderDrawer::TriggerName(89), "Invalid Trigger");
  EXPECT_EQ(evd::HeaderDrawer::TriggerName(-1), "Invalid Trigger");
  evdtest::RunJob(evdtest::FixtureJob(1), [&](const art::Event& evt) {
    evd::HeaderDrawer drawer;
    evdb::View2D view;
    drawer.Header(&view);
    EXPECT_EQ(Texts(&view), (std::vector<std::string>{"Onyx"})) << "no event";
    WithEvent(evt, [&] {
      view.Clear();
      drawer.Header(&view);
      const std::vector<std::string> texts = Texts(&view);
      ASSERT_EQ(texts.size(), 5u);
      EXPECT_EQ(texts[1], "Run:   1 / " + std::to_string(evt.subRun()));
      EXPECT_EQ(texts[2].rfind("Event: 1 / ", 0), 0u);
      EXPECT_EQ(texts[3].rfind("UTC ", 0), 0u);
      for (const char* value : {"", "1"}) {
        setenv("BLIND_ONYX_EVD", value, 1);
        view.Clear();
        drawer.Header(&view);
        EXPECT_EQ(view.Size(), 1u) << "blinded with \"" << value << "\"";
        unsetenv("BLIND_ONYX_EVD");
      }
      TCanvas c("hc", "hc", 200, 200);
      evd::HeaderPad pad("hp", "hp", 0, 0, 1, 1, "");
      EXPECT_EQ(pad.HeaderDraw(), pad.HeaderDraw());
      EXPECT_EQ(pad.RawDataDraw(), pad.RawDataDraw());
    });
  });
  // An event without raw triggers: the title only.
  evdtest::RunJob(evdtest::EmptyJob(), [&](const art::Event& evt) {
    WithEvent(evt, [&] {
      evd::HeaderDrawer drawer;
      evdb::View2D view;
      drawer.Header(&view);
      EXPECT_EQ(view.Size(), 1u);
    });
  });
}

size_t Boxes(evd::TQPad& pad, double* top = nullptr) {
  size_t n = 0;
  for (size_t i = 0; i < pad.View()->Size(); ++i)
    if (auto* b = dynamic_cast<TBox*>(pad.View()->At(i))) {
      ++n;
      if (top) *top = b->GetY2();
    }
  return n;
}

TEST(TimeChargePad, HistogramsBoxesAndScales) {
  evdtest::RunJob(evdtest::FixtureJob(1), [&](const art::Event& evt) {
    WithEvent(evt, [&] {
      art::ServiceHandle<evd::RawDrawingOptions> opt;
      TCanvas c("tq", "tq", 600, 200);
      evd::TQPad t("t", "t", 0, 0, 0.5, 1, "T");
      c.cd();
      evd::TQPad q("q", "q", 0.5, 0, 1, 1, "Q");
      t.Draw();
      q.Draw();
      ASSERT_NE(t.Histogram(), nullptr);
      EXPECT_STREQ(t.Histogram()->GetName(), "fRAWTHisto");
      EXPECT_GT(t.Histogram()->GetEntries(), 0);
      EXPECT_EQ(Boxes(t), 0u) << "time pad, colour by charge";
      EXPECT_GT(Boxes(q), 0u);
      EXPECT_EQ(q.Pad()->GetLogx(), 1);
      EXPECT_EQ(t.Pad()->GetLogy(), 1);
      // An empty bin beside filled ones still gets a box 0.6 high.
      bool sawEmptyBin = false;
      for (size_t i = 0; i < q.View()->Size(); ++i)
        if (auto* b = dynamic_cast<TBox*>(q.View()->At(i)))
          if (b->GetY2() == evd::TQPad::kColorScaleLevel) sawEmptyBin = true;
      EXPECT_TRUE(sawEmptyBin);

      opt->fColor = 1;
      t.Draw();
      q.Draw();
      EXPECT_GT(Boxes(t), 0u);
      EXPECT_EQ(Boxes(q), 0u) << "charge pad, colour by time";

      opt->fTHistogram = 0;
      t.Draw();
      q.Draw();
      EXPECT_EQ(t.Pad()->GetListOfPrimitives()->GetSize(), 0);
      EXPECT_GT(q.Pad()->GetListOfPrimitives()->GetSize(), 0);
      opt->fTHistogram = 1;
    });
  });
  // No hits: linear 0..1 and a band of 0.6-high boxes.
  evdtest::RunJob(evdtest::EmptyJob(), [&](const art::Event& evt) {
    WithEvent(evt, [&] {
      art::ServiceHandle<evd::RawDrawingOptions>()->fColor = 1;
      TCanvas c("tq0", "tq0", 600, 200);
      evd::TQPad t("t0", "t0", 0, 0, 1, 1, "T");
      t.Draw();
      double top = 0;
      EXPECT_EQ(Boxes(t, &top), static_cast<size_t>(t.Histogram()->GetNbinsX()));
      EXPECT_DOUBLE_EQ(top, 0.6);
      EXPECT_EQ(t.Pad()->GetLogy(), 0);
      EXPECT_DOUBLE_EQ(t.Histogram()->GetMaximum(), 1);
    });
  });
}

TEST(ProjectionPad, ZoomsKeptAndRedone) {
  evdtest::RunJob(evdtest::FixtureJob(1), [&](const art::Event& evt) {
    WithEvent(evt, [&] {
      art::ServiceHandle<evd::GeometryDrawingOptions> opt;
      TCanvas c("zp", "zp", 1000, 400);
      evd::TZProjPad xz("xz", "xz", 0, 0, 1, 1, "x");
      xz.Draw();
      int lo, hi;
      xz.SetZrange(50, 60);
      xz.Draw();
      xz.GetZrange(&lo, &hi);
      EXPECT_EQ(lo, 50) << "the same event keeps the user's zoom";
      opt->fZoom = 0;
      xz.Draw();
      xz.GetZrange(&lo, &hi);
      EXPECT_NE(lo, 50) << "a new zoom mode zooms again";

      // A rubber band: 5.9 cm does not zoom, 6 cm does.
      TH2F* h = xz.GetHisto();
      ASSERT_NE(h, nullptr);
      c.cd();
      xz.Pad()->cd();
      // (pixel steps here are about 0.6 cm: widths well either side of the 6 cm rule)
      for (double width : {5.3, 6.7}) {
        h->GetXaxis()->UnZoom();
        h->GetYaxis()->UnZoom();
        xz.Pad()->Update();
        const double z0 = 0.3 * art::ServiceHandle<geo::Geometry>()->DetLength(), x0 = 0;
        c.HandleInput(kButton1Down, xz.Pad()->XtoAbsPixel(z0), xz.Pad()->YtoAbsPixel(x0));
        c.HandleInput(kButton1Up, xz.Pad()->XtoAbsPixel(z0 + 2 * width), xz.Pad()->YtoAbsPixel(x0 + width));
        const bool zoomed = h->GetXaxis()->GetFirst() != 1;
        EXPECT_EQ(zoomed, width > 6) << width;
      }

      // The z flip: the frame runs from -1.015 to +0.015 of the length.
      opt->fFlip = 4;
      evd::TZProjPad flipped("fz", "fz", 0, 0, 1, 1, "y");
      art::ServiceHandle<geo::Geometry> geom;
      ASSERT_NE(flipped.GetHisto(), nullptr);
      EXPECT_NEAR(flipped.GetHisto()->GetXaxis()->GetXmin(), -1.015 * geom->DetLength(), 1e-6);
      EXPECT_NEAR(flipped.GetHisto()->GetXaxis()->GetXmax(), 0.015 * geom->DetLength(), 1e-6);
      opt->fFlip = 0;

      // The automatic zoom's transverse window is square.
      xz.AutoZoomHelper(-10, 30, 0, 10, 100, 200, 0.05);
      float wlo, whi;
      xz.GetWrangeCm(&wlo, &whi);
      EXPECT_NEAR(whi - wlo, 1.1 * 40, 2 * (h->GetYaxis()->GetBinWidth(1)));
    });
  });
}

TEST(SliceBar, ModesAndEntry) {
  evdtest::RunJob(evdtest::FixtureJob(1), [&](const art::Event& evt) {
    WithEvent(evt, [&] {
      art::ServiceHandle<evd::SliceNavigator> nav;
      ASSERT_FALSE(nav->SlicesToNavigate(evt).empty());
      nav->SetFullEventMode(true);
      TGMainFrame main(nullptr, 800, 30);
      evd::SliceButtonBar bar(&main);
      bar.Update();
      EXPECT_STREQ(bar.SliceTextEntry()->GetText(), "N/A");
      EXPECT_FALSE(bar.SliceTextEntry()->IsEnabled());
      EXPECT_FALSE(bar.PrevButton()->IsEnabled());
      EXPECT_FALSE(bar.NextButton()->IsEnabled());
      bar.EnableButton()->Click();
      EXPECT_FALSE(nav->FullEventMode());
      EXPECT_TRUE(bar.NextButton()->IsEnabled());
      EXPECT_STRNE(bar.SliceTextEntry()->GetText(), "N/A");
      nav->SetCurrentSlice(nav->MaxSlice());
      bar.SliceTextEntry()->TypeAndReturn("abc");
      EXPECT_EQ(nav->CurrentSlice(), 0);
      nav->SetFullEventMode(true);
    });
  });
}

TEST(Plots, GridAndParsing) {
  struct Grid {
    size_t n;
    int nx, ny;
  } grids[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 2, 2}, {5, 3, 2}, {6, 3, 2}, {7, 4, 2},
               {8, 4, 2}, {9, 3, 3}, {10, 4, 3}, {12, 4, 3}, {13, 5, 3}, {15, 5, 3}, {16, 4, 4}};
  for (const Grid& g : grids) {
    int nx, ny;
    evd::PlotView::GridSize(g.n, nx, ny);
    EXPECT_EQ(nx, g.nx) << g.n;
    EXPECT_EQ(ny, g.ny) << g.n;
  }
  struct Parse {
    const char* text;
    std::vector<std::vector<std::string>> plots;  // module, object, options...
  } parses[] = {
      {"a/b", {{"a", "b"}}},
      {"a", {{"a", ""}}},
      {"a/b/logy", {{"a", "b", "logy"}}},
      {"hits/qhist/logy,lcolor=2 + hits/qhist2", {{"hits", "qhist", "logy", "lcolor=2"}, {"hits", "qhist2"}}},
      {"a\t/b", {{"a\t", "b"}}},
      {" a / b / x ", {{"a", "b", "x"}}},
      {"a/b/c/d", {{"a", "b", "c"}}},
      {"", {}},
  };
  for (const Parse& p : parses) {
    const evd::PlotPad pad = evd::PlotView::ParseDescription(p.text);
    ASSERT_EQ(pad.fPlot.size(), p.plots.size()) << p.text;
    for (size_t i = 0; i < p.plots.size(); ++i) {
      EXPECT_EQ(pad.fPlot[i].fModule, p.plots[i][0]) << p.text;
      EXPECT_EQ(pad.fPlot[i].fObject, p.plots[i][1]) << p.text;
      EXPECT_EQ(pad.fPlot[i].fOptions, std::vector<std::string>(p.plots[i].begin() + 2, p.plots[i].end())) << p.text;
    }
  }
  std::vector<std::string> out{"x"};
  evd::tokenize("++a++b+", out, "+");
  EXPECT_EQ(out, (std::vector<std::string>{"x", "a", "b"}));
}

TEST(Display3D, ViewAndCameraKept) {
  evdtest::RunJob(evdtest::FixtureJob(2), [&](const art::Event& evt) {
    WithEvent(evt, [&] {
      static Window* w = nullptr;
      static evd::Display3DView* view = nullptr;
      if (!view) {
        w = new Window;
        view = new evd::Display3DView(&w->frame);
        view->Draw();
        TView3D* v = view->Pad3D()->Pad()->GetView();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetLongitude(), 226);
        EXPECT_EQ(v->GetLatitude(), 226);
        EXPECT_EQ(v->GetPsi(), 135);
        ASSERT_NE(evd::Display3DView::Viewer(), nullptr);
        evd::Display3DView::Viewer()->Rotate(40, 0);
      } else {
        const double turned = view->Pad3D()->Pad()->GetView()->GetLongitude();
        EXPECT_NE(turned, 226);
        view->Draw();
        EXPECT_EQ(view->Pad3D()->Pad()->GetView()->GetLongitude(), turned) << "the second event keeps the camera";
        EXPECT_GT(view->Pad3D()->View()->Size(), 0u);
        delete view;
        delete w;
        view = nullptr;
      }
    });
  });
}

}  // namespace

namespace {

TEST(TruthList, RowsSortsFiltersAndMarks) {
  TGMainFrame frame(nullptr, 1260, 840);
  evd::MCTrueView view(&frame);
  for (int r = 0; r < evd::MCTrueView::kNPart; ++r) {
    EXPECT_STREQ(view.RowCheck(r)->GetText(), "") << "no event: empty rows";
    EXPECT_EQ(view.RowCheck(r)->GetBackground(), 0xffffffu);
  }
  const std::string extra = "physics.producers.generator.InteractionsPerEvent: 3\n";
  evdtest::RunJob(evdtest::FixtureJob(1, "standard_geometry_tiny", extra), [&](const art::Event& evt) {
    evdb::EventHolder::Instance()->SetEvent(&evt);
    view.Draw();
    const auto& parts = evd::MCTrueView::Particles();
    ASSERT_GT(parts.size(), 3u);
    const int rows = std::min<int>(10, parts.size());
    for (int r = 0; r < evd::MCTrueView::kNPart; ++r)
      EXPECT_EQ(std::string(view.RowCheck(r)->GetText()).empty(), r >= rows) << r;
    EXPECT_EQ(std::string(view.RowCheck(0)->GetText()).rfind("0: ", 0), 0u);
    EXPECT_GT(std::stoi(view.Cell(evd::MCTrueView::kNHit, 0)->GetText()) +
                  std::stoi(view.Cell(evd::MCTrueView::kNHit, 1)->GetText()),
              0)
        << "deposits counted from the simulation options' lists";

    auto momenta = [&] {
      std::vector<double> m;
      for (int r = 0; r < rows; ++r) m.push_back(std::stod(view.Cell(evd::MCTrueView::kMomentum, r)->GetText()));
      return m;
    };
    view.ColumnButton(evd::MCTrueView::kMomentum)->Click();
    std::vector<double> m = momenta();
    EXPECT_TRUE(std::is_sorted(m.begin(), m.end())) << "first click: ascending";
    view.ColumnButton(evd::MCTrueView::kMomentum)->Click();
    m = momenta();
    EXPECT_TRUE(std::is_sorted(m.rbegin(), m.rend())) << "second click: descending";
    view.ColumnButton(evd::MCTrueView::kMother)->Click();
    std::vector<int> mothers;
    for (int r = 0; r < rows; ++r) mothers.push_back(std::stoi(view.Cell(evd::MCTrueView::kMother, r)->GetText()));
    EXPECT_TRUE(std::is_sorted(mothers.begin(), mothers.end())) << "another column starts ascending";

    // Without positives (the fixture has no neutral particles) those leave the list, and their
    // rows are emptied.
    const size_t all = view.PartList().size();
    view.ShowPositive()->Click();
    EXPECT_LT(view.PartList().size(), all);
    int shown = 0;
    for (int r = 0; r < rows; ++r) shown += std::string(view.RowCheck(r)->GetText()).empty() ? 0 : 1;
    EXPECT_LT(shown, rows);
    view.ShowPositive()->Click();
    EXPECT_EQ(view.PartList().size(), all);

    // A marked row; scrolling moves the first row.
    view.RowCheck(0)->Click();
    EXPECT_TRUE(view.RowCheck(0)->IsDown());
    if (parts.size() > 10) {
      view.ScrollBar()->UserScroll(static_cast<int>(parts.size()) - 10);
      EXPECT_EQ(std::string(view.RowCheck(0)->GetText()).rfind(std::to_string(parts.size() - 10) + ": ", 0), 0u);
    }
    evdb::EventHolder::Instance()->SetEvent(nullptr);
  });
}

// The list follows each new event, also where the framework puts it at the last one's address.
TEST(TruthList, ReloadedForEveryEvent) {
  TGMainFrame frame(nullptr, 1260, 840);
  evd::MCTrueView view(&frame);
  const std::string extra = "physics.producers.generator.InteractionsPerEvent: 3\n";
  std::vector<const art::Event*> addresses;
  std::vector<std::vector<std::pair<int, double>>> shown;
  evdtest::RunJob(evdtest::FixtureJob(2, "standard_geometry_tiny", extra), [&](const art::Event& evt) {
    std::vector<std::pair<int, double>> truth, listed;
    for (const auto& [id, p] : art::ServiceHandle<cheat::BackTracker>()->ParticleNavigator())
      truth.emplace_back(p->TrackId(), p->E());
    addresses.push_back(&evt);
    evdb::EventHolder::Instance()->SetEvent(&evt);
    view.Draw();
    for (const sim::Particle& p : evd::MCTrueView::Particles()) listed.emplace_back(p.TrackId(), p.E());
    EXPECT_EQ(listed, truth) << "event " << evt.event();
    shown.push_back(listed);
    // Drawn again for the same event (a widget's redraw): the list and its order stay.
    view.ColumnButton(evd::MCTrueView::kMomentum)->Click();
    const size_t before = evd::MCTrueView::Particles().size();
    view.Draw();
    EXPECT_EQ(evd::MCTrueView::Particles().size(), before);
    evdb::EventHolder::Instance()->SetEvent(nullptr);
  });
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0], shown[1]) << "two events of other particles";
  std::cout << "event objects " << (addresses[0] == addresses[1] ? "at one address" : "at two addresses") << "\n";
}

}  // namespace
