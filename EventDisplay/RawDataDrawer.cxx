#include "EventDisplay/RawDataDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "BadChanList/BadChanList.h"
#include "CMap/CMap.h"
#include "DAQChannelMap/HardwareDisplay.h"
#include "EventDisplay/ColorScaleTable.h"
#include "EventDisplay/GeoTransform.h"
#include "EventDisplay/HitTower.h"
#include "EventDisplay/func/Crossings.h"
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "EventDisplayServices/RawDrawingOptions.h"
#include "EventDisplayServices/SliceNavigator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "RecoBaseHit/CellHit.h"
#include "TH1F.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "nutools/EventDisplayBase/View2D.h"
#include "nutools/EventDisplayBase/View3D.h"

namespace evd {

namespace {

int32_t Tdc(const rawdata::RawDigit& d) { return d.NTDC() ? d.TDC() : 0; }

uint64_t AdcTdcKey(int16_t adc, int32_t tdc)
{
  return (static_cast<uint64_t>(static_cast<uint16_t>(adc)) << 32) | static_cast<uint32_t>(tdc);
}

void writeErrMsg(const char* operation, const cet::exception& e)
{
  std::cout << "RawDataDrawer::" << operation << " failed with message:\n" << e.what() << std::endl;
}

// The navigator's selected hits (Part 2 of the drawing calls): in full-event mode, or with the
// other slices not dimmed, all offered slices; otherwise the current one.
template <class F>
void ForSelectedHits(const art::Event& evt, F&& f)
{
  art::ServiceHandle<evd::SliceNavigator> nav;
  const std::vector<const rb::Cluster*> slices = nav->SlicesToNavigate(evt);
  for (size_t i = 0; i < slices.size(); ++i) {
    if (nav->DimOthers() && !nav->FullEventMode() && nav->CurrentSliceIndex() != static_cast<int>(i)) continue;
    for (const art::Ptr<rb::CellHit>& h : slices[i]->XCells()) f(*h);
    for (const art::Ptr<rb::CellHit>& h : slices[i]->YCells()) f(*h);
  }
}

// The scale figure's outlines in its own units.
struct FigurePoint {
  double u, v;
};
const std::vector<FigurePoint> kFigure[3] = {
    {{406, -618}, {392, -576}, {481, -509}, {511, -403}, {444, -385}, {451, -495}, {451, -618}, {429, -617}},
    {{537, -414}, {535, -394}, {552, -309}, {550, -228}, {462, -239}, {401, -290}, {453, -345}, {447, -363}},
    {{479, -394}, {504, -221}, {493, -220}, {478, -212}, {473, -181}, {491, -165}, {521, -174}, {522, -211}, {504, -221}}};

}  // namespace

struct RawDataDrawer::Selection {
  bool dim = false;  // whether slice dimming applies at all
  int colorMode = RawDrawingOptions::kCOLOR_BY_CHARGE;
  std::vector<uint64_t> adcTdc;  // sorted
  bool Has(uint64_t key) const { return std::binary_search(adcTdc.begin(), adcTdc.end(), key); }
  static Selection Make(const art::Event& evt)
  {
    Selection s;
    art::ServiceHandle<evd::SliceNavigator> nav;
    s.dim = nav->DimHits() || nav->DimOthers();
    s.colorMode = art::ServiceHandle<evd::RawDrawingOptions>()->fColor;
    if (s.dim) {
      size_t n = 0;
      for (const rb::Cluster* slice : nav->SlicesToNavigate(evt)) n += slice->NCell();
      s.adcTdc.reserve(n);
      ForSelectedHits(evt, [&](const rb::CellHit& h) { s.adcTdc.push_back(AdcTdcKey(h.ADC(), Tdc(h))); });
      std::sort(s.adcTdc.begin(), s.adcTdc.end());
    }
    return s;
  }
};

int RawDataDrawer::GetRawDigits(const art::Event& evt, const std::string& label, const std::string& instance,
                                std::vector<const rawdata::RawDigit*>& digits)
{
  digits.clear();
  std::vector<const rawdata::RawDigit*> found;
  try {
    art::Handle<std::vector<rawdata::RawDigit>> handle;
    evt.getByLabel(label, instance, handle);
    for (const rawdata::RawDigit& d : *handle) found.push_back(&d);  // an invalid handle throws
  }
  catch (const cet::exception&) {
    std::cout << "int evd::RawDataDrawer::GetRawDigits(const art::Event&, const string&, const string&, "
                 "std::vector<const rawdata::RawDigit*>&): Did not find RawDigits with\""
              << label << "\" label trying all labels\n";
    found.clear();
    std::vector<art::Handle<std::vector<rawdata::RawDigit>>> all;
    evt.getManyByType(all);
    for (const auto& h : all)
      if (h.isValid())
        for (const rawdata::RawDigit& d : *h) found.push_back(&d);
    if (all.empty())
      writeErrMsg("GetRawDigits", cet::exception("RawDataDrawer") << "no std::vector<rawdata::RawDigit> in the event\n");
  }
  digits = std::move(found);
  if (art::ServiceHandle<evd::RawDrawingOptions>()->fRawDrawingOpt & RawDrawingOptions::kMASK_BAD_CHANNELS)
    art::ServiceHandle<chaninfo::BadChanList>()->Apply(digits);
  return static_cast<int>(digits.size());
}

int RawDataDrawer::GetRawTrigger(const art::Event& evt, art::PtrVector<rawdata::RawTrigger>& trigger)
{
  trigger.clear();
  try {
    std::vector<art::Handle<std::vector<rawdata::RawTrigger>>> all;
    evt.getManyByType(all);
    for (const auto& h : all)
      for (size_t i = 0; i < h->size(); ++i) trigger.push_back(art::Ptr<rawdata::RawTrigger>(h, i));
  }
  catch (const cet::exception& e) {
    writeErrMsg("GetRawTrigger", e);
    trigger.clear();
  }
  return static_cast<int>(trigger.size());
}

bool RawDataDrawer::DimFiltered(const rawdata::RawDigit* digit, const std::vector<rawdata::RawDigit>& selected)
{
  art::ServiceHandle<evd::SliceNavigator> nav;
  if (!nav->DimHits() && !nav->DimOthers()) return false;
  for (const rawdata::RawDigit& s : selected)
    if (s.ADC() == digit->ADC() && Tdc(s) == Tdc(*digit)) return false;
  return true;
}

int RawDataDrawer::HitColor(const rawdata::RawDigit* digit, const std::vector<rawdata::RawDigit>& selected)
{
  const double t = Tdc(*digit) * kUSEC_PER_TDC, q = digit->ADC();
  const int tc = ColorScaleTable::RawT().GetColor(t), qc = ColorScaleTable::RawQ().GetColor(q);
  if (tc == kDimColor || qc == kDimColor || DimFiltered(digit, selected)) return kDimColor;
  const int mode = art::ServiceHandle<evd::RawDrawingOptions>()->fColor;
  return mode == RawDrawingOptions::kCOLOR_BY_CHARGE ? qc : mode == RawDrawingOptions::kCOLOR_BY_TIME ? tc : 1;
}

// HitColor with the selection as a set (same colours).
int RawDataDrawer::Color(const rawdata::RawDigit& digit, const Selection& selection)
{
  const int32_t tdc = Tdc(digit);
  const double t = tdc * kUSEC_PER_TDC, q = digit.ADC();
  const int tc = ColorScaleTable::RawT().GetColor(t), qc = ColorScaleTable::RawQ().GetColor(q);
  if (tc == kDimColor || qc == kDimColor) return kDimColor;
  if (selection.dim && !selection.Has(AdcTdcKey(digit.ADC(), tdc))) return kDimColor;
  const int mode = selection.colorMode;
  return mode == RawDrawingOptions::kCOLOR_BY_CHARGE ? qc : mode == RawDrawingOptions::kCOLOR_BY_TIME ? tc : 1;
}

double RawDataDrawer::ScaleFactor(double, double q)
{
  art::ServiceHandle<evd::RawDrawingOptions> raw;
  double s = raw->fScaleFactor;
  if (raw->fRawDrawingOpt & RawDrawingOptions::kSCALE_HITS_BY_CHARGE) s *= 3 * std::sqrt(q / 4096);
  return s;
}

void RawDataDrawer::FillTQHisto(const art::Event& evt, TH1F* thisto, TH1F* qhisto)
{
  art::ServiceHandle<evd::RawDrawingOptions> raw;
  if (raw->fWhichHits != RawDrawingOptions::kRAW_HITS) return;
  for (size_t m = 0; m < raw->fRawDigitsModules.size(); ++m) {
    std::vector<const rawdata::RawDigit*> digits;
    GetRawDigits(evt, raw->fRawDigitsModules[m], raw->fRawDigitsInstances[m], digits);
    for (const rawdata::RawDigit* d : digits) {
      const double t = Tdc(*d) * kUSEC_PER_TDC;
      if (thisto) thisto->Fill(t);
      if (qhisto && raw->fTimeRange[0] < t && t < raw->fTimeRange[1]) qhisto->Fill(d->ADC());
    }
  }
}

void RawDataDrawer::RawDigitHardware(const art::Event& evt, evdb::View2D* view)
{
  art::ServiceHandle<evd::RawDrawingOptions> raw;
  if (raw->fWhichHits != RawDrawingOptions::kRAW_HITS || !view) return;
  art::ServiceHandle<evd::GeometryDrawingOptions> geoOpt;
  art::ServiceHandle<geo::Geometry> geom;
  daqchannelmap::HardwareDisplay hw;
  hw.SetupDet(geom->DetId());
  const Selection selection = Selection::Make(evt);
  const bool outline = geoOpt->fOutline & GeometryDrawingOptions::kOUTLINE_CELLS;
  for (size_t m = 0; m < raw->fRawDigitsModules.size(); ++m) {
    std::vector<const rawdata::RawDigit*> digits;
    GetRawDigits(evt, raw->fRawDigitsModules[m], raw->fRawDigitsInstances[m], digits);
    for (const rawdata::RawDigit* d : digits) {
      const uint32_t c = d->DaqChannel();
      unsigned x, y;
      hw.DAQToXY((c >> 22) & 0x3F, (c >> 16) & 0x3F, (c >> 8) & 0xFF, c & 0xFF, x, y);
      const double t = Tdc(*d) * kUSEC_PER_TDC;
      double q = d->ADC();
      if (q <= 0) q = 1;
      const int color = Color(*d, selection);
      if ((raw->fRawDrawingOpt & RawDrawingOptions::kSUPPRESS_GHOSTED_HITS) && color == kDimColor) continue;
      const double s = ScaleFactor(t, q);
      TBox& b = view->AddBox(x - s / 2, y - s / 2, x + s / 2, y + s / 2);
      b.SetFillStyle(1001);
      b.SetFillColor(color);
      b.SetBit(kCannotPick);
      if (outline) {
        TBox& o = view->AddBox(x - s / 2, y - s / 2, x + s / 2, y + s / 2);
        o.SetFillStyle(0);
        o.SetLineColor(color == kDimColor ? 17 : 14);
        o.SetBit(kCannotPick);
      }
    }
  }
  // The grid: the vertical set closes the right edge, the horizontal set has no top line.
  for (unsigned i = 0; i <= hw.fNdiblocks * hw.fNfebCols; ++i) {
    const double x = hw.fNpixCols * double(i) - 0.5;
    TLine& l = view->AddLine(x, -0.5, x, hw.fYmax - 0.5);
    l.SetLineStyle(1), l.SetLineWidth(1), l.SetLineColor(i % hw.fNfebCols == 0 ? 38 : 33);
    l.SetBit(kCannotPick);
  }
  for (unsigned i = 0; i < (hw.fNdcmTop + hw.fNdcmSide) * hw.fNfebRows; ++i) {
    const double y = hw.fNpixRows * double(i) - 0.5;
    TLine& l = view->AddLine(-0.5, y, hw.fXmax - 0.5, y);
    l.SetLineStyle(1), l.SetLineWidth(1), l.SetLineColor(i % hw.fNfebRows == 0 ? 38 : 33);
    l.SetBit(kCannotPick);
  }
  char buf[16];
  for (unsigned d = 1; d <= hw.fNdiblocks; ++d) {
    unsigned x, y;
    hw.DAQToXY(d, 1, 0, 0, x, y);
    std::snprintf(buf, sizeof buf, "DB%.2u", d);
    TText& t = view->AddText(x, -1, buf);
    t.SetTextSize(0.04), t.SetTextAlign(13);
  }
  for (unsigned k = 1; k <= hw.fNdcmTop + hw.fNdcmSide; ++k) {
    unsigned x, y;
    hw.DAQToXY(1, k, 32, 0, x, y);
    std::snprintf(buf, sizeof buf, "DCM%.2u", k);
    TText& t = view->AddText(-1, y, buf);
    t.SetTextSize(0.04), t.SetTextAlign(31);
  }
}

void RawDataDrawer::RawDigit2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::RawDrawingOptions> raw;
  if (raw->fWhichHits != RawDrawingOptions::kRAW_HITS) return;
  art::ServiceHandle<evd::GeometryDrawingOptions> geoOpt;
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<cmap::CMap> cmap;
  const Selection selection = Selection::Make(evt);
  fXmin = fYmin = fZmin = 9e9;
  fXmax = fYmax = fZmax = -9e9;
  const bool outline = geoOpt->fOutline & GeometryDrawingOptions::kOUTLINE_CELLS;
  for (size_t m = 0; m < raw->fRawDigitsModules.size(); ++m) {
    std::vector<const rawdata::RawDigit*> digits;
    GetRawDigits(evt, raw->fRawDigitsModules[m], raw->fRawDigitsInstances[m], digits);
    for (const rawdata::RawDigit* d : digits) {
      const unsigned plane = cmap->GetPlane(d), cellNumber = cmap->GetCell(d);
      if (plane >= geom->NPlanes()) {
        std::cerr << "*- Illegal plane number " << plane << " DaqChannel = " << std::hex << d->DaqChannel() << std::dec
                  << "\n";
        continue;
      }
      const geo::PlaneGeo* p = geom->Plane(plane);
      if (cellNumber >= p->Ncells()) {
        std::cerr << "*- Illegal cell number " << cellNumber << " in plane " << plane << "*- DaqChannel = " << std::hex
                  << d->DaqChannel() << std::dec << "\n";
        continue;
      }
      const geo::CellGeo* cell = p->Cell(static_cast<int>(cellNumber));
      const double hd = cell->HalfD(), hw = cell->HalfW();
      double xyz[3];
      cell->GetCenter(xyz);
      GeoTransform::XYZ(xyz);
      const bool xview = p->View() == geo::kX;
      if (xview) fXmin = std::min(fXmin, xyz[0]), fXmax = std::max(fXmax, xyz[0]);
      else fYmin = std::min(fYmin, xyz[1]), fYmax = std::max(fYmax, xyz[1]);
      fZmin = std::min(fZmin, xyz[2]), fZmax = std::max(fZmax, xyz[2]);
      evdb::View2D* view = xview ? xzview : yzview;
      if (!view) continue;
      const double t = Tdc(*d) * kUSEC_PER_TDC;
      double q = d->ADC();
      if (q <= 0) q = 100;
      const int color = Color(*d, selection);
      if ((raw->fRawDrawingOpt & RawDrawingOptions::kSUPPRESS_GHOSTED_HITS) && color == kDimColor) continue;
      const double s = ScaleFactor(t, q), z = xyz[2], u = xview ? xyz[0] : xyz[1];
      TBox& b = view->AddBox(z - s * hd, u - s * hw, z + s * hd, u + s * hw);
      b.SetFillStyle(1001);
      b.SetFillColor(color);
      b.SetBit(kCannotPick);
      if (outline) {
        TBox& o = view->AddBox(z - hd, u - hw, z + hd, u + hw);
        o.SetFillStyle(0);
        o.SetLineColor(color == kDimColor ? 17 : 14);
        o.SetBit(kCannotPick);
      }
    }
  }
}

