// The reconstruction and simulation drawers on fixture events and on records made here.
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EventDisplay/ColorScaleTable.h"
#include "EventDisplay/RecoBaseDrawer.h"
#include "EventDisplay/SimulationDrawer.h"
#include "EventDisplay/Style.h"
#include "EventDisplay/test/DisplayHarness.h"
#include "EventDisplayServices/RawDrawingOptions.h"
#include "EventDisplayServices/RecoDrawingOptions.h"
#include "EventDisplayServices/SimulationDrawingOptions.h"
#include "EventDisplayServices/SliceNavigator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TH1F.h"
#include "canvas/Persistency/Common/Assns.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

using evd::RawDrawingOptions;
using evd::RecoDrawingOptions;
using evd::SimulationDrawingOptions;

// The option services are shared, and the tests below change their fields directly, so every
// parameter goes back to its default here. Without this call, a style or draw mask set earlier in
// the same job would still be in force. It needs a job whose services exist, which is why it is
// called from inside event callbacks.
void ResetOptions()
{
  const fhicl::ParameterSet empty;
  art::ServiceHandle<RawDrawingOptions>()->reconfigure(empty);
  art::ServiceHandle<RecoDrawingOptions>()->reconfigure(empty);
  art::ServiceHandle<SimulationDrawingOptions>()->reconfigure(empty);
  art::ServiceHandle<evd::SliceNavigator>()->reconfigure(empty);
}

// The extra text is appended after the fixed settings, so it has to be complete configuration
// lines; a repeated key placed there overrides the value above it.
std::string OneEvent(const std::string& extra = "")
{
  return evdtest::FixtureJob(1, "standard_geometry_tiny",
                             "physics.producers.generator.InteractionsPerEvent: 3\n"
                             "physics.producers.generator.VertexMargin: 5\n"
                             "physics.producers.generator.Length: [40, 100]\n"
                             "physics.producers.calhit.NoiseHits: 5\n" + extra);
}

// Counts the filled boxes of one colour. Entries that are not a TBox fail the cast and are
// skipped, so a view with mixed contents can be passed.
int CountColor(evdb::View2D& v, int color)
{
  int n = 0;
  for (size_t i = 0; i < v.Size(); ++i)
    if (auto* b = dynamic_cast<TBox*>(v.At(i)); b && b->GetFillColor() == color) ++n;
  return n;
}

TEST(RecoBaseDrawer, CalibratedHits)
{
  evdtest::RunJob(OneEvent(), [](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<RawDrawingOptions> raw;
    art::ServiceHandle<evd::SliceNavigator> nav;
    art::ServiceHandle<geo::Geometry> geom;
    evd::RecoBaseDrawer drawer;
    const auto& hits = *evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
    // Raw hits chosen: nothing drawn, the histograms still filled.
    evdb::View2D xz, yz;
    evdb::View3D v3;
    drawer.CellHit2D(evt, &xz, &yz);
    drawer.CellHit3D(evt, &v3);
    EXPECT_EQ(xz.Size() + yz.Size() + v3.Size(), 0u);
    // The histogram ranges need not cover the fixture's hits: GetEntries also counts fills that
    // land in underflow or overflow, so the comparison with the number of hits holds for outlying
    // times and charges too.
    TH1F t("evd_ct", "", 100, -100, 400), q("evd_cq", "", 100, 0, 4096);
    drawer.FillTQHisto(evt, &t, &q);
    EXPECT_EQ(t.GetEntries(), hits.size());

    raw->fWhichHits = RawDrawingOptions::kCAL_HITS;
    for (int mode : {RawDrawingOptions::kCOLOR_BY_CHARGE, RawDrawingOptions::kCOLOR_BY_TIME}) {
      raw->fColor = mode;
      // The views are reused on each pass and the drawer appends to them, so without clearing the
      // second pass would see the boxes of both.
      xz.Clear(), yz.Clear();
      drawer.CellHit2D(evt, &xz, &yz);
      ASSERT_EQ(xz.Size() + yz.Size(), hits.size());
      // Within a view the boxes come in the order of the hit collection. One running index per
      // view therefore pairs a hit with its box, which relies on there being exactly one box per
      // hit, as asserted just above.
      size_t ix = 0, iy = 0;
      for (const rb::CellHit& h : hits) {
        auto* box = dynamic_cast<TBox*>(h.View() == geo::kX ? xz.At(ix++) : yz.At(iy++));
        const geo::CellGeo* cell = geom->Plane(h.Plane())->Cell(h.Cell());
        // When colour shows time, charge is shown by size instead: the scale is the square root of
        // PE / 400, capped at 1. A hit of 100 PE gets 0.5, half the cell's depth, and one of 400
        // PE or more fills the cell. When colour shows charge, the box has the full size.
        const double s = mode == RawDrawingOptions::kCOLOR_BY_TIME ? std::min(1.0, std::sqrt(h.PE() / 400.0)) : 1;
        // The horizontal axis of both views is z, so the box width is compared with the cell's
        // full depth, twice HalfD, times the scale.
        EXPECT_NEAR(box->GetX2() - box->GetX1(), 2 * s * cell->HalfD(), 1e-6);
        EXPECT_EQ(box->GetFillStyle(), 1001);
        // This ROOT bit keeps the box from being selected with the mouse.
        EXPECT_TRUE(box->TestBit(kCannotPick));
      }
    }
    // Dimming: the noise hits belong to no offered slice; dimmed only with DimHits.
    raw->fColor = RawDrawingOptions::kCOLOR_BY_CHARGE;
    size_t noise = 0;
    for (const rb::Cluster& s : *evt.getValidHandle<std::vector<rb::Cluster>>("slicer"))
      if (s.IsNoise()) noise += s.NCell();
    // With no noise hits the dimmed and undimmed passes would both expect zero, and the check
    // below would prove nothing.
    ASSERT_GT(noise, 0u);
    for (bool dim : {false, true}) {
      nav->fDimHits = dim;
      xz.Clear(), yz.Clear();
      drawer.CellHit2D(evt, &xz, &yz);
      // 18 is the grey used for dimmed objects. The pass with dimming off also shows that the
      // charge scale itself gives no fixture hit this colour, so the count in the other pass is
      // due to dimming alone.
      EXPECT_EQ(size_t(CountColor(xz, 18) + CountColor(yz, 18)), dim ? noise : 0u) << dim;
    }
    // The 3-D squares: one per hit, dashed.
    drawer.CellHit3D(evt, &v3);
    // v3 was not cleared, but the earlier call with raw hits chosen left it empty, so the size is
    // that of this one call.
    ASSERT_EQ(v3.Size(), hits.size());
    EXPECT_EQ(dynamic_cast<TPolyLine3D*>(v3.At(0))->GetLineStyle(), 2);
    // Five points make a closed square: four corners and the first one repeated.
    EXPECT_EQ(dynamic_cast<TPolyLine3D*>(v3.At(0))->GetN(), 5);
  });
}

