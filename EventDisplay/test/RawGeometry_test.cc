// The raw-data and geometry drawers on fixture events, checked on scene dumps.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DAQChannelMap/DAQChannelMap.h"
#include "DAQChannelMap/HardwareDisplay.h"
#include "EventDisplay/ColorScaleTable.h"
#include "EventDisplay/GeometryDrawer.h"
#include "EventDisplay/RawDataDrawer.h"
#include "EventDisplay/test/DisplayHarness.h"
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "EventDisplayServices/RawDrawingOptions.h"
#include "EventDisplayServices/SliceNavigator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "TH1F.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace {

using evd::GeometryDrawingOptions;
using evd::RawDrawingOptions;
using evdtest::Prims;
using evdtest::Scene;

// Options back to their defaults between cases.
void ResetOptions()
{
  const fhicl::ParameterSet empty;
  art::ServiceHandle<RawDrawingOptions>()->reconfigure(empty);
  art::ServiceHandle<GeometryDrawingOptions>()->reconfigure(empty);
  art::ServiceHandle<evd::SliceNavigator>()->reconfigure(empty);
}

std::string OneEvent(const std::string& extra = "")
{
  return evdtest::FixtureJob(1, "standard_geometry_tiny",
                             "physics.producers.generator.InteractionsPerEvent: 2\n"
                             "physics.producers.generator.VertexMargin: 5\n"
                             "physics.producers.generator.Length: [40, 100]\n"
                             "physics.producers.calhit.NoiseHits: 4\n" + extra);
}

TEST(RawDataDrawer, GateAndLimits)
{
  evdtest::RunJob(OneEvent(), [](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<RawDrawingOptions> raw;
    evd::RawDataDrawer drawer;
    double l[6];
    drawer.GetLimits(&l[0], &l[1], &l[2], &l[3], &l[4], &l[5]);
    EXPECT_EQ(l[0], 9e9);  // the empty range before the first drawing
    EXPECT_EQ(l[1], -9e9);
    raw->fWhichHits = RawDrawingOptions::kCAL_HITS;
    evdb::View2D xz, yz, hw;
    evdb::View3D v3;
    TH1F t("evd_t", "", 10, -100, 400), q("evd_q", "", 10, 0, 4096);
    drawer.RawDigit2D(evt, &xz, &yz);
    drawer.RawDigitHardware(evt, &hw);
    drawer.RawDigit3D(evt, &v3);
    drawer.FillTQHisto(evt, &t, &q);
    EXPECT_EQ(xz.Size() + yz.Size() + hw.Size() + v3.Size(), 0u);
    EXPECT_EQ(t.GetEntries(), 0);
    drawer.GetLimits(&l[0], &l[1], &l[2], &l[3], &l[4], &l[5]);
    EXPECT_EQ(l[0], 9e9);

    // Raw hits: every digit on a valid cell widens the limits, whatever view is drawn.
    raw->fWhichHits = RawDrawingOptions::kRAW_HITS;
    const auto& digits = *evt.getValidHandle<std::vector<rawdata::RawDigit>>("daq");
    drawer.RawDigit2D(evt, &xz, nullptr);
    drawer.GetLimits(&l[0], &l[1], &l[2], &l[3], &l[4], &l[5]);
    art::ServiceHandle<geo::Geometry> geom;
    double ymin = 1e9, ymax = -1e9;
    size_t nx = 0;
    for (const rawdata::RawDigit& d : digits) {
      const unsigned plane = daqchannelmap::DAQChannelMap::getPlane(d.Channel());
      double pos[3];
      geo::View_t view;
      geom->CellInfo(plane, daqchannelmap::DAQChannelMap::getCell(d.Channel()), &view, pos);
      if (view == geo::kY) ymin = std::min(ymin, pos[1]), ymax = std::max(ymax, pos[1]);
      else ++nx;
    }
    EXPECT_DOUBLE_EQ(l[2], ymin);
    EXPECT_DOUBLE_EQ(l[3], ymax);
    EXPECT_EQ(xz.Size(), nx) << "one box per X-view digit";
    drawer.FillTQHisto(evt, &t, &q);
    EXPECT_EQ(t.GetEntries(), digits.size());

    // Dimming: a digit matches a selected hit by charge and time alone; with both navigator
    // switches off only digits outside the colour scales are dimmed.
    art::ServiceHandle<evd::SliceNavigator> nav;
    const rawdata::RawDigit inTime(1, 2, {300}, 640), late(1, 2, {300}, 64 * 500), other(7, 8, {300}, 640);
    const std::vector<rawdata::RawDigit> selected = {other};
    const struct {
      bool dimHits;
      const rawdata::RawDigit* digit;
      std::vector<rawdata::RawDigit> list;
      bool dimmed;
    } cases[] = {{false, &inTime, {}, false}, {false, &late, {}, true},       {true, &inTime, {}, true},
                 {true, &inTime, selected, false}, {true, &late, selected, true}};
    for (const auto& c : cases) {
      nav->fDimHits = c.dimHits;
      EXPECT_EQ(drawer.HitColor(c.digit, c.list) == 18, c.dimmed) << c.dimHits << " " << c.digit->TDC();
    }
    nav->fDimHits = false;
  });
}

