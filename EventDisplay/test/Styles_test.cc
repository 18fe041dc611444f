// Colour scales, particle names and styles, axis flips, charge towers and the hull walk.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EventDisplay/ColorScaleTable.h"
#include "EventDisplay/GeoTransform.h"
#include "EventDisplay/HitTower.h"
#include "EventDisplay/Style.h"
#include "EventDisplay/func/ConvexHull.h"
#include "EventDisplay/test/DisplayHarness.h"
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "Geometry/Geometry.h"
#include "TAttLine.h"
#include "TVector3.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace {

TEST(ColorScaleTable, ChargeScaleBeforeAnyPad)
{
  const evdb::ColorScale& q = evd::ColorScaleTable::CalQ();
  EXPECT_EQ(q.Scale(), evdb::ColorScale::kLog);
  EXPECT_EQ(q.NColors(), 20);
  EXPECT_DOUBLE_EQ(q.Max(), 4096);
  EXPECT_DOUBLE_EQ(q.Min(), 1);  // a log scale from 0 starts at 1
  for (double x : {-1.0, 0.5, 4097.0}) EXPECT_EQ(q.GetColor(x), 18) << x;
  for (double x : {-1.0, 1.0, 10.0, 4096.0, 5000.0}) EXPECT_EQ(q(x), q.GetColor(x));
  const evdb::ColorScale& t = evd::ColorScaleTable::RawT();
  EXPECT_EQ(t.NColors(), 40);
  EXPECT_EQ(t.GetColor(-100.5), 18);
  EXPECT_EQ(t.GetColor(400.5), 18);
  EXPECT_NE(t.GetColor(0), 18);
  evd::ColorScaleTable::MakeRawT(0, 10);
  EXPECT_EQ(evd::ColorScaleTable::RawT().GetColor(-1), 18);
  evd::ColorScaleTable::MakeRawT(-100, 400);
}

TEST(Style, LatexNames)
{
  const struct {
    int pdg;
    const char* name;
  } cases[] = {{11, "e^{-}"},           {-11, "e^{+}"},          {12, "#nu_{e}"},       {-12, "#bar{#nu}_{e}"},
               {13, "#mu"},             {-13, "#bar{#mu}"},      {14, "#nu_{#mu}"},     {-14, "#bar{#nu}_{#mu}"},
               {15, "#tau"},            {-15, "#bar{#tau}"},     {16, "#nu_{#tau}"},    {-16, "#bar{#nu}_{#tau}"},
               {22, "#gamma"},          {111, "#pi^{0}"},        {211, "#pi^{+}"},      {-211, "#pi^{-}"},
               {321, "K^{+}"},          {-321, "K^{-}"},         {130, "K^{0}_{L}"},    {310, "K^{0}_{S}"},
               {311, "K^{0}"},          {221, "#eta"},           {331, "#eta'"},        {2112, "n"},
               {-2112, "#bar{n}"},      {2212, "p"},             {-2212, "#bar{p}"},    {2224, "#Delta^{++}"},
               {3122, "#Lambda^{0}"},   {3222, "#Sigma^{+}"},    {-3222, "#Sigma^{-}"}, {1000010020, "^{2}H"},
               {1000060120, "^{12}C"},  {1000561370, "^{137}Ba"}, {1000260560, "^{56}Fe"},
               // Not listed: a nucleus, and the negative of a neutral meson's code.
               {1000030060, "X_{1000030060}"}, {-111, "X_{-111}"}, {-221, "X_{-221}"}};
  for (const auto& c : cases) EXPECT_STREQ(evd::Style::LatexName(c.pdg), c.name) << c.pdg;
  int listed = 0;
  for (int z = 1; z < 100; ++z)
    for (int a = 1; a < 300; ++a) listed += evd::FindNucleus(1000000000 + z * 10000 + a * 10) != nullptr;
  EXPECT_EQ(listed, 32);
}