void RawDataDrawer::RawDigit3D(const art::Event& evt, evdb::View3D* view)
{
  art::ServiceHandle<evd::RawDrawingOptions> raw;
  if (raw->fWhichHits != RawDrawingOptions::kRAW_HITS || !view) return;
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<cmap::CMap> cmap;
  const Selection selection = Selection::Make(evt);
  HitTower towers;
  towers.fQscale = 25.0 / 506.0;
  const double detHW = geom->DetHalfWidth(), detHH = geom->DetHalfHeight(), detL = geom->DetLength();
  struct Digit {
    const rawdata::RawDigit* d;
    unsigned plane, cell;
    geo::View_t view;
    double pos[3], dpos[3];
    double t, q;
    int color;
  };
  for (size_t m = 0; m < raw->fRawDigitsModules.size(); ++m) {
    std::vector<const rawdata::RawDigit*> raws;
    GetRawDigits(evt, raw->fRawDigitsModules[m], raw->fRawDigitsInstances[m], raws);
    // Digits on cells of the geometry only, in list order.
    std::vector<Digit> digits;
    digits.reserve(raws.size());
    for (const rawdata::RawDigit* d : raws) {
      Digit g{d, cmap->GetPlane(d), cmap->GetCell(d), geo::kX, {}, {}, Tdc(*d) * kUSEC_PER_TDC, double(d->ADC()), 0};
      if (g.plane >= geom->NPlanes() || g.cell >= geom->Plane(g.plane)->Ncells()) continue;
      geom->CellInfo(g.plane, g.cell, &g.view, g.pos, g.dpos);
      g.color = Color(*d, selection);
      digits.push_back(g);
    }
    // Region of the undimmed digits, widened by 75 cm and kept inside the detector.
    double xmin = 9.9e100, ymin = 9.9e100, zmin = 9.9e100, xmax = -9.9e100, ymax = -9.9e100, zmax = -9.9e100;
    for (const Digit& g : digits) {
      if (g.color == kDimColor) continue;
      if (g.view == geo::kX) xmin = std::min(xmin, g.pos[0]), xmax = std::max(xmax, g.pos[0]);
      if (g.view == geo::kY) ymin = std::min(ymin, g.pos[1]), ymax = std::max(ymax, g.pos[1]);
      zmin = std::min(zmin, g.pos[2]), zmax = std::max(zmax, g.pos[2]);
    }
    xmin -= 75, ymin -= 75, zmin -= 75, xmax += 75, ymax += 75, zmax += 75;
    xmax = std::min(xmax, detHW), xmin = std::max(xmin, -detHW);
    ymax = std::min(ymax, detHH), ymin = std::max(ymin, -detHH);
    zmin = std::max(zmin, 0.0), zmax = std::min(zmax, detL);

    // Crossing markers (dimmed digits included), in the pairs' (i, j) order.
    std::vector<CrossingDigit> forCrossings;
    forCrossings.reserve(digits.size());
    for (const Digit& g : digits) forCrossings.push_back({g.plane, g.view == geo::kX ? 0 : 1, g.t, g.q});
    for (const Crossing& c : FindCrossings(forCrossings, geom->NPlanes())) {
      const Digit& a = digits[c.i];
      const Digit& b = digits[c.j];
      const Digit& xd = a.view == geo::kX ? a : b;
      const Digit& yd = a.view == geo::kX ? b : a;
      TPolyMarker3D& pm = view->AddPolyMarker3D(1, a.color, 7, 10 * std::sqrt(c.qavg / 200));
      pm.SetPoint(0, xd.pos[0], yd.pos[1], 0.5 * (a.pos[2] + b.pos[2]));
    }

    // Cell rectangles on the floor (X view) and the +x wall (Y view); towers.
    for (const Digit& g : digits) {
      if (g.color == kDimColor) continue;
      const double q = g.q <= 0 ? 100 : g.q;
      const bool xv = g.view == geo::kX;
      towers.AddHit(xv ? 0 : 1, g.plane, g.cell, float(xv ? g.pos[0] : g.pos[1]), float(g.pos[2]), float(q), float(g.t));
      TPolyLine3D& r = view->AddPolyLine3D(5, g.color, 1, 1);
      const double u = xv ? g.pos[0] : g.pos[1], du = xv ? g.dpos[0] : g.dpos[1], z = g.pos[2], dz = g.dpos[2];
      const double corners[5][2] = {{u - du, z - dz}, {u + du, z - dz}, {u + du, z + dz}, {u - du, z + dz}, {u - du, z - dz}};
      for (int k = 0; k < 5; ++k) {
        if (xv) r.SetPoint(k, corners[k][0], ymin, corners[k][1]);
        else r.SetPoint(k, xmax, corners[k][0], corners[k][1]);
      }
    }
    if (raw->fHit3DStyle & RawDrawingOptions::kHIT3D_TOWERS) towers.Draw(view);

    TPolyLine3D& floor = view->AddPolyLine3D(5, kDimColor, 1, 1);
    floor.SetPoint(0, xmin + 10, ymin, zmin);
    floor.SetPoint(1, xmin + 10, ymin, zmax);
    floor.SetPoint(2, xmax - 10, ymin, zmax);
    floor.SetPoint(3, xmax - 10, ymin, zmin);
    floor.SetPoint(4, xmin + 10, ymin, zmin);
    TPolyLine3D& wall = view->AddPolyLine3D(5, kDimColor, 1, 1);
    wall.SetPoint(0, xmax, ymin + 10, zmin);
    wall.SetPoint(1, xmax, ymin + 10, zmax);
    wall.SetPoint(2, xmax, ymax - 10, zmax);
    wall.SetPoint(3, xmax, ymax - 10, zmin);
    wall.SetPoint(4, xmax, ymin + 10, zmin);
  }
  StickFigure(view, -detHW, -detHH, 0);
}