TEST(RawDataDrawer, HardwareGridAndLabels)
{
  evdtest::RunJob(OneEvent(), [](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<RawDrawingOptions> raw;
    evd::RawDataDrawer drawer;
    for (bool empty : {true, false}) {
      raw->fRawDigitsModules = empty ? std::vector<std::string>{} : std::vector<std::string>{"daq"};
      raw->fRawDigitsInstances = std::vector<std::string>(raw->fRawDigitsModules.size());
      evdb::View2D view;
      drawer.RawDigitHardware(evt, &view);
      const std::string scene = Scene(view, -50, -50, 1000, 1000);
      // Vertical and horizontal grid lines.
      const auto all = Prims(scene, "TLine");
      int nv = 0, nh = 0, boundary = 0;
      for (const std::string& p : all) {
        const size_t u = p.find("\"user\":[[");
        double x1, y1, x2, y2;
        std::sscanf(p.c_str() + u + 9, "%lf,%lf],[%lf,%lf", &x1, &y1, &x2, &y2);
        (x1 == x2 ? nv : nh)++;
        boundary += p.find("\"color\":38,") != std::string::npos;
        EXPECT_NE(p.find("\"pickable\":false"), std::string::npos);
      }
      EXPECT_EQ(nv, 113);
      EXPECT_EQ(nh, 96);
      EXPECT_EQ(boundary, 15 + 12) << "diblock and DCM boundaries";
      EXPECT_EQ(int(all.size()) - boundary, 113 + 96 - 27);
      const auto db = Prims(scene, "TText", {"\"text\":\"DB"});
      const auto dcm = Prims(scene, "TText", {"\"text\":\"DCM"});
      EXPECT_EQ(db.size(), 14u);
      EXPECT_EQ(dcm.size(), 12u);
      EXPECT_NE(scene.find("\"text\":\"DB01\""), std::string::npos);
      EXPECT_NE(scene.find("\"text\":\"DCM12\""), std::string::npos);
      EXPECT_NE(db.at(0).find("\"align\":13"), std::string::npos);
      EXPECT_NE(dcm.at(0).find("\"pickable\":true"), std::string::npos);
      const auto boxes = Prims(scene, "TBox");
      if (empty) EXPECT_TRUE(boxes.empty());
      else EXPECT_EQ(boxes.size(), evt.getValidHandle<std::vector<rawdata::RawDigit>>("daq")->size());
    }
  });
}