TEST(RecoBaseDrawer, TimesAndColours)
{
  evdtest::RunJob(evdtest::EmptyJob(), [](const art::Event&) {
    // Sets the time range that DimOutOfTime compares with, so it has to come before the cases
    // below.
    evd::ColorScaleTable::MakeRawT(-100, 400);
    evd::RecoBaseDrawer d;
    // The colour is kept when at least one end of the interval is in range. Read as nanoseconds
    // against limits of -100 and 400 microseconds, 1000 is 1 and inside, -2e5 is -200 and below,
    // 5e5 is 500 and above. The fourth case spans the whole range but has both ends outside, so it
    // is dimmed to 18.
    const struct {
      double t1, t2;
      int want;
    } cases[] = {{1000, 2000, 5}, {-2e5, 1000, 5}, {1000, 5e5, 5}, {-2e5, 5e5, 18}, {5e5, 6e5, 18}};
    for (const auto& c : cases) EXPECT_EQ(d.DimOutOfTime(c.t1, c.t2, 5), c.want) << c.t1 << " " << c.t2;
    // The palette has twelve entries and wraps around: index 12 gives 600 again, like index 0.
    // Going up to 23 covers two full rounds.
    const int table[] = {600, 417, 632, 800, 840, 880, 401, 432, 616, 820, 860, 900};
    for (unsigned i = 0; i < 24; ++i) EXPECT_EQ(d.GetClusterColor(i), table[i % 12]);
    // Both hits are default-constructed and hold the same contents, so the two results can differ
    // only if DimFiltered compares addresses. Callers must pass the very object that is in the
    // list, not an equal copy.
    rb::CellHit a, b;
    EXPECT_EQ(d.DimFiltered(&a, {&b, &a}, 7), 7);
    EXPECT_EQ(d.DimFiltered(&a, {&b}, 7), 18);
  });
}