void RawDataDrawer::StickFigure(evdb::View3D* view, double x, double y, double z)
{
  if (!view) return;
  double umin = 1e30, umax = -1e30, vmin = 1e30, vmax = -1e30;
  for (const auto& outline : kFigure)
    for (const FigurePoint& p : outline) {
      umin = std::min(umin, p.u), umax = std::max(umax, p.u);
      vmin = std::min(vmin, p.v), vmax = std::max(vmax, p.v);
    }
  const double s = 178 / std::fabs(vmax - vmin);
  const double a = x - std::fabs(umax - umin) * s - 2, b = y + 2;
  for (const auto& outline : kFigure) {
    TPolyLine3D& l = view->AddPolyLine3D(static_cast<int>(outline.size()), 432, 1, 2);
    for (size_t i = 0; i < outline.size(); ++i)
      l.SetPoint(static_cast<int>(i), a + (outline[i].u - umin) * s, b + (outline[i].v - vmin) * s, z);
  }
}

void RawDataDrawer::GetLimits(double* xmin, double* xmax, double* ymin, double* ymax, double* zmin, double* zmax)
{
  *xmin = fXmin, *xmax = fXmax, *ymin = fYmin, *ymax = fYmax, *zmin = fZmin, *zmax = fZmax;
}

}  // namespace evd
