#include "TPad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "RootPrimitiveCleanup.h"
#include "TCanvas.h"
#include "TF1.h"
#include "TGraph.h"
#include "TH1.h"
#include "TList.h"
#include "TVirtualViewer3D.h"

ClassImp(TVirtualPad)
ClassImp(TPad)

// ---- gPad and the hooks through which objects reach the current pad --------------------

namespace {

// Draw(): records the object in the current pad, making the default canvas "c1" when there
// is none. A histogram replaces the pad's contents unless drawn "same"; a graph with axes
// ("a") likewise.
void AppendToCurrentPad(TObject* obj, Option_t* option) {
  TVirtualPad* pad = gPad;
  if (!pad) {
    ::Info("TCanvas::MakeDefCanvas", " created default TCanvas with name c1");
    pad = new TCanvas("c1", "c1", 700, 500);
  }
  TString opt = option ? option : "";
  opt.ToLower();
  if (dynamic_cast<TH1*>(obj) && !opt.Contains("same")) pad->Clear();
  if (dynamic_cast<TGraph*>(obj) && opt.Contains("a")) pad->Clear();
  pad->Add(obj, option);
}

struct InstallPadHooks {
  InstallPadHooks() {
    TObject::SetAppendPadHook(&AppendToCurrentPad);
    ROOT::Internal::SetPrimitiveCleanup(&TPad::RemoveFromAllPads);
  }
} gInstallPadHooks;

// Never destroyed: pads that are static objects unregister during exit.
std::vector<TPad*>& AllPads() {
  static auto* pads = new std::vector<TPad*>;
  return *pads;
}

}  // namespace

TVirtualPad*& TVirtualPad::Pad() {
  static TVirtualPad* current = nullptr;
  return current;
}

TVirtualPad::~TVirtualPad() = default;

// ---- TPad -------------------------------------------------------------------------------

TPad::TPad() { Register(); }

TPad::TPad(const char* name, const char* title, Double_t xlow, Double_t ylow, Double_t xup, Double_t yup,
           Color_t color, Short_t, Short_t)
    : TVirtualPad(name, title), fXlowNDC(xlow), fYlowNDC(ylow), fWNDC(xup - xlow), fHNDC(yup - ylow) {
  if (xlow < 0 || xlow > 1 || xup < 0 || xup > 1 || ylow < 0 || ylow > 1 || yup < 0 || yup > 1 || xlow >= xup ||
      ylow >= yup) {
    Error("TPad", "illegal pad position [%g, %g] x [%g, %g]", xlow, xup, ylow, yup);
  }
  fMother = gPad;
  fCanvas = fMother ? fMother->GetCanvas() : nullptr;
  SetFillColor(color >= 0 ? color : 0);
  Register();
}

void TPad::Register() {
  fPrimitives = new TList();
  AllPads().push_back(this);
}

TPad::~TPad() {
  Clear();
  delete fViewer3D;
  fViewer3D = nullptr;
  delete fPrimitives;
  fPrimitives = nullptr;
  auto& pads = AllPads();
  pads.erase(std::remove(pads.begin(), pads.end(), this), pads.end());
  // A pad deleted by its owner leaves its mother's list (when the mother still exists).
  auto* mother = dynamic_cast<TPad*>(fMother);
  if (mother && std::find(pads.begin(), pads.end(), mother) != pads.end() && mother->fPrimitives)
    mother->fPrimitives->Remove(this);
  else if (mother && std::find(pads.begin(), pads.end(), mother) == pads.end())
    fMother = nullptr;
  if (gPad == this) gPad = fMother;
}

void TPad::RemoveFromAllPads(TObject* obj) {
  for (TPad* pad : AllPads()) {
    while (pad->fPrimitives && pad->fPrimitives->Remove(obj)) {
    }
  }
}

TVirtualPad* TPad::cd(Int_t subpadnumber) {
  if (subpadnumber == 0) {
    gPad = this;
    return this;
  }
  TVirtualPad* sub = GetPad(subpadnumber);
  return sub ? sub->cd() : nullptr;
}

TVirtualPad* TPad::GetPad(Int_t subpadnumber) const {
  for (TObject* obj : *fPrimitives) {
    auto* pad = dynamic_cast<TPad*>(obj);
    if (pad && pad->GetNumber() == subpadnumber) return pad;
  }
  return nullptr;
}

TObject* TPad::GetPrimitive(const char* name) const { return fPrimitives->FindObject(name); }

void TPad::Add(TObject* obj, Option_t* option) {
  if (!obj) return;
  fPrimitives->Add(obj, option ? option : "");
  obj->SetBit(kMustCleanup);
  Modified();
}

TVirtualViewer3D* TPad::GetViewer3D(Option_t* type) {
  const TString t = type ? type : "";
  if ((t == "ogl" || t == "gl") && !fViewer3D) fViewer3D = new TGLViewer(this);
  return fViewer3D;
}

void TPad::Update() {
  std::vector<TPad*> subs;
  for (TObject* obj : *fPrimitives)
    if (auto* pad = dynamic_cast<TPad*>(obj)) subs.push_back(pad);
  for (TPad* pad : subs) pad->Update();
  fModified = kFALSE;
  const Double_t range[4] = {GetUxmin(), GetUxmax(), GetUymin(), GetUymax()};
  if (fPainted && std::equal(range, range + 4, fPaintedRange)) return;
  std::copy(range, range + 4, fPaintedRange);
  fPainted = kTRUE;
  Emit("RangeChanged()");
}

