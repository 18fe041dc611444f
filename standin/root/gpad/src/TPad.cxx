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

// ---- SVG rendering ------------------------------------------------------------------------

namespace {

// ROOT's colour indices: the basic ten, the colour wheel (base ± offset) and greys.
std::string ColorHex(Color_t index) {
  struct Rgb {
    double r, g, b;
  };
  static const Rgb kBasic[10] = {{1, 1, 1},       {0, 0, 0},       {1, 0, 0},          {0, 1, 0},
                                 {0, 0, 1},       {1, 1, 0},       {1, 0, 1},          {0, 1, 1},
                                 {0.35, 0.83, 0.33}, {0.35, 0.33, 0.85}};
  struct Wheel {
    int base;
    Rgb rgb;
  };
  static const Wheel kWheel[] = {{632, {1, 0, 0}},     {416, {0, 1, 0}},   {600, {0, 0, 1}},    {400, {1, 1, 0}},
                                 {616, {1, 0, 1}},     {432, {0, 1, 1}},   {800, {1, 0.6, 0}},  {820, {0.6, 1, 0}},
                                 {840, {0, 1, 0.6}},   {860, {0, 0.6, 1}}, {880, {0.6, 0, 1}},  {900, {1, 0, 0.6}},
                                 {920, {0.8, 0.8, 0.8}}};
  Rgb c{0, 0, 0};
  if (index >= 0 && index < 10) {
    c = kBasic[index];
  } else {
    for (const Wheel& w : kWheel) {
      const int offset = index - w.base;
      if (offset >= -10 && offset <= 4) {
        c = w.rgb;
        // Positive offsets darken, negative ones lighten.
        const double f = offset >= 0 ? 1 - 0.2 * offset : 0;
        const double l = offset < 0 ? -offset / 11.0 : 0;
        c = {c.r * (offset >= 0 ? f : 1) + l * (1 - c.r), c.g * (offset >= 0 ? f : 1) + l * (1 - c.g),
             c.b * (offset >= 0 ? f : 1) + l * (1 - c.b)};
        break;
      }
    }
  }
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(c.r * 255 + 0.5), int(c.g * 255 + 0.5), int(c.b * 255 + 0.5));
  return buf;
}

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

// The data-to-pixel map of a frame.
struct Frame {
  double fX0, fY0, fW, fH;          // pixel box of the plotting area
  double fXmin, fXmax, fYmin, fYmax;
  double Px(double x) const { return fX0 + (x - fXmin) / (fXmax - fXmin) * fW; }
  double Py(double y) const { return fY0 + fH - (y - fYmin) / (fYmax - fYmin) * fH; }
  double ClampY(double y) const { return std::min(std::max(y, fYmin), fYmax); }
};

void PaintAxes(std::ostream& out, const Frame& f, const char* title, const char* xtitle, const char* ytitle) {
  out << "<rect x=\"" << Num(f.fX0) << "\" y=\"" << Num(f.fY0) << "\" width=\"" << Num(f.fW) << "\" height=\""
      << Num(f.fH) << "\" fill=\"none\" stroke=\"#000000\"/>\n";
  for (int i = 0; i <= 4; ++i) {
    const double fx = f.fXmin + i * (f.fXmax - f.fXmin) / 4, fy = f.fYmin + i * (f.fYmax - f.fYmin) / 4;
    out << "<text x=\"" << Num(f.Px(fx)) << "\" y=\"" << Num(f.fY0 + f.fH + 14)
        << "\" font-size=\"11\" text-anchor=\"middle\">" << Num(fx) << "</text>\n";
    out << "<text x=\"" << Num(f.fX0 - 4) << "\" y=\"" << Num(f.Py(fy) + 4)
        << "\" font-size=\"11\" text-anchor=\"end\">" << Num(fy) << "</text>\n";
  }
  if (title && *title)
    out << "<text x=\"" << Num(f.fX0 + f.fW / 2) << "\" y=\"" << Num(f.fY0 - 8)
        << "\" font-size=\"14\" text-anchor=\"middle\">" << Escape(title) << "</text>\n";
  if (xtitle && *xtitle)
    out << "<text x=\"" << Num(f.fX0 + f.fW) << "\" y=\"" << Num(f.fY0 + f.fH + 28)
        << "\" font-size=\"12\" text-anchor=\"end\">" << Escape(xtitle) << "</text>\n";
  if (ytitle && *ytitle)
    out << "<text transform=\"translate(" << Num(f.fX0 - 40) << "," << Num(f.fY0) << ") rotate(-90)\""
        << " font-size=\"12\" text-anchor=\"end\">" << Escape(ytitle) << "</text>\n";
}