TEST(RawDataDrawer, ChargeGhostsTowersFigureAndBadChannels)
{
  evdtest::RunJob(OneEvent(), [](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<RawDrawingOptions> raw;
    art::ServiceHandle<evd::SliceNavigator> nav;
    art::ServiceHandle<geo::Geometry> geom;
    evd::RawDataDrawer drawer;
    const auto& digits = *evt.getValidHandle<std::vector<rawdata::RawDigit>>("daq");

    // Ghost suppression: in slice mode with the other slices dimmed, digits outside the
    // current slice vanish from the projections and the grid.
    nav->SlicesToNavigate(evt);
    nav->SetFullEventMode(false);
    nav->SetCurrentSlice(0);
    nav->fDimOthers = true;
    const size_t inSlice = nav->SlicesToNavigate(evt).at(0)->NCell();
    evdb::View2D xz, yz, hw;
    drawer.RawDigit2D(evt, &xz, &yz);
    size_t dim = 0;
    for (size_t i = 0; i < xz.Size(); ++i) dim += dynamic_cast<TBox*>(xz.At(i))->GetFillColor() == 18;
    for (size_t i = 0; i < yz.Size(); ++i) dim += dynamic_cast<TBox*>(yz.At(i))->GetFillColor() == 18;
    EXPECT_EQ(xz.Size() + yz.Size(), digits.size());
    EXPECT_EQ(dim, digits.size() - inSlice);
    raw->fRawDrawingOpt = RawDrawingOptions::kSUPPRESS_GHOSTED_HITS;
    xz.Clear(), yz.Clear();
    drawer.RawDigit2D(evt, &xz, &yz);
    drawer.RawDigitHardware(evt, &hw);
    EXPECT_EQ(xz.Size() + yz.Size(), inSlice);
    EXPECT_EQ(Prims(Scene(hw, -50, -50, 1000, 1000), "TBox").size(), inSlice);
    // 3-D: dimmed digits get no rectangles.
    evdb::View3D v3;
    drawer.RawDigit3D(evt, &v3);
    size_t rectangles = 0;
    for (size_t i = 0; i < v3.Size(); ++i)
      if (auto* l = dynamic_cast<TPolyLine3D*>(v3.At(i)); l && l->GetN() == 5 && l->GetLineColor() != 18 &&
                                                         l->GetLineColor() != 623 && l->GetLineColor() != 432)
        ++rectangles;
    EXPECT_EQ(rectangles, inSlice);
    raw->fRawDrawingOpt = 0;
    nav->fDimOthers = false;
    nav->SetFullEventMode(true);

    // Two labels: the tower accumulator is drawn after each, so the first label's towers twice.
    auto towerLines = [&](std::vector<std::string> labels) {
      raw->fRawDigitsModules = labels;
      raw->fRawDigitsInstances = std::vector<std::string>(labels.size());
      evdb::View3D view;
      drawer.RawDigit3D(evt, &view);
      size_t n = 0;
      for (size_t i = 0; i < view.Size(); ++i)
        if (auto* l = dynamic_cast<TPolyLine3D*>(view.At(i)); l && l->GetLineColor() == 623) ++n;
      return n;
    };
    const size_t once = towerLines({"daq"});
    EXPECT_GT(once, 0u);
    testing::internal::CaptureStdout();
    const size_t twice = towerLines({"daq", "nodigits"});
    const std::string fallback = testing::internal::GetCapturedStdout();
    // A label without digits falls back to every digit product (the same digits again).
    EXPECT_GT(twice, 2 * once) << fallback;
    EXPECT_NE(fallback.find(": Did not find RawDigits with\"nodigits\" label trying all labels\n"), std::string::npos)
        << fallback;
    raw->fHit3DStyle = RawDrawingOptions::kHIT3D_BOXES;
    EXPECT_EQ(towerLines({"daq"}), 0u);
    raw->reconfigure(fhicl::ParameterSet{});

    // The scale figure: three dashed cyan outlines of 8, 8 and 9 points, 178 cm tall, 2 cm left
    // of the detector's -x side with its feet 2 cm above the bottom, in z = 0.
    evdb::View3D fig;
    drawer.StickFigure(&fig, -geom->DetHalfWidth(), -geom->DetHalfHeight(), 0);
    ASSERT_EQ(fig.Size(), 3u);
    double ylo = 1e9, yhi = -1e9, xhi = -1e9;
    const int sizes[3] = {8, 8, 9};
    for (int k = 0; k < 3; ++k) {
      auto* l = dynamic_cast<TPolyLine3D*>(fig.At(k));
      EXPECT_EQ(l->GetN(), sizes[k]);
      EXPECT_EQ(l->GetLineColor(), 432);
      EXPECT_EQ(l->GetLineStyle(), 2);
      for (int i = 0; i < l->GetN(); ++i) {
        ylo = std::min<double>(ylo, l->GetP()[3 * i + 1]), yhi = std::max<double>(yhi, l->GetP()[3 * i + 1]);
        xhi = std::max<double>(xhi, l->GetP()[3 * i]);
        EXPECT_EQ(l->GetP()[3 * i + 2], 0);
      }
    }
    EXPECT_NEAR(yhi - ylo, 178, 1e-3);
    EXPECT_NEAR(ylo, -geom->DetHalfHeight() + 2, 1e-3);
    EXPECT_NEAR(xhi, -geom->DetHalfWidth() - 2, 1e-3);
  });
}