TEST(RecoBaseDrawer, ClustersProngsTracksAndHough)
{
  evdtest::RunJob(OneEvent(), [](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<RecoDrawingOptions> reco;
    art::ServiceHandle<geo::Geometry> geom;
    evd::RecoBaseDrawer drawer;
    const auto& slices = *evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    // Holds pointers to the slices, noise included, so a position in this list equals the position
    // in the slice collection. The index lists and the colours below depend on that.
    std::vector<const rb::Cluster*> list;
    size_t good = 0;
    for (const rb::Cluster& s : slices) list.push_back(&s), good += !s.IsNoise();
    // What the XZ view holds after drawing the slices (the view is the lambda's own).
    struct Drawn {
      bool marker;
      std::string option;
      int fillStyle, fillColor, lineColor;
    };
    // The style is a bit mask that the drawer reads from the options service, so it is stored
    // there before drawing. The properties of the drawn objects are copied out because the views
    // end with this call.
    auto draw = [&](int style, std::vector<int> index) {
      reco->fClusterStyle = style;
      evdb::View2D xz, yz;
      drawer.DrawCluster2D(list, &xz, &yz, index);
      std::vector<Drawn> out;
      for (size_t i = 0; i < xz.Size(); ++i) {
        // A poly-line is recorded with its attributes. Anything else gets blank ones, and the
        // marker flag then tells a poly-marker from an unexpected object.
        if (auto* p = dynamic_cast<TPolyLine*>(xz.At(i)))
          out.push_back({false, p->GetOption(), p->GetFillStyle(), p->GetFillColor(), p->GetLineColor()});
        else out.push_back({dynamic_cast<TPolyMarker*>(xz.At(i)) != nullptr, "", 0, 0, 0});
      }
      return out;
    };
    // Boxes: per slice two poly-lines (filled 5 and hatched, then the outline); noise never.
    const auto boxes = draw(RecoDrawingOptions::kCLUSTERS_AS_BOXES, {});
    // An assertion rather than an expectation, because the entries are indexed right after it.
    ASSERT_EQ(boxes.size(), 2 * good);
    EXPECT_EQ(boxes[0].option, "f");
    EXPECT_EQ(boxes[0].fillStyle, 3003);
    EXPECT_EQ(boxes[0].fillColor, 5) << "hits in both views";
    EXPECT_EQ(boxes[1].option, "");
    // Boxes win over hulls; markers add one poly-marker per slice and view.
    EXPECT_EQ(draw(RecoDrawingOptions::kCLUSTERS_AS_BOXES | RecoDrawingOptions::kCLUSTERS_AS_HULLS, {}).size(), 2 * good);
    const auto both = draw(RecoDrawingOptions::kCLUSTERS_AS_BOXES | RecoDrawingOptions::kCLUSTERS_AS_MARKERS, {});
    EXPECT_EQ(both.size(), 3 * good);
    // Markers are put into the view before the outlines, so the outline and its fill are painted
    // over them.
    EXPECT_TRUE(both[0].marker);
    EXPECT_EQ(draw(RecoDrawingOptions::kCLUSTERS_AS_HULLS, {}).size(), 2 * good);
    // Index lists.
    const size_t firstGood = slices[0].IsNoise() ? 1 : 0;
    // An empty list and a lone -1 both select every slice, while a position past the end, such as
    // 99, is ignored without affecting the valid ones beside it. The second number counts slices,
    // and each slice gives two poly-lines.
    const struct {
      std::vector<int> index;
      size_t drawn;
    } indexes[] = {{{}, good}, {{-1}, good}, {{int(firstGood)}, 1}, {{int(firstGood), 99}, 1}, {{99}, 0}};
    for (const auto& c : indexes) {
      const auto out = draw(RecoDrawingOptions::kCLUSTERS_AS_HULLS, c.index);
      EXPECT_EQ(out.size(), 2 * c.drawn);
      // The colour follows the slice's position in the input list, not the order of drawing: if
      // the noise slice is at 0, the first slice drawn has position 1 and colour 417.
      if (c.index.size() && c.drawn)
        EXPECT_EQ(out[0].lineColor, drawer.GetClusterColor(firstGood));
    }
    // A cluster with one view only is filled light grey.
    const rb::Cluster& s = slices[firstGood];
    // Copies just the X cells of a good slice, which gives a cluster that has hits in one view and
    // none in the other.
    rb::Cluster xonly(geo::kX);
    for (unsigned i = 0; i < s.NXCell(); ++i) xonly.Add(s.XCell(i));
    std::vector<const rb::Cluster*> one = {&xonly};
    // Left empty on purpose of selection: passed as the index list, it means no restriction, here
    // and in the prong and track calls below.
    std::vector<int> all;
    reco->fClusterStyle = RecoDrawingOptions::kCLUSTERS_AS_BOXES;
    evdb::View2D xz, yz;
    drawer.DrawCluster2D(one, &xz, &yz, all);
    ASSERT_EQ(xz.Size(), 2u);
    EXPECT_EQ(yz.Size(), 0u);
    EXPECT_EQ(dynamic_cast<TPolyLine*>(xz.At(0))->GetFillColor(), 17);

    // Prongs: length 0 is drawn 500 cm; 3-D always 500 cm. Tracks need two points.
    rb::Prong prong(rb::Cluster(), TVector3(0, 0, 10), TVector3(0, 0.6, 0.8));
    std::vector<const rb::Prong*> prongs = {&prong};
    evdb::View2D pxz, pyz;
    drawer.DrawProng2D(prongs, &pxz, &pyz, all);
    ASSERT_EQ(pyz.Size(), 1u);
    auto* line = dynamic_cast<TLine*>(pyz.At(0));
    // The direction is a unit vector, so 500 cm from z = 10 ends at z = 10 + 0.8 * 500 = 410 and y
    // = 0.6 * 500 = 300. The line's horizontal coordinate is z.
    EXPECT_NEAR(line->GetX2(), 10 + 400, 1e-9);
    EXPECT_NEAR(line->GetY2(), 300, 1e-9);
    EXPECT_EQ(line->GetLineStyle(), 2);
    evdb::View3D p3;
    drawer.DrawProng3D(prongs, &p3, all);
    // GetP returns the points as one flat array of x, y, z triples, so element 5 is z of the
    // second point. The values are stored as float, hence the looser tolerance than in 2-D.
    EXPECT_NEAR(dynamic_cast<TPolyLine3D*>(p3.At(0))->GetP()[5], 10 + 400, 1e-3);
    // The long track starts as a copy of the short one, so the point appended below is the sole
    // difference between them.
    rb::Track shortTrack(rb::Cluster(), TVector3(0, 0, 0), TVector3(0, 0, 1)), longTrack = shortTrack;
    longTrack.AppendTrajectoryPoint(TVector3(0, 10, 100));
    std::vector<const rb::Track*> tracks = {&shortTrack, &longTrack};
    evdb::View2D txz, tyz;
    evdb::View3D t3;
    drawer.DrawTrack2D(tracks, &txz, &tyz, all);
    drawer.DrawTrack3D(tracks, &t3, all);
    EXPECT_EQ(shortTrack.NTrajectoryPoints(), 1u);
    EXPECT_EQ(txz.Size(), 1u);
    EXPECT_EQ(t3.Size(), 1u);
    // The short track is skipped but still takes up position 0, so the one line drawn has the
    // colour of index 1.
    EXPECT_EQ(dynamic_cast<TPolyLine*>(txz.At(0))->GetLineColor(), drawer.GetClusterColor(1));

    // Hough lines: from u = +h to u = -h, ends beyond the detector's length clipped there.
    reco->fHoughOpt = RecoDrawingOptions::kHOUGH_COLORS;
    // With slope -0.01 and b = 0 the line reaches u = +h at z = -100 h and u = -h at z = +100 h.
    // Both ends lie far outside the detector, which exercises the clipping at either side.
    rb::HoughResult steep(geo::kX, 1000, 2000, 0, 0);  // u = m z + b
    steep.fPeak.emplace_back(0, std::atan2(1, 0.01), 1, 0, 0, 0);  // nearly flat: m = -0.01, b = 0
    rb::HoughResult flat(geo::kY, 1000, 2000, 0, 0);
    flat.fPeak.emplace_back(5, M_PI / 4, 1, 0, 0, 0);
    std::vector<const rb::HoughResult*> hough = {&steep, &flat};
    evdb::View2D hxz, hyz;
    drawer.DrawHoughResults2D(hough, &hxz, &hyz);
    ASSERT_EQ(hxz.Size(), 1u);
    ASSERT_EQ(hyz.Size(), 1u);
    const double L = geom->DetLength(), hh = geom->DetHalfHeight();
    double m, b;
    // The expected ends are computed from the slope and intercept that HoughResult itself reports,
    // so the check covers the drawing and clipping, not the conversion from angle to slope.
    steep.SlopeIcept(0, &m, &b);
    auto* h1 = dynamic_cast<TLine*>(hxz.At(0));
    // Both ends lie beyond z = 0 or z = L: clipped, u recomputed.
    EXPECT_DOUBLE_EQ(h1->GetX1(), 0);
    EXPECT_DOUBLE_EQ(h1->GetY1(), b);
    EXPECT_DOUBLE_EQ(h1->GetX2(), L);
    EXPECT_DOUBLE_EQ(h1->GetY2(), m * L + b);
    EXPECT_EQ(h1->GetLineColor(), drawer.GetClusterColor(0));
    flat.SlopeIcept(0, &m, &b);
    auto* h2 = dynamic_cast<TLine*>(hyz.At(0));
    // u = -z + b: the +h end lies before z = 0 when b < h, the -h end at z = b + h.
    const double z2 = (-hh - b) / m;
    if (z2 <= L) {
      EXPECT_DOUBLE_EQ(h2->GetX2(), z2);
      EXPECT_DOUBLE_EQ(h2->GetY2(), -hh);
    }
  });
}

