#include "EventDisplay/GeometryDrawer.h"

#include <cstdio>
#include <map>

#include "BadChanList/BadChanList.h"
#include "CMap/CMap.h"
#include "EventDisplay/GeoTransform.h"
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventDisplayBase/View2D.h"
#include "nutools/EventDisplayBase/View3D.h"

namespace evd {

namespace {

void ClosedBox(evdb::View2D* view, double z1, double u1, double z2, double u2, int color, int width, int style)
{
  TPolyLine& p = view->AddPolyLine(5, color, width, style);
  p.SetPoint(0, z1, u1);
  p.SetPoint(1, z2, u1);
  p.SetPoint(2, z2, u2);
  p.SetPoint(3, z1, u2);
  p.SetPoint(4, z1, u1);
  p.SetBit(kCannotPick);
}

}  // namespace

void GeometryDrawer::DetOutline2D(const art::Event&, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::GeometryDrawingOptions> opt;
  if (!(opt->fOutline & GeometryDrawingOptions::kOUTLINE_DETECTOR)) return;
  art::ServiceHandle<geo::Geometry> geom;
  double lo[3] = {-geom->DetHalfWidth(), -geom->DetHalfHeight(), 0};
  double hi[3] = {geom->DetHalfWidth(), geom->DetHalfHeight(), geom->DetLength()};
  GeoTransform::XYZ(lo);
  GeoTransform::XYZ(hi);
  if (xzview) ClosedBox(xzview, lo[2], lo[0], hi[2], hi[0], 16, 2, 1);
  if (yzview) ClosedBox(yzview, lo[2], lo[1], hi[2], hi[1], 16, 2, 1);
}

void GeometryDrawer::DetOutline3D(const art::Event&, evdb::View3D* view)
{
  if (!view) return;
  art::ServiceHandle<geo::Geometry> geom;
  const double hw = geom->DetHalfWidth(), hh = geom->DetHalfHeight(), L = geom->DetLength();
  auto face = [&](int color, const double (&p)[4][3]) {
    TPolyLine3D& l = view->AddPolyLine3D(5, color, 2, 1);
    for (int i = 0; i < 5; ++i) l.SetPoint(i, p[i % 4][0], p[i % 4][1], p[i % 4][2]);
  };
  face(19, {{-hw, hh, 0}, {hw, hh, 0}, {hw, hh, L}, {-hw, hh, L}});
  face(10, {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, -hh, L}, {-hw, -hh, L}});
  face(10, {{-hw, hh, 0}, {-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}});
  face(19, {{hw, hh, 0}, {hw, -hh, 0}, {hw, -hh, L}, {hw, hh, L}});
  face(10, {{-hw, hh, 0}, {-hw, -hh, 0}, {-hw, -hh, L}, {-hw, hh, L}});
  auto segment = [&](double x1, double y1, double z1, double x2, double y2, double z2) {
    TPolyLine3D& l = view->AddPolyLine3D(2, 15, 1, 1);
    l.SetPoint(0, x1, y1, z1);
    l.SetPoint(1, x2, y2, z2);
  };
  // Each run draws its first line before testing its bound.
  double z = 0;
  do {
    segment(-hw, -hh, z, hw, -hh, z);
    segment(hw, -hh, z, hw, hh, z);
    z += 100;
  } while (z <= L);
  double x = 0;
  do segment(x, -hh, 0, x, -hh, L), x += 100;
  while (x <= hw);
  x = -100;
  do segment(x, -hh, 0, x, -hh, L), x -= 100;
  while (x >= -hw);
  double y = 0;
  do segment(hw, y, 0, hw, y, L), y += 100;
  while (y <= hh);
  y = -100;
  do segment(hw, y, 0, hw, y, L), y -= 100;
  while (y >= -hh);
}

void GeometryDrawer::FiducialVolumeUser2D(const art::Event&, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::GeometryDrawingOptions> opt;
  if (!(opt->fOutline & GeometryDrawingOptions::kOUTLINE_FIDUCIAL_USER) || opt->fFiducialBounds.size() != 6) return;
  const std::vector<float>& b = opt->fFiducialBounds;  // xlo ylo zlo xhi yhi zhi, as configured
  if (xzview) ClosedBox(xzview, b[2], b[0], b[5], b[3], 591, 2, 0);
  if (yzview) ClosedBox(yzview, b[2], b[1], b[5], b[4], 591, 2, 0);
}