// Crossing markers: the bucketed search gives exactly the pairs of the quadratic definition.
TEST(RawDataDrawer, CrossingsMatchEveryPairSearch)
{
  // Charges high enough to cross (qavg >= 200 ADC).
  evdtest::RunJob(OneEvent("physics.producers.generator.InteractionsPerEvent: 4\nphysics.producers.calhit.PEPerADC: 0.05\n"),
                  [](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<geo::Geometry> geom;
    evd::RawDataDrawer drawer;
    const auto& digits = *evt.getValidHandle<std::vector<rawdata::RawDigit>>("daq");
    struct Marker {
      double x, y, z, size;
      int color;
    };
    std::vector<Marker> want;
    for (size_t i = 0; i < digits.size(); ++i)
      for (size_t j = i + 1; j < digits.size(); ++j) {
        const auto& a = digits[i];
        const auto& b = digits[j];
        const unsigned pa = daqchannelmap::DAQChannelMap::getPlane(a.Channel()),
                       pb = daqchannelmap::DAQChannelMap::getPlane(b.Channel());
        const double ta = a.TDC() * evd::kUSEC_PER_TDC, tb = b.TDC() * evd::kUSEC_PER_TDC;
        if (std::fabs(ta - tb) > 1.5 || int(pb) - int(pa) != 1) continue;
        geo::View_t va, vb;
        double ca[3], cb[3];
        geom->CellInfo(pa, daqchannelmap::DAQChannelMap::getCell(a.Channel()), &va, ca);
        geom->CellInfo(pb, daqchannelmap::DAQChannelMap::getCell(b.Channel()), &vb, cb);
        if (va == vb) continue;
        const double qa = a.ADC(), qb = b.ADC();
        if (qa + qb == 0) continue;
        const double qavg = 2 * qa * qb / (qa + qb);
        if (qavg < 200) continue;
        const double* cx = va == geo::kX ? ca : cb;
        const double* cy = va == geo::kX ? cb : ca;
        want.push_back({cx[0], cy[1], 0.5 * (ca[2] + cb[2]), 10 * std::sqrt(qavg / 200),
                        drawer.HitColor(&a, {})});
      }
    ASSERT_GT(want.size(), 3u) << "the fixture should cross";
    evdb::View3D view;
    drawer.RawDigit3D(evt, &view);
    std::vector<Marker> got;
    for (size_t i = 0; i < view.Size(); ++i)
      if (auto* m = dynamic_cast<TPolyMarker3D*>(view.At(i)))
        got.push_back({m->GetP()[0], m->GetP()[1], m->GetP()[2], m->GetMarkerSize(), m->GetMarkerColor()});
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << i;
      EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << i;
      EXPECT_NEAR(got[i].z, want[i].z, 1e-3) << i;
      EXPECT_NEAR(got[i].size, want[i].size, 1e-4) << i;
      EXPECT_EQ(got[i].color, want[i].color) << i;
    }
  });
}