// Hits made here on chosen cells, clusters of them, and their outlines in one view.
TEST(RecoBaseDrawer, ClusterOutlines)
{
  // No modules run in this job; its single event holds just the hits put in by hand below.
  art::test::TestJob job(evdtest::Services() + "physics: {}\n");
  // Planes p and p + 2 share a view: cells 5-7 on plane p, 9 and 10 on plane p + 2; made for
  // p = 0 and p = 1, the test uses the pair of X-view planes.
  const struct {
    // Entries 0 to 4 belong to p = 0 and entries 5 to 9 to p = 1, in the same order. Cells within
    // a plane are not sorted, so an outline that took the first or last hit as the edge of the
    // plane would fail.
    unsigned short plane, cell;
  } cells[] = {{0, 6}, {0, 5}, {0, 7}, {2, 10}, {2, 9}, {1, 6}, {1, 5}, {1, 7}, {3, 10}, {3, 9}};
  auto hits = std::make_unique<std::vector<rb::CellHit>>();
  for (const auto& c : cells) {
    rb::CellHit h;
    h.SetPlane(c.plane);
    h.SetCell(c.cell);
    h.SetView(geo::kX);  // the outline reads the cells' coordinate of the view it is given
    hits->push_back(h);
  }
  job.addEvent({1, 1, 1}).put("calhit", "", "Reco", std::move(hits));
  job.onEvent([](const art::Event& evt) {
    art::ServiceHandle<geo::Geometry> geom;
    auto handle = evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
    const geo::View_t view = geo::kX;
    // Serves both as the view number given to the drawer and as the coordinate index into the cell
    // positions; 1 - v is the other view.
    const int v = 0;
    const unsigned p = geom->Plane(0)->View() == geo::kX ? 0 : 1;
    ASSERT_EQ(geom->Plane(p)->View(), geo::kX);
    ASSERT_EQ(geom->Plane(p + 2)->View(), geo::kX);
    // Picks hits by their place in the five-entry block of the chosen planes. With p = 1, index 3
    // becomes entry 8, which is plane 3, cell 10.
    auto cluster = [&](std::vector<size_t> which) {
      rb::Cluster c(view);
      for (size_t i : which) c.Add(art::Ptr<rb::CellHit>(handle, i + 5 * p));
      return c;
    };
    // Corner (sv, sz) of a cell: sv, sz = -1 or +1.
    auto corner = [&](unsigned plane, unsigned cell, int sv, int sz) {
      double pos[3], dpos[3];
      geom->CellInfo(plane, cell, nullptr, pos, dpos);
      return std::pair<double, double>{pos[v] + sv * dpos[v], pos[2] + sz * dpos[2]};
    };
    evd::RecoBaseDrawer drawer;
    // The points are compared with exact equality, including their order. The drawer's corners
    // therefore have to come from the same arithmetic as corner, centre plus or minus half size,
    // and the two lists must have equal length.
    auto outline = [&](const rb::Cluster& c, int whichView, bool hull) {
      std::vector<double> vs, zs;
      if (hull) drawer.GetClusterOutlinesConvexHull(&c, whichView, vs, zs);
      else drawer.GetClusterOutlines(&c, whichView, vs, zs);
      std::vector<std::pair<double, double>> out;
      for (size_t i = 0; i < vs.size(); ++i) out.emplace_back(vs[i], zs[i]);
      return out;
    };
    using Points = std::vector<std::pair<double, double>>;
    // One plane: four vertices and the closing one, lowest cell below, highest above.
    const rb::Cluster onePlane = cluster({0, 1, 2});
    EXPECT_EQ(outline(onePlane, v, false),
              (Points{corner(p, 5, -1, -1), corner(p, 5, -1, +1), corner(p, 7, +1, +1), corner(p, 7, +1, -1),
                      corner(p, 5, -1, -1)}));
    // Two planes with different lowest cells: the lower edge steps between their bottoms.
    const rb::Cluster twoPlanes = cluster({0, 1, 2, 3, 4});
    // The outline goes along the lowest cells with rising z, 5 then 9, and returns along the
    // highest with falling z, 10 then 7. Two planes with four points each and the closing point
    // make nine.
    EXPECT_EQ(outline(twoPlanes, v, false),
              (Points{corner(p, 5, -1, -1), corner(p, 5, -1, +1), corner(p + 2, 9, -1, -1), corner(p + 2, 9, -1, +1),
                      corner(p + 2, 10, +1, +1), corner(p + 2, 10, +1, -1), corner(p, 7, +1, +1), corner(p, 7, +1, -1),
                      corner(p, 5, -1, -1)}));
    // One hit: both outlines are its rectangle; the hull starts low, goes along +v first.
    const rb::Cluster one = cluster({0});
    EXPECT_EQ(outline(one, v, true), (Points{corner(p, 6, -1, -1), corner(p, 6, +1, -1), corner(p, 6, +1, +1),
                                             corner(p, 6, -1, +1), corner(p, 6, -1, -1)}));
    EXPECT_EQ(outline(one, v, false).size(), 5u);
    // The hull of real cells closes and turns one way.
    const Points hull = outline(twoPlanes, v, true);
    EXPECT_EQ(hull.front(), hull.back());
    // An empty view: both lists stay empty.
    EXPECT_TRUE(outline(twoPlanes, 1 - v, false).empty());
    EXPECT_TRUE(outline(twoPlanes, 1 - v, true).empty());
  });
  // The expectations live in the callback and are evaluated during this call; without it the test
  // would pass having checked nothing.
  job.run();
}

