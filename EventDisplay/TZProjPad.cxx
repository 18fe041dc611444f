#include "EventDisplay/TZProjPad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "Buttons.h"
#include "EventDisplay/GeoTransform.h"
#include "EventDisplay/GeometryDrawer.h"
#include "EventDisplay/RawDataDrawer.h"
#include "EventDisplay/RecoBaseDrawer.h"
#include "EventDisplay/SimulationDrawer.h"
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "EventDisplayServices/SliceNavigator.h"
#include "Geometry/Geometry.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBaseHit/CellHit.h"
#include "TPad.h"
#include "TVirtualX.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/View2D.h"

namespace evd {

// ---- THZoomable -------------------------------------------------------------------------

THZoomable::THZoomable(const char* name, const char* title, int nbinsx, double xlow, double xup, int nbinsy,
                       double ylow, double yup)
    : TH2F(name, title, nbinsx, xlow, xup, nbinsy, ylow, yup) {}

THZoomable::THZoomable(const THZoomable& other)
    : TH2F(other), fX1Box(other.fX1Box), fY1Box(other.fY1Box), fX2Box(other.fX2Box), fY2Box(other.fY2Box) {}

void THZoomable::UnZoom() {
  GetXaxis()->UnZoom();
  GetYaxis()->UnZoom();
}

void THZoomable::ExecuteEvent(int event, int px, int py) {
  TVirtualPad* pad = gPad;
  if (!pad) return;
  const double x = pad->AbsPixeltoX(px), y = pad->AbsPixeltoY(py);
  auto band = [&] {
    gVirtualX->DrawBox(pad->XtoAbsPixel(fX1Box), pad->YtoAbsPixel(fY1Box), pad->XtoAbsPixel(fX2Box),
                       pad->YtoAbsPixel(fY2Box), kHollow);
  };
  switch (event) {
    case kButton1Down:
      fX1Box = fX2Box = x;
      fY1Box = fY2Box = y;
      break;
    case kButton1Motion:
      band();  // erases the previous band (as an XOR drawing would)
      fX2Box = x;
      fY2Box = y;
      band();
      break;
    case kButton1Up:
      if (std::abs(static_cast<int>(x - fX1Box)) > 5 && std::abs(static_cast<int>(y - fY1Box)) > 5) {
        GetXaxis()->SetRangeUser(std::min(fX1Box, x), std::max(fX1Box, x));
        GetYaxis()->SetRangeUser(std::min(fY1Box, y), std::max(fY1Box, y));
      }
      pad->Modified();
      break;
    case kWheelUp: {
      const double ux1 = pad->GetUxmin(), ux2 = pad->GetUxmax(), uy1 = pad->GetUymin(), uy2 = pad->GetUymax();
      GetXaxis()->SetRangeUser(ux1 + (x - ux1) / 3, ux2 - (ux2 - x) / 3);
      GetYaxis()->SetRangeUser(uy1 + (y - uy1) / 3, uy2 - (uy2 - y) / 3);
      pad->Modified();
      pad->Update();
      break;
    }
    case kWheelDown: {
      const double ux1 = pad->GetUxmin(), ux2 = pad->GetUxmax(), uy1 = pad->GetUymin(), uy2 = pad->GetUymax();
      double x1 = ux1 - (x - ux1) / 4, x2 = ux2 + (ux2 - x) / 4;
      double y1 = uy1 - (y - uy1) / 4, y2 = uy2 + (uy2 - y) / 4;
      const double xmin = GetXaxis()->GetXmin(), xmax = GetXaxis()->GetXmax();
      const double ymin = GetYaxis()->GetXmin(), ymax = GetYaxis()->GetXmax();
      if (xmin > x1) x2 += xmin - x1;
      if (ymin > y1) y2 += ymin - y1;
      if (x2 > xmax) x1 -= x2 - xmax;
      if (y2 > ymax) y1 -= y2 - ymax;
      GetXaxis()->SetRangeUser(x1, x2);
      GetYaxis()->SetRangeUser(y1, y2);
      pad->Modified();
      pad->Update();
      break;
    }
    default:
      TH1::ExecuteEvent(event, px, py);
  }
}

// ---- TZProjPad --------------------------------------------------------------------------

TZProjPad::TZProjPad(const char* name, const char* title, double x1, double y1, double x2, double y2,
                     const char* opt)
    : DrawingPad(name, title, x1, y1, x2, y2),
      fLastRun(999999),
      fLastEvt(999999),
      fLastSlice(999999),
      fLastZoom(999999),
      fHisto(nullptr) {
  fPad->SetBit(64);
  fPad->SetBit(4096);
  fPad->cd();
  fXorY = opt && std::strcmp(opt, "y") == 0 ? 1 : 0;
  if (fXorY == 0)
    fPad->SetMargin(0.05, 0.01, 0.005, 0.11);
  else
    fPad->SetMargin(0.05, 0.01, 0.12, 0.005);
  LayoutHisto();
  fView = new evdb::View2D;
}

TZProjPad::~TZProjPad() {
  fPad->Clear();
  delete fHisto;
  delete fView;
}

void TZProjPad::LayoutHisto() {
  art::ServiceHandle<geo::Geometry> geom;
  GeometryStamp now = GeometryStamp::Loaded();
  if (fHisto && now == fGeometry) return;
  fGeometry = std::move(now);
  if (fGeometry.det == 0) return;
  fLastRun = fLastEvt = fLastSlice = 999999;
  art::ServiceHandle<evd::GeometryDrawingOptions> opt;
  const double L = geom->DetLength();
  double zlo = (1 - 1.015) * L, zhi = 1.015 * L;
  GeoTransform::Z(&zlo);
  GeoTransform::Z(&zhi);
  if (zlo > zhi) std::swap(zlo, zhi);
  const bool labels = opt->fLabel & 2;
  const char* title;
  if (fXorY == 0)
    title = !labels ? ";;x (cm)"
            : (opt->fFlip & 1) ? ";;#leftarrow west    x (cm)    east #rightarrow"
                               : ";;#leftarrow east    x (cm)    west #rightarrow";
  else
    title = !labels ? ";z (cm);y (cm)"
            : (opt->fFlip & 4) ? ";#leftarrow north    z (cm)    south #rightarrow;y (cm)"
                               : ";#leftarrow south    z (cm)    north #rightarrow;y (cm)";
  if (fHisto) {
    fPad->Clear();
    delete fHisto;
  }
  const double half = fXorY == 0 ? geom->DetHalfWidth() : geom->DetHalfHeight();
  const bool keep = TH1::AddDirectoryStatus();
  TH1::AddDirectory(kFALSE);
  fHisto = new THZoomable(fXorY == 0 ? "fTZXHisto" : "fTZYHisto", title, 2000, zlo, zhi, 1000, -1.035 * half,
                          1.035 * half);
  TH1::AddDirectory(keep);
  fHisto->GetYaxis()->CenterTitle();
  fHisto->GetYaxis()->SetNdivisions(505);
  fHisto->GetYaxis()->SetTitleOffset(0.5);
}

void TZProjPad::Draw(const char*) {
  fView->Clear();
  evdb::View2D* vx = fXorY == 0 ? fView : nullptr;
  evdb::View2D* vy = fXorY == 1 ? fView : nullptr;
  const art::Event* evt = evdb::EventHolder::Instance()->GetEvent();
  LayoutHisto();
  if (evt) {
    GeometryDrawer* g = GeometryDraw();
    g->DetOutline2D(*evt, vx, vy);
    g->DrawCells2D(*evt, vx, vy, -9.9e10, 9.9e10, -9.9e10, 9.9e10, -9.9e10, 9.9e10);
    g->DrawDCMBoxes(*evt, vx, vy);
    g->FiducialVolumeUser2D(*evt, vx, vy);
    g->DrawBadBoxes(*evt, vx, vy);
    SimulationDrawer* s = SimulationDraw();
    s->FLSHit2D(*evt, vx, vy);
    s->MCTruthVectors2D(*evt, vx, vy);
    s->MCTruthTrajectories2D(*evt, vx, vy);
    RawDataDraw()->RawDigit2D(*evt, vx, vy);
    RecoBaseDrawer* r = RecoBaseDraw();
    r->CellHit2D(*evt, vx, vy);
    g->DrawHighlightCell(*evt, vx, vy);
    r->Cluster2D(*evt, vx, vy);
    r->OfflineChans2D(*evt, vx, vy);
    r->HoughResult2D(*evt, vx, vy);
    r->Prong2D(*evt, vx, vy);
    r->Track2D(*evt, vx, vy);
    r->Vertex2D(*evt, vx, vy);
  }
  fPad->cd();
  fPad->Clear();
  art::ServiceHandle<evd::GeometryDrawingOptions> opt;
  const int grid = (opt->fOutline & 4) ? 1 : 0;
  fPad->SetGridx(grid);
  fPad->SetGridy(grid);
  LayoutHisto();
  if (!fHisto) return;
  fHisto->Draw(fXorY == 0 ? "X+" : "");
  if (evt) {
    art::ServiceHandle<evd::SliceNavigator> nav;
    const unsigned slice = static_cast<unsigned>(nav->CurrentSlice());
    const bool rezoom = evt->run() != fLastRun || evt->event() != fLastEvt || opt->fZoom != fLastZoom ||
                        (opt->fZoom == 3 && slice != fLastSlice);
    if (rezoom) {
      switch (opt->fZoom) {
        case 1: AutoZoom(); break;
        case 2: AutoZoomTruth(evt); break;
        case 3: AutoZoomSlice(evt); break;
        case 4: ShowPartial(); break;
        default: ShowFull();
      }
      fLastRun = evt->run();
      fLastEvt = evt->event();
      fLastSlice = slice;
      fLastZoom = opt->fZoom;
    }
  }
  fView->Draw();
}

void TZProjPad::GetZrange(int* first, int* last) const {
  *first = fHisto ? fHisto->GetXaxis()->GetFirst() : 0;
  *last = fHisto ? fHisto->GetXaxis()->GetLast() : 0;
}
void TZProjPad::GetWrange(int* first, int* last) const {
  *first = fHisto ? fHisto->GetYaxis()->GetFirst() : 0;
  *last = fHisto ? fHisto->GetYaxis()->GetLast() : 0;
}
void TZProjPad::SetZrange(int first, int last) {
  if (fHisto) fHisto->GetXaxis()->SetRange(first, last);
}
void TZProjPad::SetWrange(int first, int last) {
  if (fHisto) fHisto->GetYaxis()->SetRange(first, last);
}
void TZProjPad::GetZrangeCm(float* lo, float* hi) const {
  if (!fHisto) return;
  const TAxis* a = fHisto->GetXaxis();
  *lo = static_cast<float>(a->GetBinCenter(a->GetFirst()));
  *hi = static_cast<float>(a->GetBinCenter(a->GetLast()));
}
void TZProjPad::GetWrangeCm(float* lo, float* hi) const {
  if (!fHisto) return;
  const TAxis* a = fHisto->GetYaxis();
  *lo = static_cast<float>(a->GetBinCenter(a->GetFirst()));
  *hi = static_cast<float>(a->GetBinCenter(a->GetLast()));
}
void TZProjPad::SetZrangeCm(float lo, float hi) {
  if (fHisto) fHisto->GetXaxis()->SetRange(fHisto->GetXaxis()->FindBin(lo), fHisto->GetXaxis()->FindBin(hi));
}
void TZProjPad::SetWrangeCm(float lo, float hi) {
  if (fHisto) fHisto->GetYaxis()->SetRange(fHisto->GetYaxis()->FindBin(lo), fHisto->GetYaxis()->FindBin(hi));
}
void TZProjPad::GetZBoundCm(float* lo, float* hi) const {
  if (!fHisto) return;
  *lo = static_cast<float>(fHisto->GetXaxis()->GetXmin());
  *hi = static_cast<float>(fHisto->GetXaxis()->GetXmax());
}
void TZProjPad::GetWBoundCm(float* lo, float* hi) const {
  if (!fHisto) return;
  *lo = static_cast<float>(fHisto->GetYaxis()->GetXmin());
  *hi = static_cast<float>(fHisto->GetYaxis()->GetXmax());
}

void TZProjPad::AutoZoom() {
  double xmin, xmax, ymin, ymax, zmin, zmax;
  RawDataDraw()->GetLimits(&xmin, &xmax, &ymin, &ymax, &zmin, &zmax);
  AutoZoomHelper(xmin, xmax, ymin, ymax, zmin, zmax, 0.1);
}

void TZProjPad::AutoZoomTruth(const art::Event* evt) {
  std::set<geo::OfflineChan> chans;
  std::vector<art::Handle<std::vector<rb::CellHit>>> hits;
  evt->getManyByType(hits);
  for (const auto& h : hits)
    if (h.isValid())
      for (const rb::CellHit& c : *h) chans.insert(geo::OfflineChan(c.Plane(), c.Cell()));
  double xmin, xmax, ymin, ymax, zmin, zmax;
  SimulationDraw()->GetLimits(evt, xmin, xmax, ymin, ymax, zmin, zmax, chans);
  AutoZoomHelper(xmin, xmax, ymin, ymax, zmin, zmax, 0.05);
}

void TZProjPad::AutoZoomSlice(const art::Event* evt) {
  double xmin, xmax, ymin, ymax, zmin, zmax;
  art::ServiceHandle<evd::SliceNavigator>()->GetBounds(*evt, xmin, xmax, ymin, ymax, zmin, zmax);
  AutoZoomHelper(xmin, xmax, ymin, ymax, zmin, zmax, 0.05);
}

void TZProjPad::AutoZoomHelper(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax,
                               double safety) {
  if (!fHisto) return;
  const double dxy = std::max(xmax - xmin, ymax - ymin), dz = zmax - zmin;
  const double xavg = 0.5 * (xmin + xmax), yavg = 0.5 * (ymin + ymax);
  const double half = (0.5 + safety) * dxy;
  fHisto->GetXaxis()->SetRangeUser(zmin - safety * dz, zmax + safety * dz);
  if (fXorY == 0)
    fHisto->GetYaxis()->SetRangeUser(xavg - half, xavg + half);
  else
    fHisto->GetYaxis()->SetRangeUser(yavg - half, yavg + half);
}

void TZProjPad::ShowCorners(double zmaxLength) {
  if (!fHisto) return;
  art::ServiceHandle<geo::Geometry> geom;
  const double hw = geom->DetHalfWidth(), hh = geom->DetHalfHeight(), L = geom->DetLength();
  double lo[3] = {-1.035 * hw, -1.035 * hh, (1 - 1.015) * L};
  double hi[3] = {1.035 * hw, 1.035 * hh, 1.015 * zmaxLength};
  GeoTransform::XYZ(lo);
  GeoTransform::XYZ(hi);
  for (int i = 0; i < 3; ++i)
    if (lo[i] > hi[i]) std::swap(lo[i], hi[i]);
  fHisto->GetXaxis()->SetRangeUser(lo[2], hi[2]);
  fHisto->GetYaxis()->SetRangeUser(lo[fXorY], hi[fXorY]);
}

void TZProjPad::ShowFull() { ShowCorners(art::ServiceHandle<geo::Geometry>()->DetLength()); }
void TZProjPad::ShowPartial() { ShowCorners(art::ServiceHandle<evd::GeometryDrawingOptions>()->fZRange); }

}  // namespace evd