TEST(RawDataDrawer, ChargeAtOrBelowZeroAndChannelsOutsideTheGeometry)
{
  // A job of one event whose "daq" digits are made here.
  art::test::TestJob job(evdtest::Services() + "physics: {}\n");
  std::vector<rawdata::RawDigit> digits;
  auto lchan = [](unsigned p, unsigned c) { return daqchannelmap::DAQChannelMap::encodeLChan(2, p, c); };
  digits.emplace_back(lchan(0, 5), 0, std::vector<int16_t>{0}, 64);    // charge 0
  digits.emplace_back(lchan(1, 5), 0, std::vector<int16_t>{-7}, 64);   // negative charge
  digits.emplace_back(lchan(999, 5), 0x00450a0b, std::vector<int16_t>{50}, 64);  // no such plane
  digits.emplace_back(lchan(2, 999), 0x00450a0c, std::vector<int16_t>{50}, 64);  // no such cell
  job.addEvent({1, 1, 1}).put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawDigit>>(digits));
  job.onEvent([](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<RawDrawingOptions> raw;
    art::ServiceHandle<geo::Geometry> geom;
    raw->fRawDrawingOpt = RawDrawingOptions::kSCALE_HITS_BY_CHARGE;
    evd::ColorScaleTable::MakeRawQ(-10, 4096);  // keep the charges <= 0 undimmed
    evd::RawDataDrawer drawer;
    evdb::View2D xz, yz, hw;
    testing::internal::CaptureStderr();
    drawer.RawDigit2D(evt, &xz, &yz);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "*- Illegal plane number 999 DaqChannel = 450a0b\n"
                   "*- Illegal cell number 999 in plane 2*- DaqChannel = 450a0c\n");
    // Charges <= 0 are drawn as 100 in the projections: s = 3 sqrt(100 / 4096).
    ASSERT_EQ(xz.Size() + yz.Size(), 2u);
    const double s = 3 * std::sqrt(100 / 4096.0);
    for (evdb::View2D* v : {&xz, &yz}) {
      if (!v->Size()) continue;
      auto* b = dynamic_cast<TBox*>(v->At(0));
      const unsigned plane = v == &xz ? (geom->Plane(0)->View() == geo::kX ? 0 : 1) : (geom->Plane(0)->View() == geo::kY ? 0 : 1);
      const geo::CellGeo* cell = geom->Plane(plane)->Cell(5);
      EXPECT_NEAR(b->GetX2() - b->GetX1(), 2 * s * cell->HalfD(), 1e-9);
    }
    // ... and as 1 on the electronics grid.
    drawer.RawDigitHardware(evt, &hw);
    auto* box = dynamic_cast<TBox*>(hw.At(0));
    EXPECT_NEAR(box->GetX2() - box->GetX1(), 3 * std::sqrt(1 / 4096.0), 1e-9);
    // 3-D: outside the geometry is skipped silently.
    evdb::View3D v3;
    testing::internal::CaptureStderr();
    drawer.RawDigit3D(evt, &v3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    evd::ColorScaleTable::MakeRawQ(0, 4096);
  });
  job.run();
}