TEST(SimulationDrawer, TextsSuffixesAndEnergies)
{
  evdtest::RunJob(evdtest::EmptyJob(), [](const art::Event& evt) {
    ResetOptions();
    evd::SimulationDrawer drawer;
    // The suffix begins with a space so that it can be appended directly to the summary line. A
    // code without a match gives an empty string, which leaves no trailing blank.
    const struct {
      int type;
      const char* suffix;
    } suffixes[] = {{0, " (QE)"},   {1001, " (QE)"},  {1, " (RES)"},   {1004, " (RES)"}, {1012, " (RES)"},
                    {2, " (DIS)"},  {1091, " (DIS)"}, {3, " (COH)"},   {1097, " (COH)"}, {1002, " (NC)"},
                    {1008, " (NC)"}, {1016, " (NC)"}, {1092, " (NC)"}, {1096, ""},       {1017, ""},     {-1, ""}};
    for (const auto& c : suffixes) EXPECT_EQ(drawer.ShortInteractionSuffix(c.type), c.suffix) << c.type;
    (void)evt;
  });
}

// Builds a generator particle with one trajectory point at a fixed position. The direction is
// normalised, so its length does not matter. The mass is 0.1 whatever the PDG code, and the energy
// is computed to match it.
simb::MCParticle Generated(int pdg, int status, double p, TVector3 dir = TVector3(0, 0, 1))
{
  simb::MCParticle part(0, pdg, "primary", -1, 0.1, status);
  const TVector3 mom = p * dir.Unit();
  part.AddTrajectoryPoint(TLorentzVector(10, 20, 30, 0), TLorentzVector(mom, std::hypot(p, 0.1)));
  return part;
}