TEST(Style, PdgTables)
{
  const struct {
    int pdg;
    int color, width, style;       // the single functions
    int lcolor, lstyle, lwidth;    // FromPDG's table
  } cases[] = {{11, 632, 2, 1, 632, 1, 2},   {-12, 632, 2, 3, 632, 3, 2},   {13, 600, 2, 1, 600, 1, 2},
               {-14, 600, 2, 3, 600, 3, 2},  {22, 399, 2, 3, 399, 3, 2},    {111, 613, 2, 2, 613, 2, 3},
               {-211, 613, 2, 1, 613, 1, 3}, {2112, 619, 4, 3, 619, 3, 4},  {2212, 619, 4, 1, 619, 1, 4},
               {321, 1, 2, 0, 920, 3, 1},    {-2212, 1, 2, 0, 920, 3, 1},   {15, 1, 2, 0, 920, 3, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(evd::Style::ColorFromPDG(c.pdg), c.color) << c.pdg;
    EXPECT_EQ(evd::Style::LineWidthFromPDG(c.pdg), c.width) << c.pdg;
    EXPECT_EQ(evd::Style::LineStyleFromPDG(c.pdg), c.style) << c.pdg;
    TAttLine line;
    evd::Style::FromPDG(line, c.pdg);
    EXPECT_EQ(line.GetLineColor(), c.lcolor) << c.pdg;
    EXPECT_EQ(line.GetLineStyle(), c.lstyle) << c.pdg;
    EXPECT_EQ(line.GetLineWidth(), c.lwidth) << c.pdg;
  }
}

TEST(GeoTransform, FlipBits)
{
  evdtest::RunJob(evdtest::EmptyJob(), [](const art::Event&) {
    art::ServiceHandle<evd::GeometryDrawingOptions> opt;
    const struct {
      int flip;
      double x, y, z;
    } cases[] = {{0, 1, 2, 3}, {5, -1, 2, -3}, {2, 1, -2, 3}, {7, -1, -2, -3}};
    for (const auto& c : cases) {
      opt->fFlip = c.flip;
      double x = 1, y = 2, z = 3;
      evd::GeoTransform::XYZ(&x, &y, &z);
      double xyz[3] = {1, 2, 3};
      evd::GeoTransform::XYZ(xyz);
      TVector3 v(1, 2, 3);
      evd::GeoTransform::XYZ(v);
      const double separate[3] = {x, y, z};
      for (const double* got : {separate, static_cast<const double*>(xyz)}) {
        EXPECT_EQ(got[0], c.x) << c.flip;
        EXPECT_EQ(got[1], c.y) << c.flip;
        EXPECT_EQ(got[2], c.z) << c.flip;
      }
      EXPECT_EQ(v, TVector3(c.x, c.y, c.z)) << c.flip;
    }
    opt->fFlip = 0;
  });
}

TEST(ConvexHull, WalkAndInvariants)
{
  // One cell (centre (0, 0), half width 1, half depth 2): its rectangle from the low-z side.
  auto cell = [](double v, double z, std::vector<double>& cv, std::vector<double>& cz) {
    const double k[4][2] = {{v - 1, z - 2}, {v - 1, z + 2}, {v + 1, z + 2}, {v + 1, z - 2}};
    for (const auto& p : k) cv.push_back(p[0]), cz.push_back(p[1]);
  };
  const struct {
    std::vector<std::pair<double, double>> cells;
    std::vector<std::pair<double, double>> hull;
  } cases[] = {
      {{{0, 0}}, {{-1, -2}, {1, -2}, {1, 2}, {-1, 2}, {-1, -2}}},
      // Two adjacent cells hit in this order: the shared low-z corner is a vertex.
      {{{0, 0}, {2, 0}}, {{-1, -2}, {1, -2}, {3, -2}, {3, 2}, {-1, 2}, {-1, -2}}},
  };
  for (const auto& c : cases) {
    std::vector<double> cv, cz, v, z;
    for (auto [cvv, czz] : c.cells) cell(cvv, czz, cv, cz);
    evd::ConvexHullWalk(cv, cz, v, z);
    ASSERT_EQ(v.size(), c.hull.size());
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i], c.hull[i].first) << i;
      EXPECT_EQ(z[i], c.hull[i].second) << i;
    }
  }
  // The fan cross products of the two-cell hull.
  std::vector<double> cv, cz, v, z;
  cell(0, 0, cv, cz);
  cell(2, 0, cv, cz);
  evd::ConvexHullWalk(cv, cz, v, z);
  std::vector<double> cross;
  for (size_t k = 1; k + 2 < v.size(); ++k)
    cross.push_back((v[k] - v[0]) * (z[k + 1] - z[0]) - (z[k] - z[0]) * (v[k + 1] - v[0]));
  EXPECT_EQ(cross, (std::vector<double>{0, 16, 16}));
  // No corners: nothing; corners without a defined direction: the walk's error, not a hang.
  std::vector<double> none, out, outz;
  evd::ConvexHullWalk(none, none, out, outz);
  EXPECT_TRUE(out.empty());
  const std::vector<double> nan = {std::nan(""), std::nan("")}, zs = {0, 1};
  try {
    evd::ConvexHullWalk(nan, zs, out, outz);
    FAIL() << "no error";
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "RecoBaseDrawer");
    EXPECT_NE(std::string(e.what()).find("invariant"), std::string::npos) << e.what();
  }
}