void PaintHist1(std::ostream& out, const Frame& f, const TH1& h, const TString& opt) {
  const TAxis& ax = *h.GetXaxis();
  const std::string color = ColorHex(h.GetLineColor());
  std::string path = "M" + Num(f.Px(ax.GetXmin())) + "," + Num(f.Py(f.ClampY(0)));
  for (Int_t b = 1; b <= ax.GetNbins(); ++b) {
    const double y = f.Py(f.ClampY(h.GetBinContent(b)));
    path += " L" + Num(f.Px(ax.GetBinLowEdge(b))) + "," + Num(y) + " L" + Num(f.Px(ax.GetBinUpEdge(b))) + "," + Num(y);
  }
  path += " L" + Num(f.Px(ax.GetXmax())) + "," + Num(f.Py(f.ClampY(0)));
  const std::string fill = h.GetFillColor() > 0 ? ColorHex(h.GetFillColor()) : "none";
  out << "<path d=\"" << path << "\" fill=\"" << fill << "\" stroke=\"" << color << "\"/>\n";
  if (opt.Contains("e")) {
    for (Int_t b = 1; b <= ax.GetNbins(); ++b) {
      const double x = f.Px(ax.GetBinCenter(b)), c = h.GetBinContent(b), e = h.GetBinError(b);
      out << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(f.Py(f.ClampY(c - e))) << "\" x2=\"" << Num(x)
          << "\" y2=\"" << Num(f.Py(f.ClampY(c + e))) << "\" stroke=\"" << color << "\"/>\n";
    }
  }
}

void PaintHist2(std::ostream& out, const Frame& f, const TH1& h) {
  const TAxis& ax = *h.GetXaxis();
  const TAxis& ay = *h.GetYaxis();
  double zmax = 0;
  for (Int_t by = 1; by <= ay.GetNbins(); ++by)
    for (Int_t bx = 1; bx <= ax.GetNbins(); ++bx) zmax = std::max(zmax, h.GetBinContent(bx, by));
  if (zmax <= 0) return;
  for (Int_t by = 1; by <= ay.GetNbins(); ++by)
    for (Int_t bx = 1; bx <= ax.GetNbins(); ++bx) {
      const double z = h.GetBinContent(bx, by);
      if (z <= 0) continue;
      // Blue (low) to red (high).
      const double t = z / zmax;
      char rgb[8];
      std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", int(255 * t), int(80 * (1 - std::fabs(2 * t - 1))),
                    int(255 * (1 - t)));
      const double x0 = f.Px(ax.GetBinLowEdge(bx)), x1 = f.Px(ax.GetBinUpEdge(bx));
      const double y0 = f.Py(ay.GetBinUpEdge(by)), y1 = f.Py(ay.GetBinLowEdge(by));
      out << "<rect x=\"" << Num(x0) << "\" y=\"" << Num(y0) << "\" width=\"" << Num(x1 - x0) << "\" height=\""
          << Num(y1 - y0) << "\" fill=\"" << rgb << "\"/>\n";
    }
}

void PaintGraph(std::ostream& out, const Frame& f, const TGraph& g) {
  if (g.GetN() == 0) return;
  std::string path;
  for (Int_t i = 0; i < g.GetN(); ++i)
    path += (i ? " L" : "M") + Num(f.Px(g.GetX()[i])) + "," + Num(f.Py(f.ClampY(g.GetY()[i])));
  out << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << ColorHex(g.GetLineColor()) << "\"/>\n";
  for (Int_t i = 0; i < g.GetN(); ++i)
    out << "<circle cx=\"" << Num(f.Px(g.GetX()[i])) << "\" cy=\"" << Num(f.Py(f.ClampY(g.GetY()[i])))
        << "\" r=\"2\" fill=\"" << ColorHex(g.GetMarkerColor()) << "\"/>\n";
}

void PaintFunction(std::ostream& out, const Frame& f, const TF1& fn) {
  const double lo = std::max(fn.GetXmin(), f.fXmin), hi = std::min(fn.GetXmax(), f.fXmax);
  if (!(lo < hi)) return;
  std::string path;
  for (int i = 0; i <= 100; ++i) {
    const double x = lo + i * (hi - lo) / 100;
    path += (i ? " L" : "M") + Num(f.Px(x)) + "," + Num(f.Py(f.ClampY(fn.Eval(x))));
  }
  out << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << ColorHex(fn.GetLineColor()) << "\"/>\n";
}