TEST(SimulationDrawer, SummaryLines)
{
  // Runs one job with the given truths as its single generator product, then hands the drawn text
  // to check. The job finishes before this returns, so the callback may hold its captures by
  // reference.
  auto run = [](std::vector<simb::MCTruth> truths, const std::function<void(evdb::View2D&)>& check) {
    art::test::TestJob job(evdtest::Services() + "physics: {}\n");
    job.addEvent({1, 1, 1}).put("generator", "", "Gen", std::make_unique<std::vector<simb::MCTruth>>(truths));
    job.onEvent([&](const art::Event& evt) {
      ResetOptions();
      evd::SimulationDrawer drawer;
      evdb::View2D view;
      drawer.MCTruthShortText(evt, &view);
      check(view);
    });
    job.run();
  };
  // The cast result is used directly, so the entry at i must be a TLatex; its title is the text
  // that is drawn.
  auto latex = [](evdb::View2D& v, size_t i) { return std::string(dynamic_cast<TLatex*>(v.At(i))->GetTitle()); };
  simb::MCTruth nu;
  nu.SetOrigin(simb::kBeamNeutrino);
  // The status decides the side of the arrow: 0 goes before it, 1 after it, and a particle with
  // any other status, like the neutron below, is left out.
  nu.Add(Generated(14, 0, 2.0));
  nu.Add(Generated(13, 1, 1.23));
  nu.Add(Generated(2212, 1, 0.05));  // exactly 0.05 GeV/c: no momentum label
  nu.Add(Generated(211, 1, 0.06));   // 0.06 rounds to [0.1 GeV/c]
  nu.Add(Generated(2112, 2, 1.0));   // neither incoming nor outgoing
  // The suffix comes from the interaction type, 1097, which gives (COH). The mode passed before it
  // is 1, which would have given (RES).
  nu.SetNeutrino(0, 1, 1097, 1000060120, 2112, 0, 1, 0.5, 0.5, 0.5);
  run({nu}, [&](evdb::View2D& v) {
    ASSERT_EQ(v.Size(), 1u);
    EXPECT_EQ(latex(v, 0), "#color[600]{#nu_{#mu} #scale[0.75]{[2.0 GeV/c]}} #rightarrow "
                           "#color[600]{#mu #scale[0.75]{[1.2 GeV/c]}} + #color[619]{p} + "
                           "#color[613]{#pi^{+} #scale[0.75]{[0.1 GeV/c]}} (COH)");
    auto* t = dynamic_cast<TLatex*>(v.At(0));
    EXPECT_EQ(t->GetX(), 0.03);
    EXPECT_EQ(t->GetY(), 0.2);
    EXPECT_FLOAT_EQ(t->GetTextSize(), 0.6);
  });
  // Without an incoming particle the line has no arrow, just the outgoing list. A cosmic-ray truth
  // gets the c-ray prefix. Each truth makes its own line, in the order of the collection.
  simb::MCTruth single, cosmic;
  single.SetOrigin(simb::kSingleParticle);
  single.Add(Generated(11, 1, 0.5));
  cosmic.SetOrigin(simb::kCosmicRay);
  cosmic.Add(Generated(13, 0, 4.0));
  cosmic.Add(Generated(13, 1, 4.0));
  run({single, cosmic}, [&](evdb::View2D& v) {
    ASSERT_EQ(v.Size(), 2u);
    EXPECT_EQ(latex(v, 0), "#color[632]{e^{-} #scale[0.75]{[0.5 GeV/c]}}");
    EXPECT_EQ(latex(v, 1), "c-ray: #color[600]{#mu #scale[0.75]{[4.0 GeV/c]}} #rightarrow "
                           "#color[600]{#mu #scale[0.75]{[4.0 GeV/c]}}");
  });
  // Ten truths is the largest number still listed one by one; with eleven, the last check of this
  // test, a single message replaces them all.
  run(std::vector<simb::MCTruth>(10, single), [&](evdb::View2D& v) { EXPECT_EQ(v.Size(), 10u); });
  // Momentum vectors: 100 cm per GeV/c, back along the incoming particle; none below 0.001 GeV/c.
  {
    simb::MCTruth slow;
    slow.Add(Generated(13, 1, 0.5));
    slow.Add(Generated(14, 0, 2.0));
    slow.Add(Generated(2212, 1, 0.0009));
    art::test::TestJob job(evdtest::Services() + "physics: {}\n");
    job.addEvent({1, 1, 1}).put("generator", "", "Gen", std::make_unique<std::vector<simb::MCTruth>>(1, slow));
    job.onEvent([&](const art::Event& evt) {
      ResetOptions();
      // Has to follow ResetOptions, which would otherwise put the draw mask back to its default.
      art::ServiceHandle<SimulationDrawingOptions>()->fDraw = SimulationDrawingOptions::kDRAW_VECTORS;
      evd::SimulationDrawer drawer;
      evdb::View2D xz, yz;
      drawer.MCTruthVectors2D(evt, &xz, &yz);
      ASSERT_EQ(xz.Size(), 2u);
      auto* mu = dynamic_cast<TLine*>(xz.At(0));
      auto* nu = dynamic_cast<TLine*>(xz.At(1));
      // All the momenta here point along z, the horizontal axis, so the full length shows in this
      // view: 0.5 GeV/c gives 50 cm. The incoming 2.0 GeV/c gives 200 cm, and it is negative
      // because that line runs backwards from the vertex.
      EXPECT_NEAR(mu->GetX2() - mu->GetX1(), 50, 1e-9);
      EXPECT_NEAR(nu->GetX2() - nu->GetX1(), -200, 1e-9);
      EXPECT_EQ(nu->GetLineStyle(), 3);
      EXPECT_EQ(nu->GetLineColor(), 600);
    });
    job.run();
  }
  run(std::vector<simb::MCTruth>(11, single), [&](evdb::View2D& v) {
    ASSERT_EQ(v.Size(), 1u);
    EXPECT_EQ(latex(v, 0), "Too many MCTruths...");
  });
}