void TPad::GetFramePixels(Int_t& left, Int_t& top, Int_t& right, Int_t& bottom) const {
  left = XtoAbsPixel(GetUxmin());
  right = XtoAbsPixel(GetUxmax());
  top = YtoAbsPixel(GetUymax());
  bottom = YtoAbsPixel(GetUymin());
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

void TPad::Clear(Option_t*) {
  if (!fPrimitives) return;
  // Take the entries first: deleting a sub-pad removes it from this list.
  std::vector<TObject*> owned;
  for (TObject* obj : *fPrimitives) {
    auto* pad = dynamic_cast<TPad*>(obj);
    if ((pad && pad->fMother == this) || obj->TestBit(kCanDelete)) owned.push_back(obj);
  }
  fPrimitives->Clear();
  for (TObject* obj : owned) {
    if (gPad == obj) gPad = this;
    delete obj;
  }
  Modified();
}

void TPad::Divide(Int_t nx, Int_t ny, Float_t xmargin, Float_t ymargin, Int_t color) {
  if (nx <= 0) nx = 1;
  if (ny <= 0) ny = 1;
  TVirtualPad* saved = gPad;
  cd();
  const Double_t dx = 1.0 / nx, dy = 1.0 / ny;
  Int_t n = 0;
  for (Int_t iy = 0; iy < ny; ++iy) {
    const Double_t y2 = 1 - iy * dy - ymargin;
    const Double_t y1 = std::max(0.0, y2 - dy + 2 * ymargin);
    for (Int_t ix = 0; ix < nx; ++ix) {
      const Double_t x1 = ix * dx + xmargin;
      const Double_t x2 = x1 + dx - 2 * xmargin;
      if (x1 > x2 || y1 > y2) continue;
      ++n;
      const TString name = TString::Format("%s_%d", GetName(), n);
      auto* pad = new TPad(name.Data(), name.Data(), x1, y1, x2, y2, color ? Color_t(color) : GetFillColor());
      pad->SetNumber(n);
      Add(pad, "");
    }
  }
  if (saved) saved->cd();
  else gPad = nullptr;
  Modified();
}

namespace {
std::string Escape(const char* text) {
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c) {
    switch (*c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *c;
    }
  }
  return out;
}
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
}  // namespace

// ---- Geometry -------------------------------------------------------------------------

void TPad::SetPad(Double_t xlow, Double_t ylow, Double_t xup, Double_t yup) {
  fXlowNDC = xlow;
  fYlowNDC = ylow;
  fWNDC = xup - xlow;
  fHNDC = yup - ylow;
  Modified();
}

void TPad::SetMargin(Float_t left, Float_t right, Float_t bottom, Float_t top) {
  fLeftMargin = left;
  fRightMargin = right;
  fBottomMargin = bottom;
  fTopMargin = top;
}

void TPad::Range(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
  if (!(x1 < x2) || !(y1 < y2)) {
    Error("Range", "illegal world coordinates range: x1=%g, y1=%g, x2=%g, y2=%g", x1, y1, x2, y2);
    return;
  }
  fRangeX1 = x1;
  fRangeY1 = y1;
  fRangeX2 = x2;
  fRangeY2 = y2;
  fRangeSet = kTRUE;
  Modified();
}

Int_t TPad::GetWw() const { return fCanvas && fCanvas != this ? fCanvas->GetWw() : 700; }
Int_t TPad::GetWh() const { return fCanvas && fCanvas != this ? fCanvas->GetWh() : 500; }

void TPad::GetAbsPixelBox(Double_t& x, Double_t& y, Double_t& w, Double_t& h) const {
  // Absolute NDC box through the chain of mothers.
  double ax = 0, ay = 0, aw = 1, ah = 1;
  std::vector<const TPad*> chain;
  for (const TPad* p = this; p && p != static_cast<const TPad*>(GetCanvas()); p = dynamic_cast<const TPad*>(p->fMother))
    chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    ax += (*it)->fXlowNDC * aw;
    ay += (*it)->fYlowNDC * ah;
    aw *= (*it)->fWNDC;
    ah *= (*it)->fHNDC;
  }
  const double cw = GetWw(), ch = GetWh();
  x = ax * cw;
  w = aw * cw;
  h = ah * ch;
  y = (1 - ay - ah) * ch;
}

void TPad::WriteSVG(std::ostream& out) const {
  double x0, y0, w, h;
  GetAbsPixelBox(x0, y0, w, h);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(w) << "\" height=\"" << Num(h)
      << "\" viewBox=\"0 0 " << Num(w) << " " << Num(h) << "\" font-family=\"Helvetica, Arial, sans-serif\">\n"
      << "<title>" << Escape(GetTitle()) << "</title>\n";
  PaintSVG(out, 0, 0, w, h);  // the element's own pixel box starts at its top left
  out << "</svg>\n";
}

void TPad::SaveAs(const char* filename, Option_t*) const {
  const TString file = filename && *filename ? TString(filename) : TString(GetName()) + ".svg";
  if (!file.EndsWith(".svg", TString::kIgnoreCase)) {
    Error("SaveAs", "cannot write \"%s\": only SVG (.svg) is supported in batch", file.Data());
    return;
  }
  std::ofstream out(file.Data());
  if (!out) {
    Error("SaveAs", "cannot open \"%s\" for writing", file.Data());
    return;
  }
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  WriteSVG(out);
  out.close();
  if (!out) {
    Error("SaveAs", "error writing \"%s\"", file.Data());
    return;
  }
  ::Info("TCanvas::Print", "SVG file %s has been created", file.Data());
}