void GeometryDrawer::DrawCells2D(const art::Event&, evdb::View2D* xzview, evdb::View2D* yzview, double xlo,
                                 double xhi, double ylo, double yhi, double zlo, double zhi)
{
  art::ServiceHandle<evd::GeometryDrawingOptions> opt;
  const bool cells = opt->fOutline & GeometryDrawingOptions::kOUTLINE_CELLS;
  const bool numbers = opt->fLabel & GeometryDrawingOptions::kLABEL_PLANECELL;
  if (!cells && !numbers) return;
  art::ServiceHandle<geo::Geometry> geom;
  for (unsigned p = 0; p < geom->NPlanes(); ++p) {
    const geo::PlaneGeo* plane = geom->Plane(p);
    const bool xview = plane->View() == geo::kX;
    evdb::View2D* view = xview ? xzview : plane->View() == geo::kY ? yzview : nullptr;
    if (!view) continue;
    for (unsigned c = 0; c < plane->Ncells(); ++c) {
      const geo::CellGeo* cell = plane->Cell(static_cast<int>(c));
      double xyz[3];
      cell->GetCenter(xyz);
      GeoTransform::XYZ(xyz);
      if (xyz[2] < zlo || xyz[2] > zhi) continue;
      if (xview ? (xyz[0] < xlo || xyz[0] > xhi) : (xyz[1] < ylo || xyz[1] > yhi)) continue;
      const double u = xview ? xyz[0] : xyz[1];
      const double z1 = xyz[2] - cell->HalfD(), z2 = xyz[2] + cell->HalfD(), u1 = u - cell->HalfW(), u2 = u + cell->HalfW();
      if (cells) {
        if (opt->fDimDisabled && art::ServiceHandle<chaninfo::BadChanList>()->IsBad(p, c)) {
          for (auto [a, b] : {std::pair{u1, u2}, std::pair{u2, u1}}) {
            TLine& l = view->AddLine(z1, a, z2, b);
            l.SetLineColor(opt->fDisabledColor), l.SetLineStyle(1), l.SetLineWidth(1);
            l.SetBit(kCannotPick);
          }
        }
        else {
          TBox& b = view->AddBox(z1, u1, z2, u2);
          b.SetFillStyle(0);
          b.SetLineColor(opt->fEnabledColor), b.SetLineStyle(1), b.SetLineWidth(1);
          b.SetBit(kCannotPick);
        }
      }
      if (numbers && p % 5 == 0)
        ShowCellAndPlaneNumbers(view, p, c, 0.5 * (z1 + z2), 0.5 * (z2 - z1), 0.5 * (u1 + u2), 0.5 * (u2 - u1));
    }
  }
}

void GeometryDrawer::ShowCellAndPlaneNumbers(evdb::View2D* view, int plane, int cell, double z, double dz, double u,
                                             double)
{
  auto text = [&](double x, double y, const char* s, int align) -> TText& {
    TText& t = view->AddText(x, y, s);
    t.SetTextFont(42), t.SetTextColor(33), t.SetTextSize(0.035), t.SetTextAlign(align);
    return t;
  };
  char buf[32];
  if (cell % 4 == 0) {
    std::snprintf(buf, sizeof buf, "%d-", cell);
    text(z - 1.1 * dz, u, buf, 32).SetBit(kCannotPick);
  }
  else if (cell % 4 == 3) {
    text(z - 1.1 * dz, u, "  -", 32).SetBit(kCannotPick);
    std::snprintf(buf, sizeof buf, "..%d..", plane);
    text(z + 1.6 * dz, u, buf, 22).SetTextAngle(-90);  // pickable: the plane can be picked
  }
}

void GeometryDrawer::DrawHighlightCell(const art::Event&, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::GeometryDrawingOptions> opt;
  art::ServiceHandle<geo::Geometry> geom;
  const geo::PlaneGeo* plane = nullptr;
  const geo::CellGeo* cell = nullptr;
  try {
    if (opt->fHighlightPlane < 0) return;
    plane = geom->Plane(static_cast<unsigned>(opt->fHighlightPlane));
    if (plane) cell = plane->Cell(opt->fHighlightCell);
  }
  catch (...) {
    return;
  }
  if (!plane || !cell) return;
  evdb::View2D* view = plane->View() != geo::kX ? yzview : xzview;
  if (!view) return;
  double xyz[3];
  cell->GetCenter(xyz);
  GeoTransform::XYZ(xyz);
  const double u = plane->View() == geo::kX ? xyz[0] : xyz[1];
  TBox& b = view->AddBox(xyz[2] - cell->HalfD(), u - cell->HalfW(), xyz[2] + cell->HalfD(), u + cell->HalfW());
  b.SetFillStyle(0);
  b.SetLineColor(632), b.SetLineStyle(1), b.SetLineWidth(3);
  b.SetBit(kCannotPick);
}