TEST(SimulationDrawer, ParticleTree)
{
  // mu- -> (e- -> gamma), C12, and a daughter the navigator does not hold.
  auto particle = [](int id, int pdg, const char* process, int mother, double mass, double kinetic) {
    // The particle is given total energy, mass plus kinetic, while the tree prints the kinetic
    // part. The muon therefore shows 1.5 GeV and the nucleus 4.2 keV despite its mass of 11.17
    // GeV.
    sim::Particle p(id, pdg, process, mother, mass);
    p.AddTrajectoryPoint(TLorentzVector(1, 2, 3, 0), TLorentzVector(0, 0, 0, mass + kinetic));
    return p;
  };
  std::vector<sim::Particle> particles = {particle(1, 13, "primary", 0, 0.1056583755, 1.5),
                                          particle(2, 11, "eIoni", 1, 0.00051099895, 0.0123),
                                          particle(3, 1000060120, "muMinusCaptureAtRest", 1, 11.17, 0.0000042),
                                          particle(4, 22, "eBrem", 2, 0, 1.0)};
  particles[0].AddDaughter(2);
  particles[0].AddDaughter(3);
  // No particle has ID 9, so it gets no line. It still counts as the last daughter in the list,
  // which is why C12, the second of three, keeps the branching sign rather than the closing one.
  particles[0].AddDaughter(9);
  particles[1].AddDaughter(4);
  art::test::TestJob job(evdtest::Services() + "physics: {}\n");
  job.addEvent({1, 1, 1})
      .put("geantgen", "", "G4", std::make_unique<std::vector<sim::Particle>>(particles))
      .put("geantgen", "", "G4", std::make_unique<std::vector<sim::FLSHitList>>())
      .put("geantgen", "", "G4", std::make_unique<art::Assns<simb::MCTruth, sim::Particle>>());
  job.onEvent([](const art::Event& evt) {
    ResetOptions();
    // ParticleTree takes no event and reads the particles through this service, so the service
    // must be filled from the event first.
    art::ServiceHandle<cheat::BackTracker>()->Rebuild(evt);
    art::ServiceHandle<SimulationDrawingOptions> opt;
    evd::SimulationDrawer drawer;
    // Units change with the size of the energy. The photon's kinetic energy is exactly 1 GeV and
    // prints as 1000.0 MeV, so GeV starts only above that value.
    EXPECT_EQ(drawer.ParticleTree(),
              "──mu-\t(1.5 GeV)\t[primary]\n"
              "  ├──e-\t(12.3 MeV)\t[eIoni]\n"
              "  │  └──gamma\t(1000.0 MeV)\t[eBrem]\n"
              "  ├──C12\t(4.2 keV)\t[muMinusCaptureAtRest]\n");
    // A limit of 1 keeps the primary and drops its daughters. With the -3 set below, the photon on
    // the third level is printed again.
    opt->fTextDepthLimit = 1;
    EXPECT_EQ(drawer.ParticleTree(), "──mu-\t(1.5 GeV)\t[primary]\n");
    opt->fTextDepthLimit = -3;
    opt->fTextIncludeVertex = 1;
    EXPECT_NE(drawer.ParticleTree().find("[eBrem] at (1, 2, 3)\n"), std::string::npos);
  });
  job.run();
}