TEST(RawDataDrawer, TheFirstLabelsTowersAreDrawnTwice)
{
  art::test::TestJob job(evdtest::Services() + "physics: {}\n");
  std::vector<rawdata::RawDigit> digits;
  for (unsigned cell : {4u, 5u, 6u, 9u})
    digits.emplace_back(daqchannelmap::DAQChannelMap::encodeLChan(2, 0, cell), 0, std::vector<int16_t>{300}, 64);
  job.addEvent({1, 1, 1})
      .put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawDigit>>(digits))
      .put("daq2", "", "Sim", std::make_unique<std::vector<rawdata::RawDigit>>());
  job.onEvent([](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<RawDrawingOptions> raw;
    evd::RawDataDrawer drawer;
    for (const std::vector<std::string>& labels : {std::vector<std::string>{"daq"}, std::vector<std::string>{"daq", "daq2"}}) {
      raw->fRawDigitsModules = labels;
      raw->fRawDigitsInstances = std::vector<std::string>(labels.size());
      evdb::View3D view;
      drawer.RawDigit3D(evt, &view);
      std::vector<int> towers;
      for (size_t i = 0; i < view.Size(); ++i)
        if (auto* l = dynamic_cast<TPolyLine3D*>(view.At(i)); l && l->GetLineColor() == 623) towers.push_back(l->GetN());
      // Cells 4-6 make one profile of 2 + 3 x 2 + 2 points, cell 9 one of 6.
      EXPECT_EQ(towers, labels.size() == 1 ? std::vector<int>({10, 6}) : std::vector<int>({10, 6, 10, 6}));
    }
  });
  job.run();
}

TEST(GeometryDrawer, DisabledCellsAreCrossedOutOnlyWhenAsked)
{
  // Cell 5 of planes 0 and 1 is bad.
  evdtest::RunJob(OneEvent("services.BadChanList.BadChannels: [5, 1005]\n"), [](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<GeometryDrawingOptions> opt;
    art::ServiceHandle<geo::Geometry> geom;
    evd::GeometryDrawer drawer;
    opt->fOutline = GeometryDrawingOptions::kOUTLINE_CELLS;
    const double big = 9.9e10;
    for (int dim : {0, 1}) {
      opt->fDimDisabled = dim;
      evdb::View2D xz, yz;
      drawer.DrawCells2D(evt, &xz, &yz, -big, big, -big, big, -big, big);
      const std::string scene = Scene(xz) + Scene(yz);
      const auto crosses = Prims(scene, "TLine", {"\"color\":632,"});
      EXPECT_EQ(crosses.size(), dim ? 4u : 0u) << "two diagonals per bad cell";
      size_t cells = 0;
      for (unsigned p = 0; p < geom->NPlanes(); ++p) cells += geom->Plane(p)->Ncells();
      EXPECT_EQ(Prims(scene, "TBox").size(), cells - (dim ? 2 : 0));
    }
  });
}