TEST(HitTower, Profiles)
{
  evdtest::RunJob(evdtest::EmptyJob(), [](const art::Event&) {
    art::ServiceHandle<geo::Geometry> geom;
    const double hh = geom->DetHalfHeight();
    const unsigned xPlane = geom->Plane(0)->View() == geo::kX ? 0 : 1;
    const unsigned yPlane = 1 - xPlane;
    double dpos[3];
    geom->CellInfo(xPlane, 10, nullptr, nullptr, dpos);
    const double dx = dpos[0];
    struct Hit {
      int view;
      unsigned plane;
      int cell;
      float q, t;
    };
    const struct {
      const char* name;
      std::vector<Hit> hits;
      std::vector<int> sizes;  // points of each poly-line, in order
    } cases[] = {
        {"isolated", {{0, xPlane, 10, 50, 1}}, {6}},
        {"adjacent cells", {{0, xPlane, 11, 50, 1}, {0, xPlane, 10, 60, 1}}, {8}},
        {"one-cell gap", {{0, xPlane, 10, 50, 1}, {0, xPlane, 12, 60, 1}}, {6, 6}},
        {"same cell", {{0, xPlane, 10, 50, 5}, {0, xPlane, 10, 60, 2}}, {6, 6}},
        {"adjacent planes", {{0, xPlane, 10, 50, 1}, {0, xPlane + 2, 11, 60, 1}, {1, yPlane, 11, 60, 1}}, {6, 6, 6}},
        {"y view", {{1, yPlane, 3, 10, 1}, {1, yPlane, 4, 10, 1}, {1, yPlane, 5, 10, 1}}, {10}},
    };
    for (const auto& c : cases) {
      evd::HitTower tower;
      tower.fQscale = 0.5;
      for (const Hit& h : c.hits) {
        double pos[3];
        geom->CellInfo(h.plane, h.cell, nullptr, pos);
        tower.AddHit(h.view, h.plane, h.cell, float(h.view == 0 ? pos[0] : pos[1]), float(pos[2]), h.q, h.t);
      }
      evdb::View3D view;
      tower.Draw(&view);
      ASSERT_EQ(view.Size(), c.sizes.size()) << c.name;
      for (size_t i = 0; i < c.sizes.size(); ++i) {
        auto* line = dynamic_cast<TPolyLine3D*>(view.At(i));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetN(), c.sizes[i]) << c.name << " line " << i;
        EXPECT_EQ(line->GetLineColor(), 623);
      }
      EXPECT_EQ(tower.fHitData.size(), c.hits.size()) << "hits stay stored";
    }
    // The earlier hit of one cell comes first; the profile stands q × scale above the face and
    // its lead-in starts 2.9 half widths left of the centre.
    evd::HitTower tower;
    tower.fQscale = 0.5;
    double pos[3];
    geom->CellInfo(xPlane, 10, nullptr, pos);
    tower.AddHit(0, xPlane, 10, float(pos[0]), float(pos[2]), 60, 2);
    tower.AddHit(0, xPlane, 10, float(pos[0]), float(pos[2]), 0, 1);
    evdb::View3D view;
    tower.Draw(&view);
    ASSERT_EQ(view.Size(), 2u);
    const Float_t* first = dynamic_cast<TPolyLine3D*>(view.At(0))->GetP();
    const Float_t* second = dynamic_cast<TPolyLine3D*>(view.At(1))->GetP();
    EXPECT_NEAR(first[0], pos[0] - 2.9 * dx, 1e-3);
    EXPECT_NEAR(first[1], hh, 1e-3);
    EXPECT_NEAR(first[3 * 2 + 1], hh, 1e-3);       // charge 0: on the face
    EXPECT_NEAR(second[3 * 2 + 1], hh + 30, 1e-3);  // charge 60 × 0.5
  });
}

}  // namespace