TEST(SimulationDrawer, VectorsTrajectoriesDepositsAndLimits)
{
  evdtest::RunJob(OneEvent(), [](const art::Event& evt) {
    ResetOptions();
    art::ServiceHandle<SimulationDrawingOptions> opt;
    art::ServiceHandle<cheat::BackTracker> bt;
    evd::SimulationDrawer drawer;
    const auto& lists = *evt.getValidHandle<std::vector<sim::FLSHitList>>("geantgen");
    // Counted straight from the hit lists, as the reference for the drawn objects in the rest of
    // this test.
    size_t deposits = 0;
    std::set<int> tracks;
    for (const auto& l : lists)
      for (const auto& h : l.fHits) ++deposits, tracks.insert(h.GetTrackID());

    // Trajectories: charged particles only, unless neutrals are asked for; never neutrinos.
    size_t solid = 0, all = 0;
    for (const auto& [id, p] : bt->ParticleNavigator()) {
      // The absolute value covers antineutrinos as well; 12, 14 and 16 are the three neutrino
      // flavours.
      const int a = std::abs(p->PdgCode());
      if (a == 12 || a == 14 || a == 16) continue;
      ++all;
      // A solid line, style 1, marks a charged particle, so this counts those drawn without the
      // neutrals flag.
      solid += evd::Style::LineStyleFromPDG(p->PdgCode()) == 1;
    }
    // The cast gives both entries the type int; the braced list needs a single type for its
    // elements.
    for (int draw : {int(SimulationDrawingOptions::kDRAW_TRAJECT),
                     SimulationDrawingOptions::kDRAW_TRAJECT | SimulationDrawingOptions::kDRAW_NEUTRALS}) {
      opt->fDraw = draw;
      evdb::View2D xz, yz;
      evdb::View3D v3;
      drawer.MCTruthTrajectories2D(evt, &xz, &yz);
      drawer.MCTruthTrajectories3D(evt, &v3);
      EXPECT_EQ(xz.Size(), draw & SimulationDrawingOptions::kDRAW_NEUTRALS ? all : solid);
      EXPECT_EQ(v3.Size(), xz.Size());
      if (xz.Size()) EXPECT_TRUE(xz.At(0)->TestBit(kCannotPick));
    }
    // Vectors of the generator particles (status 0 and 1).
    opt->fDraw = SimulationDrawingOptions::kDRAW_VECTORS;
    evdb::View2D vxz, vyz;
    drawer.MCTruthVectors2D(evt, &vxz, &vyz);
    EXPECT_GT(vxz.Size(), 0u);
    EXPECT_EQ(vxz.Size(), vyz.Size());

    // Deposits as dots: one poly-marker per colour and view; highlighting adds open circles.
    opt->fDraw = SimulationDrawingOptions::kDRAW_HITS;
    // The set is ordered, so this is the smallest track ID that left a deposit; it relies on the
    // event having at least one.
    const int highlighted = *tracks.begin();
    size_t ofTrack = 0;
    for (const auto& l : lists)
      for (const auto& h : l.fHits) ofTrack += h.GetTrackID() == highlighted;
    // The drawer remembers highlighted tracks between calls. The third pass shows that switching
    // the highlight off removes the circles again.
    for (bool hilite : {false, true, false}) {
      drawer.HiLite(highlighted, hilite);
      evdb::View2D xz, yz;
      evdb::View3D v3;
      drawer.FLSHit2D(evt, &xz, &yz);
      drawer.FLSHit3D(evt, &v3);
      size_t dots = 0, circles = 0;
      for (size_t i = 0; i < xz.Size(); ++i) {
        // Deposits of one colour share a poly-marker, so the points are summed rather than the
        // objects. This one view already accounts for every deposit, since a deposit is drawn in
        // both views.
        if (auto* pm = dynamic_cast<TPolyMarker*>(xz.At(i))) dots += pm->GetN();
        if (auto* m = dynamic_cast<TMarker*>(xz.At(i))) circles += m->GetMarkerStyle() == 24;
      }
      EXPECT_EQ(dots, deposits);
      EXPECT_EQ(circles, hilite ? ofTrack : 0u);
      size_t big = 0;
      for (size_t i = 0; i < v3.Size(); ++i)
        if (auto* m = dynamic_cast<TPolyMarker3D*>(v3.At(i)); m->GetMarkerStyle() == 24 && m->GetMarkerSize() == 1) ++big;
      // In 3-D each deposit is an object of its own, and a highlighted one adds a second, larger
      // open marker. That is why sizes can be compared here without summing points.
      EXPECT_EQ(v3.Size(), deposits + big);
      EXPECT_EQ(big, hilite ? ofTrack : 0u);
    }
    // The energy threshold (MeV): a deposit exactly at it is drawn.
    float smallest = 1e9;
    for (const auto& l : lists)
      for (const auto& h : l.fHits) smallest = std::min(smallest, h.GetEdep());
    // Deposits are stored in GeV and the threshold is in MeV, hence the factor 1000. One per cent
    // above the smallest deposit, at least that one must vanish, so the size is below the total;
    // at its exact value the bound is one higher.
    for (float thresh : {smallest * 1000 * 1.01f, smallest * 1000})
      for (int style : {0, 1}) {
        opt->fFLSHitThresh = thresh;
        opt->fFLSHitStyle = style;
        evdb::View3D v3;
        drawer.FLSHit3D(evt, &v3);
        EXPECT_LT(v3.Size(), deposits + (thresh == smallest * 1000 ? 1 : 0)) << thresh;
      }
    // Clears the threshold left by the loop, so that the following counts can again be compared
    // with the full number of deposits.
    opt->fFLSHitThresh = 0;
    opt->fFLSHitStyle = SimulationDrawingOptions::kFLSHIT_AS_LINE;
    evdb::View2D lines, none;
    drawer.FLSHit2D(evt, &lines, nullptr);
    // Lines are not grouped by colour as the dots are, so here the number of objects equals the
    // number of deposits.
    EXPECT_EQ(lines.Size(), deposits);
    EXPECT_EQ(none.Size(), 0u);

    // A missing label: the error line, the other labels still drawn.
    opt->fFLSHitStyle = SimulationDrawingOptions::kFLSHIT_AS_DOT;
    // The unknown label comes first, so a drawer that gave up at the first failure would draw
    // nothing and fail the count below.
    opt->fFLSHitListModules = {"nosuchlabel", "geantgen"};
    evdb::View3D v3;
    drawer.FLSHit3D(evt, &v3);
    EXPECT_EQ(v3.Size(), deposits);

    // Extents: cell centres; an empty channel set uses every deposit.
    double l[6];
    drawer.GetLimits(&evt, l[0], l[1], l[2], l[3], l[4], l[5], {});
    EXPECT_LT(l[4], l[5]);
    const sim::FLSHit& first = lists.at(0).fHits.at(0);
    drawer.GetLimits(&evt, l[0], l[1], l[2], l[3], l[4], l[5], {geo::OfflineChan(first.GetPlaneID(), first.GetCellID())});
    // The extents use cell centres, not edges, so a selection of one cell has zero length in z and
    // the two values agree exactly.
    EXPECT_EQ(l[4], l[5]) << "one cell";
    const bool xview = art::ServiceHandle<geo::Geometry>()->Plane(first.GetPlaneID())->View() == geo::kX;
    // An X-view cell fixes x but says nothing about y, so y stays at 1e10 and -1e10. A minimum
    // above the maximum thus marks a coordinate without data, which a caller has to allow for.
    EXPECT_EQ(xview ? l[2] : l[0], 1e10) << "the other view keeps its start value";
    EXPECT_EQ(xview ? l[3] : l[1], -1e10);
    double t0, t1;
    drawer.GetTimeLimits(&evt, t0, t1);
    EXPECT_LT(t0, t1);
  });
}

}  // namespace