void GeometryDrawer::DrawDCMBoxes(const art::Event&, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::GeometryDrawingOptions> opt;
  if (!(opt->fOutline & GeometryDrawingOptions::kOUTLINE_DCMS)) return;
  // Process-wide on purpose: the first detector's boxes stay for the rest of the process.
  static std::map<unsigned int, double> xviewDCMxlo, xviewDCMxhi, xviewDCMzlo, xviewDCMzhi;
  static std::map<unsigned int, double> yviewDCMylo, yviewDCMyhi, yviewDCMzlo, yviewDCMzhi;
  static bool ifirst = true;
  art::ServiceHandle<geo::Geometry> geom;
  if (ifirst) {
    art::ServiceHandle<cmap::CMap> cmap;
    const daqchannelmap::DAQChannelMap* map = cmap->Map();
    const int det = geom->DetId();
    for (unsigned p = 0; p < geom->NPlanes(); ++p) {
      const unsigned ncells = geom->Plane(p)->Ncells();
      for (unsigned c = 0; c < ncells; ++c) {
        geo::View_t view;
        double pos[3], dpos[3];
        geom->CellInfo(p, c, &view, pos, dpos);
        const auto dchan = map->ToDChan(daqchannelmap::DAQChannelMap::encodeLChan(det, p, c));
        const unsigned key = daqchannelmap::DAQChannelMap::getDiBlock(dchan) * 1000 + daqchannelmap::DAQChannelMap::getDCM(dchan);
        const bool xv = view == geo::kX;
        auto& ulo = xv ? xviewDCMxlo : yviewDCMylo;
        auto& uhi = xv ? xviewDCMxhi : yviewDCMyhi;
        auto& zlo = xv ? xviewDCMzlo : yviewDCMzlo;
        auto& zhi = xv ? xviewDCMzhi : yviewDCMzhi;
        const int k = xv ? 0 : 1;
        auto [it, fresh] = ulo.try_emplace(key, 9e9);
        if (fresh) uhi[key] = -9e9, zlo[key] = 9e9, zhi[key] = -9e9;
        double& lo = it->second;
        double& hi = uhi[key];
        double& zl = zlo[key];
        double& zh = zhi[key];
        lo = std::min(lo, pos[k] - dpos[k]);
        hi = std::max(hi, pos[k] + dpos[k]);
        zl = std::min(zl, pos[2] - dpos[2]);
        zh = std::max(zh, pos[2] + dpos[2]);
      }
    }
    ifirst = false;
  }
  auto draw = [&](evdb::View2D* view, const std::map<unsigned, double>& ulo, std::map<unsigned, double>& uhi,
                  std::map<unsigned, double>& zlo, std::map<unsigned, double>& zhi, int k) {
    if (!view) return;
    for (const auto& [key, u1] : ulo) {
      double lo[3] = {0, 0, zlo[key]}, hi[3] = {0, 0, zhi[key]};
      lo[k] = u1;
      hi[k] = uhi[key];
      GeoTransform::XYZ(lo);
      GeoTransform::XYZ(hi);
      TBox& b = view->AddBox(lo[2], lo[k], hi[2], hi[k]);
      b.SetFillStyle(0);
      b.SetLineColor(408);
      b.SetBit(kCannotPick);
    }
  };
  draw(xzview, xviewDCMxlo, xviewDCMxhi, xviewDCMzlo, xviewDCMzhi, 0);
  draw(yzview, yviewDCMylo, yviewDCMyhi, yviewDCMzlo, yviewDCMzhi, 1);
}

void GeometryDrawer::DrawBadBoxes(const art::Event&, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::GeometryDrawingOptions> opt;
  if (!(opt->fOutline & GeometryDrawingOptions::kOUTLINE_BADBOX)) return;
  art::ServiceHandle<geo::LiveGeometry> live;
  auto draw = [&](evdb::View2D* view, bool yview, int n) {
    if (!view) return;
    for (int i = 0; i < n; ++i)
      ClosedBox(view, live->GetBadBoxCorner(yview, 3, i), live->GetBadBoxCorner(yview, 1, i),
                live->GetBadBoxCorner(yview, 4, i), live->GetBadBoxCorner(yview, 2, i), 632, 2, 0);
  };
  draw(xzview, false, xzview ? live->NumBadBoxesX() : 0);
  draw(yzview, true, yzview ? live->NumBadBoxesY() : 0);
}

}  // namespace evd