TEST(GeometryDrawer, OutlinesCellsNumbersAndFlips)
{
  evdtest::RunJob(OneEvent(), [](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<GeometryDrawingOptions> opt;
    art::ServiceHandle<geo::Geometry> geom;
    evd::GeometryDrawer drawer;
    const double big = 9.9e10;
    // Numbers only: texts on planes 0, 5, 10, ...; "N-" on cells 4k, the tick and the rotated
    // plane number on cells 4k + 3; no cell boxes.
    opt->fOutline = 0;
    opt->fLabel = GeometryDrawingOptions::kLABEL_PLANECELL;
    evdb::View2D xz, yz;
    drawer.DrawCells2D(evt, &xz, &yz, -big, big, -big, big, -big, big);
    const std::string scene = Scene(xz);
    EXPECT_TRUE(Prims(scene, "TBox").empty());
    EXPECT_FALSE(Prims(scene, "TText", {"\"text\":\"0-\""}).empty());
    EXPECT_FALSE(Prims(scene, "TText", {"\"text\":\"4-\""}).empty());
    EXPECT_TRUE(Prims(scene, "TText", {"\"text\":\"1-\""}).empty());
    const auto planeLabels = Prims(scene, "TText", {"\"text\":\"..", "\"angle\":-90", "\"align\":22"});
    ASSERT_FALSE(planeLabels.empty());
    for (const auto& p : planeLabels) EXPECT_NE(p.find("\"pickable\":true"), std::string::npos);
    for (const auto& p : Prims(scene, "TText", {"\"text\":\"  -\""})) EXPECT_NE(p.find("\"font\":42"), std::string::npos);
    std::set<int> planes;
    for (const auto& p : planeLabels) planes.insert(std::atoi(p.c_str() + p.find("\"text\":\"..") + 10));
    for (int p : planes) EXPECT_EQ(p % 5, 0) << p;
    // Cells: one hollow box per X-view cell.
    opt->fOutline = GeometryDrawingOptions::kOUTLINE_CELLS;
    opt->fLabel = 0;
    xz.Clear();
    drawer.DrawCells2D(evt, &xz, nullptr, -big, big, -big, big, -big, big);
    size_t xcells = 0;
    for (unsigned p = 0; p < geom->NPlanes(); ++p)
      if (geom->Plane(p)->View() == geo::kX) xcells += geom->Plane(p)->Ncells();
    EXPECT_EQ(xz.Size(), xcells);
    EXPECT_EQ(dynamic_cast<TBox*>(xz.At(0))->GetFillStyle(), 0);

    // Fiducial box: six bounds or nothing; it ignores the flips, the outline follows them.
    opt->fOutline = GeometryDrawingOptions::kOUTLINE_FIDUCIAL_USER | GeometryDrawingOptions::kOUTLINE_DETECTOR;
    opt->fFlip = GeometryDrawingOptions::kFLIP_X;
    for (size_t n : {5u, 7u, 6u}) {
      opt->fFiducialBounds.assign(n, 0);
      if (n == 6) opt->fFiducialBounds = {-10, -20, 30, 40, 50, 60};
      evdb::View2D v;
      drawer.FiducialVolumeUser2D(evt, &v, nullptr);
      EXPECT_EQ(v.Size(), n == 6 ? 1u : 0u) << n;
      if (n != 6) continue;
      auto* box = dynamic_cast<TPolyLine*>(v.At(0));
      EXPECT_EQ(box->GetN(), 5);
      EXPECT_EQ(box->GetLineColor(), 591);
      EXPECT_EQ(box->GetY()[0], -10) << "not flipped";
      EXPECT_EQ(box->GetX()[1], 60);
    }
    evdb::View2D outline;
    drawer.DetOutline2D(evt, &outline, nullptr);
    auto* det = dynamic_cast<TPolyLine*>(outline.At(0));
    EXPECT_DOUBLE_EQ(det->GetY()[0], geom->DetHalfWidth()) << "flipped: -hw becomes +hw";
    EXPECT_EQ(det->GetLineColor(), 16);
    opt->fFlip = 0;

    // The highlighted cell: a red box of width 3, nothing for cells that do not exist.
    const struct {
      int plane, cell;
      bool drawn;
    } highlights[] = {{1, 3, true}, {-1, 3, false}, {1, 9999, false}, {99999, 0, false}};
    for (const auto& h : highlights) {
      opt->fHighlightPlane = h.plane;
      opt->fHighlightCell = h.cell;
      evdb::View2D a, b;
      drawer.DrawHighlightCell(evt, &a, &b);
      EXPECT_EQ(a.Size() + b.Size(), h.drawn ? 1u : 0u) << h.plane << " " << h.cell;
    }

    // 3-D: always, five faces then the 100 cm grid, each run drawing its first line.
    opt->fOutline = 0;
    evdb::View3D v3;
    drawer.DetOutline3D(evt, &v3);
    const double hw = geom->DetHalfWidth(), hh = geom->DetHalfHeight(), L = geom->DetLength();
    auto runs = [](double bound) { return 1 + int(std::floor(bound / 100)); };
    const size_t grid = 2 * runs(L) + runs(hw) + std::max(1, runs(hw) - 1) + runs(hh) + std::max(1, runs(hh) - 1);
    EXPECT_EQ(v3.Size(), 5 + grid);
    EXPECT_EQ(dynamic_cast<TPolyLine3D*>(v3.At(0))->GetLineColor(), 19);
    EXPECT_EQ(dynamic_cast<TPolyLine3D*>(v3.At(5))->GetLineColor(), 15);
  });
}

}  // namespace