// The frame of the first framed primitive: its axis ranges and content range.
bool MakeFrame(const TObject* obj, double x, double y, double w, double h, Frame& f) {
  f = {x + 0.1 * w, y + 0.1 * h, 0.8 * w, 0.8 * h, 0, 1, 0, 1};
  if (const auto* hist = dynamic_cast<const TH1*>(obj)) {
    f.fXmin = hist->GetXaxis()->GetXmin();
    f.fXmax = hist->GetXaxis()->GetXmax();
    if (hist->GetDimension() >= 2) {
      f.fYmin = hist->GetYaxis()->GetXmin();
      f.fYmax = hist->GetYaxis()->GetXmax();
    } else {
      const double maxStored = hist->GetMaximumStored(), minStored = hist->GetMinimumStored();
      const double top = maxStored != -1111 ? maxStored : 1.05 * hist->GetMaximum();
      const double bottom = minStored != -1111 ? minStored : std::min(0.0, hist->GetMinimum());
      f.fYmin = bottom;
      f.fYmax = top > bottom ? top : bottom + 1;
    }
  } else if (const auto* g = dynamic_cast<const TGraph*>(obj)) {
    if (g->GetN() == 0) return false;
    f.fXmin = *std::min_element(g->GetX(), g->GetX() + g->GetN());
    f.fXmax = *std::max_element(g->GetX(), g->GetX() + g->GetN());
    f.fYmin = *std::min_element(g->GetY(), g->GetY() + g->GetN());
    f.fYmax = *std::max_element(g->GetY(), g->GetY() + g->GetN());
    const double mx = 0.05 * (f.fXmax - f.fXmin), my = 0.05 * (f.fYmax - f.fYmin);
    f.fXmin -= mx;
    f.fXmax += mx;
    f.fYmin -= my;
    f.fYmax += my;
  } else if (const auto* fn = dynamic_cast<const TF1*>(obj)) {
    f.fXmin = fn->GetXmin();
    f.fXmax = fn->GetXmax();
    f.fYmin = f.fYmax = fn->Eval(f.fXmin);
    for (int i = 1; i <= 100; ++i) {
      const double v = fn->Eval(f.fXmin + i * (f.fXmax - f.fXmin) / 100);
      if (std::isfinite(v)) {
        f.fYmin = std::min(f.fYmin, v);
        f.fYmax = std::max(f.fYmax, v);
      }
    }
  } else {
    return false;
  }
  if (!(f.fXmax > f.fXmin)) f.fXmax = f.fXmin + 1;
  if (!(f.fYmax > f.fYmin)) f.fYmax = f.fYmin + 1;
  return true;
}

}  // namespace

void TPad::PaintSVG(std::ostream& out, Double_t x, Double_t y, Double_t w, Double_t h) const {
  out << "<rect x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" width=\"" << Num(w) << "\" height=\"" << Num(h)
      << "\" fill=\"" << ColorHex(GetFillColor()) << "\"/>\n";
  Frame frame{};
  bool haveFrame = false;
  TIter next(fPrimitives);
  while (TObject* obj = next()) {
    TString opt = next.GetOption();
    opt.ToLower();
    if (const auto* pad = dynamic_cast<const TPad*>(obj)) {
      // Sub-pad positions are fractions of this pad, measured from its bottom left.
      pad->PaintSVG(out, x + pad->fXlowNDC * w, y + (1 - pad->fYlowNDC - pad->fHNDC) * h, pad->fWNDC * w,
                    pad->fHNDC * h);
      continue;
    }
    if (!haveFrame || !opt.Contains("same")) {
      if (!MakeFrame(obj, x, y, w, h, frame)) continue;
      haveFrame = true;
      const auto* hist = dynamic_cast<const TH1*>(obj);
      PaintAxes(out, frame, obj->GetTitle(), hist ? hist->GetXaxis()->GetTitle() : "",
                hist ? hist->GetYaxis()->GetTitle() : "");
    }
    if (const auto* hist = dynamic_cast<const TH1*>(obj)) {
      if (hist->GetDimension() >= 2) PaintHist2(out, frame, *hist);
      else PaintHist1(out, frame, *hist, opt);
    } else if (const auto* g = dynamic_cast<const TGraph*>(obj)) {
      PaintGraph(out, frame, *g);
    } else if (const auto* fn = dynamic_cast<const TF1*>(obj)) {
      PaintFunction(out, frame, *fn);
    }
  }
}

void TPad::SaveAs(const char* filename, Option_t*) const {
  const TString file = filename && *filename ? TString(filename) : TString(GetName()) + ".svg";
  if (!file.EndsWith(".svg", TString::kIgnoreCase)) {
    Error("SaveAs", "cannot write \"%s\": only SVG (.svg) is supported in batch", file.Data());
    return;
  }
  const TCanvas* canvas = GetCanvas();
  const double w = canvas ? canvas->GetWw() * (this == canvas ? 1.0 : fWNDC) : 700;
  const double h = canvas ? canvas->GetWh() * (this == canvas ? 1.0 : fHNDC) : 500;
  std::ofstream out(file.Data());
  if (!out) {
    Error("SaveAs", "cannot open \"%s\" for writing", file.Data());
    return;
  }
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(w) << "\" height=\"" << Num(h)
      << "\" viewBox=\"0 0 " << Num(w) << " " << Num(h) << "\" font-family=\"Helvetica, Arial, sans-serif\">\n"
      << "<title>" << Escape(GetTitle()) << "</title>\n";
  PaintSVG(out, 0, 0, w, h);
  out << "</svg>\n";
  out.close();
  if (!out) {
    Error("SaveAs", "error writing \"%s\"", file.Data());
    return;
  }
  ::Info("TCanvas::Print", "SVG file %s has been created", file.Data());
}
