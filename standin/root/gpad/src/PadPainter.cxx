// How a pad maps its coordinates to pixels, and the painting of what it holds as SVG and as
// the scene dump (JSON). Both outputs come from one description of each primitive (Prim), so
// the dump states exactly what the SVG shows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "TBox.h"
#include "TColor.h"
#include "TF1.h"
#include "TGraph.h"
#include "TH1.h"
#include "TLatex.h"
#include "TLine.h"
#include "TList.h"
#include "TMarker.h"
#include "TPad.h"
#include "TPolyLine.h"
#include "TPolyLine3D.h"
#include "TPolyMarker.h"
#include "TPolyMarker3D.h"
#include "TText.h"
#include "TView3D.h"

namespace {

// Turns a pad's recorded objects into SVG or a JSON scene, and answers the pad's coordinate
// queries. FindFrame picks the object whose axes rule the pad, MakeMap derives ranges and pixel
// scales from it, and the drawing code converts through the resulting Map. Paint and Scene both
// walk the list in drawing order and recurse into sub-pads. Describe turns a graphics primitive
// into a Prim, which AppendSVG or AppendJSON writes; histograms, graphs and functions go through
// PaintFramed and appear in SVG alone.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compact numbers: pixels to 0.1, coordinates to 6 significant digits.
void AppendPixel(std::string& out, double v) {
  char buf[32];
  // Rounding to whole tenths first lets integral results drop their decimal: 12.34 gives 123 and
  // prints "12.3", 12.96 gives 130 and prints "13". The value must be finite, since lround has no
  // defined result for NaN.
  const long tenths = std::lround(v * 10);
  if (tenths % 10 == 0) std::snprintf(buf, sizeof buf, "%ld", tenths / 10);
  else std::snprintf(buf, sizeof buf, "%.1f", tenths / 10.0);
  out += buf;
}
// Large or small values switch to exponent form, so 1234567 is written as 1.23457e+06, which both
// JSON and SVG accept.
void AppendNum(std::string& out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  out += buf;
}
std::string Pix(double v) {
  std::string s;
  AppendPixel(s, v);
  return s;
}
std::string Num(double v) {
  std::string s;
  AppendNum(s, v);
  return s;
}

// Used for attribute values as well as element text, which is why the double quote is replaced
// too. The cast to unsigned keeps the bytes of UTF-8 characters, which would compare as negative
// where char is signed.
void AppendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
}

void AppendJSONString(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

// ROOT's line styles as SVG dash patterns (for width 1).
const char* DashArray(int style) {
  // A style not listed, such as the usual 1, gives nullptr, which AppendStroke takes as a solid
  // line.
  switch (style) {
    case 2: return "12 12";
    case 3: return "4 8";
    case 4: return "12 16 4 16";
    case 5: return "20 12 4 12";
    case 6: return "20 12 4 12 4 12 4 12";
    case 7: return "20 20";
    case 8: return "20 12 4 12 4 12";
    case 9: return "80 20";
    case 10: return "80 40 4 40";
    default: return nullptr;
  }
}

}  // namespace

// ---- The pad's coordinate map -------------------------------------------------------------

struct PadPainter {
  // The result of MakeMap for one pad and one pixel box. The methods taking c expect pad
  // coordinates, already log10 on a log axis; those taking v expect plain values and apply the log
  // first. Mixing the two takes the logarithm twice or not at all.
  struct Map {
    double px = 0, py = 0, pw = 1, ph = 1;  // pad box in pixels (y downwards)
    double x1 = 0, x2 = 1, y1 = 0, y2 = 1;  // pad coordinates
    // The frame's edges in pad coordinates, so log10 of axisX and axisY on a log axis. Without a
    // frame object they equal the whole pad range.
    double ux1 = 0, ux2 = 1, uy1 = 0, uy2 = 1;
    bool logx = false, logy = false;
    // Borrowed from the pad's list; nullptr when nothing frames the pad, and then the axis ranges
    // below keep their zeros.
    const TObject* frame = nullptr;
    TString frameOption;
    double axisX[2] = {0, 0}, axisY[2] = {0, 0};  // the frame's axis ranges (values)
    const TView3D* view = nullptr;

    // A value with no logarithm becomes NaN rather than an error. Point2 notices this through the
    // pixel position and marks the primitive as not finite, so it is left out of the output.
    double CX(double v) const { return logx ? (v > 0 ? std::log10(v) : kNaN) : v; }
    double CY(double v) const { return logy ? (v > 0 ? std::log10(v) : kNaN) : v; }
    // With a box 700 pixels wide starting at 0 and x1 = -1, x2 = 9, the coordinate 0 lands at 1 /
    // 10 * 700 = 70.
    double PxC(double c) const { return px + (c - x1) / (x2 - x1) * pw; }
    // Measured down from y2, because pixel y grows downwards while pad y grows upwards.
    double PyC(double c) const { return py + (y2 - c) / (y2 - y1) * ph; }
    double Px(double v) const { return PxC(CX(v)); }
    double Py(double v) const { return PyC(CY(v)); }
    double FrameLeft() const { return PxC(ux1); }
    double FrameRight() const { return PxC(ux2); }
    double FrameTop() const { return PyC(uy2); }
    double FrameBottom() const { return PyC(uy1); }
    // A value clamped into the frame's vertical range (histogram bars).
    double PyClamped(double v) const {
      // An empty bin on a log axis has no logarithm and is put on the frame's bottom edge, so the
      // outline stays unbroken. The clamp needs uy1 <= uy2, which MakeMap arranges by widening an
      // empty range.
      const double c = CY(v);
      return PyC(std::isnan(c) ? uy1 : std::clamp(c, uy1, uy2));
    }
  };

  static bool FindFrame(const TPad& pad, const TObject*& frame, TString& option);
  static Map MakeMap(const TPad& pad, double px, double py, double pw, double ph);
  // Maps the pad at its place in the canvas. Nothing is cached: each call searches the list for
  // the frame again and rescans that object's contents, so a caller needing several values does
  // better to keep one Map.
  static Map AbsMap(const TPad& pad) {
    double x, y, w, h;
    pad.GetAbsPixelBox(x, y, w, h);
    return MakeMap(pad, x, y, w, h);
  }
  static void Paint(const TPad& pad, std::ostream& out, double px, double py, double pw, double ph, int& clipId);
  static void Scene(const TPad& pad, std::string& out);
};

// Finds the first object that brings its own axes: a histogram, a function, or a graph drawn with
// "a". Later ones share that frame. Returns false with frame null when there is none; option is
// then left as it was.
bool PadPainter::FindFrame(const TPad& pad, const TObject*& frame, TString& option) {
  frame = nullptr;
  TIter next(pad.fPrimitives);
  while (TObject* obj = next()) {
    // The option belongs to the list entry just returned, so it has to be read from the iterator
    // before the next step.
    TString opt = next.GetOption();
    opt.ToLower();
    // An object drawn with "same" never defines the frame, even when it is first in the list.
    if (opt.Contains("same")) continue;
    if (dynamic_cast<const TH1*>(obj) || dynamic_cast<const TF1*>(obj) ||
        (dynamic_cast<const TGraph*>(obj) && opt.Contains("a"))) {
      frame = obj;
      option = opt;
      return true;
    }
  }
  return false;
}

PadPainter::Map PadPainter::MakeMap(const TPad& pad, double px, double py, double pw, double ph) {
  Map m;
  m.px = px;
  m.py = py;
  // A box without extent becomes one pixel, so that the inverse mapping, which divides by pw and
  // ph, stays defined.
  m.pw = pw > 0 ? pw : 1;
  m.ph = ph > 0 ? ph : 1;
  m.view = pad.fView;
  // Without a frame the range is the one set by Range, else -1..1 when there is a 3-D view, else
  // 0..1. The log flags are not copied in this case, so coordinates are linear whatever SetLogx or
  // SetLogy said.
  if (!FindFrame(pad, m.frame, m.frameOption)) {
    if (pad.fRangeSet) {
      m.x1 = pad.fRangeX1, m.x2 = pad.fRangeX2, m.y1 = pad.fRangeY1, m.y2 = pad.fRangeY2;
    } else if (pad.fView) {
      m.x1 = m.y1 = -1;
      m.x2 = m.y2 = 1;
    }
    m.ux1 = m.x1, m.ux2 = m.x2, m.uy1 = m.y1, m.uy2 = m.y2;
    return m;
  }
  m.logx = pad.fLogx != 0;
  m.logy = pad.fLogy != 0;
  double xlo = 0, xhi = 1, ylo = 0, yhi = 1;
  if (const auto* h = dynamic_cast<const TH1*>(m.frame)) {
    const TAxis& ax = *h->GetXaxis();
    // The range follows the visible bins, so a zoomed axis narrows the frame and also the search
    // for the smallest and largest content below.
    xlo = ax.GetBinLowEdge(ax.GetFirst());
    xhi = ax.GetBinUpEdge(ax.GetLast());
    if (h->GetDimension() >= 2) {
      const TAxis& ay = *h->GetYaxis();
      ylo = ay.GetBinLowEdge(ay.GetFirst());
      yhi = ay.GetBinUpEdge(ay.GetLast());
    } else {
      // The limits start crossed over, so after a loop without bins cmin > cmax still holds, which
      // the test below turns into 0..0.
      double cmin = std::numeric_limits<double>::max(), cmax = -cmin, minPositive = cmin;
      for (Int_t b = ax.GetFirst(); b <= ax.GetLast(); ++b) {
        const double c = h->GetBinContent(b);
        cmin = std::min(cmin, c);
        cmax = std::max(cmax, c);
        if (c > 0) minPositive = std::min(minPositive, c);
      }
      if (cmin > cmax) cmin = cmax = 0;
      // A stored limit of -1111 counts as not set, and the range then comes from the contents.
      const bool haveMin = h->GetMinimumStored() != -1111, haveMax = h->GetMaximumStored() != -1111;
      if (m.logy) {
        // On a log axis the range is half the smallest positive content to twice the largest:
        // contents 0, 4 and 20 give 2 to 40. With no positive content it is 1 to 10. A stored
        // minimum of zero or less is passed over, as it has no logarithm.
        ylo = haveMin && h->GetMinimumStored() > 0 ? h->GetMinimumStored()
                                                   : (minPositive < std::numeric_limits<double>::max() ? 0.5 * minPositive : 1);
        yhi = haveMax ? h->GetMaximumStored() : (cmax > 0 ? 2 * cmax : 10 * ylo);
      } else {
        // On a linear axis zero is always included at the bottom unless a minimum is stored, and 5
        // percent is left above: contents 2 to 20 give 0 to 21. If nothing is positive the top is
        // cmax + 1, so an empty histogram gets 0 to 1.
        ylo = haveMin ? h->GetMinimumStored() : std::min(0.0, cmin);
        yhi = haveMax ? h->GetMaximumStored() : (cmax > 0 ? 1.05 * cmax : cmax + 1);
      }
    }
  } else if (const auto* g = dynamic_cast<const TGraph*>(m.frame)) {
    // An empty graph keeps the 0..1 defaults; min_element on an empty range would return the end
    // pointer, which must not be read.
    if (g->GetN() > 0) {
      xlo = *std::min_element(g->GetX(), g->GetX() + g->GetN());
      xhi = *std::max_element(g->GetX(), g->GetX() + g->GetN());
      ylo = *std::min_element(g->GetY(), g->GetY() + g->GetN());
      yhi = *std::max_element(g->GetY(), g->GetY() + g->GetN());
      // A margin of 5 percent keeps the outermost points off the frame line: x from 0 to 10
      // becomes -0.5 to 10.5.
      const double mx = 0.05 * (xhi - xlo), my = 0.05 * (yhi - ylo);
      xlo -= mx, xhi += mx, ylo -= my, yhi += my;
    }
  } else if (const auto* fn = dynamic_cast<const TF1*>(m.frame)) {
    xlo = fn->GetXmin();
    xhi = fn->GetXmax();
    ylo = yhi = fn->Eval(xlo);
    // The same 100 equal steps that PaintFunction draws when the whole range is visible, so the
    // frame fits the plotted points.
    for (int i = 1; i <= 100; ++i) {
      const double v = fn->Eval(xlo + i * (xhi - xlo) / 100);
      if (std::isfinite(v)) ylo = std::min(ylo, v), yhi = std::max(yhi, v);
    }
  }
  // A log axis must start above zero. The low edge becomes a ten-thousandth of the high one, so
  // 0..100 turns into 0.01..100, four decades.
  if (m.logx && xlo <= 0) xlo = xhi > 0 ? 1e-4 * xhi : 1e-4;
  if (m.logy && ylo <= 0) ylo = yhi > 0 ? 1e-4 * yhi : 1e-4;
  // Runs after the log correction and before any division by the width. A graph with a single
  // point at x = 3 gets the range 3 to 4. Written as a negation so that NaN limits take this
  // branch as well.
  if (!(xhi > xlo)) xhi = xlo + 1;
  if (!(yhi > ylo)) yhi = ylo + 1;
  m.axisX[0] = xlo, m.axisX[1] = xhi, m.axisY[0] = ylo, m.axisY[1] = yhi;
  m.ux1 = m.CX(xlo), m.ux2 = m.CX(xhi), m.uy1 = m.CY(ylo), m.uy2 = m.CY(yhi);
  // The frame fills the pad inside its margins.
  const double fw = std::max(1e-3, 1.0 - pad.fLeftMargin - pad.fRightMargin);
  // Margins adding up to 1 or more would leave no frame; the floor of 0.001 keeps the divisions
  // below finite.
  const double fh = std::max(1e-3, 1.0 - pad.fBottomMargin - pad.fTopMargin);
  // dx and dy are the full pad's extent in axis units. A frame from 0 to 8 with margins of 0.1
  // fills 0.8 of the pad, so dx = 10 and the pad runs from -1 to 9.
  const double dx = (m.ux2 - m.ux1) / fw, dy = (m.uy2 - m.uy1) / fh;
  m.x1 = m.ux1 - pad.fLeftMargin * dx;
  m.x2 = m.ux2 + pad.fRightMargin * dx;
  m.y1 = m.uy1 - pad.fBottomMargin * dy;
  m.y2 = m.uy2 + pad.fTopMargin * dy;
  return m;
}

Double_t TPad::GetUxmin() const { return PadPainter::AbsMap(*this).ux1; }
Double_t TPad::GetUxmax() const { return PadPainter::AbsMap(*this).ux2; }
Double_t TPad::GetUymin() const { return PadPainter::AbsMap(*this).uy1; }
Double_t TPad::GetUymax() const { return PadPainter::AbsMap(*this).uy2; }
Double_t TPad::GetX1() const { return PadPainter::AbsMap(*this).x1; }
Double_t TPad::GetX2() const { return PadPainter::AbsMap(*this).x2; }
Double_t TPad::GetY1() const { return PadPainter::AbsMap(*this).y1; }
Double_t TPad::GetY2() const { return PadPainter::AbsMap(*this).y2; }
// Takes a pad coordinate, not an axis value: on a log axis the caller passes log10 of the value.
// AbsPixeltoX is the inverse and returns a coordinate of the same kind.
Int_t TPad::XtoAbsPixel(Double_t x) const { return static_cast<Int_t>(std::lround(PadPainter::AbsMap(*this).PxC(x))); }
Int_t TPad::YtoAbsPixel(Double_t y) const { return static_cast<Int_t>(std::lround(PadPainter::AbsMap(*this).PyC(y))); }
Double_t TPad::AbsPixeltoX(Int_t px) {
  const auto m = PadPainter::AbsMap(*this);
  // Solves PxC for the coordinate: with x1 = -1, x2 = 9 and a pad 700 pixels wide at 0, pixel 70
  // gives -1 + 0.1 * 10 = 0.
  return m.x1 + (px - m.px) / m.pw * (m.x2 - m.x1);
}
Double_t TPad::AbsPixeltoY(Int_t py) {
  const auto m = PadPainter::AbsMap(*this);
  return m.y2 - (py - m.py) / m.ph * (m.y2 - m.y1);
}

// ---- One description per primitive ----------------------------------------------------------

namespace {

// A neutral description of one drawn object. Paint and Scene each reuse a single Prim for the
// whole list to save allocations. The character pointers are borrowed from the object described,
// so a Prim must be written out before that object changes or goes away.
struct Prim {
  const char* type = "";
  int dim = 2;
  // user holds dim numbers per point as the object gave them, pix two per point; both follow the
  // same point order.
  std::vector<double> user, pix;
  bool hasLine = false, hasFill = false, hasMarker = false, hasText = false;
  int lineColor = 1, lineStyle = 1, lineWidth = 1;
  int fillColor = 0, fillStyle = 0;
  int markerColor = 1, markerStyle = 1;
  double markerSize = 1;
  const char* text = "";
  bool latex = false;
  double textSize = 0;
  int textColor = 1, textAlign = 11, textFont = 62;
  double textAngle = 0;
  bool filledLine = false;  // poly-line option "f"
  const char* option = "";
  // Passed on to the JSON for whoever picks from the scene; it has no effect on what is painted.
  bool pickable = true;
  bool finite = true;

  // Must run before the attribute setters, since it clears the flags they set. Colours, styles and
  // sizes are not reset and may still hold the previous object's values, so they mean something
  // only while the matching has-flag is true.
  void Reset(const char* t, int d, const TObject& obj) {
    type = t;
    dim = d;
    user.clear();
    pix.clear();
    hasLine = hasFill = hasMarker = hasText = false;
    latex = filledLine = false;
    text = option = "";
    pickable = !obj.TestBit(TObject::kCannotPick);
    finite = true;
  }
  void Line(const TAttLine& a) {
    hasLine = true;
    lineColor = a.GetLineColor(), lineStyle = a.GetLineStyle(), lineWidth = a.GetLineWidth();
  }
  void Fill(const TAttFill& a) {
    hasFill = true;
    fillColor = a.GetFillColor(), fillStyle = a.GetFillStyle();
  }
  void Marker(const TAttMarker& a) {
    hasMarker = true;
    markerColor = a.GetMarkerColor(), markerStyle = a.GetMarkerStyle(), markerSize = a.GetMarkerSize();
  }
  void Point2(const PadPainter::Map& m, double x, double y) {
    user.push_back(x);
    user.push_back(y);
    const double px = m.Px(x), py = m.Py(y);
    // One bad point drops the whole primitive, so neither output ever receives a NaN pixel.
    if (!std::isfinite(px) || !std::isfinite(py)) finite = false;
    pix.push_back(px);
    pix.push_back(py);
  }
  // A box corner: on a log axis a value <= 0 stands at the frame's low edge, as ROOT's
  // XtoPad/YtoPad place it (a colour band from 0 under a log-scale histogram).
  void BoxCorner(const PadPainter::Map& m, double x, double y) {
    user.push_back(x);
    user.push_back(y);
    // Through Px such a corner would become NaN and take the whole box with it. The exception
    // applies to a log axis alone; on a linear one zero and negative values map normally.
    const double px = m.logx && x <= 0 ? m.PxC(m.ux1) : m.Px(x);
    const double py = m.logy && y <= 0 ? m.PyC(m.uy1) : m.Py(y);
    if (!std::isfinite(px) || !std::isfinite(py)) finite = false;
    pix.push_back(px);
    pix.push_back(py);
  }
  void Point3(const PadPainter::Map& m, const Float_t* p) {
    const double w[3] = {p[0], p[1], p[2]};
    // Without a view the NaNs stay and the point counts as not finite.
    double n[3] = {kNaN, kNaN, 0};
    user.insert(user.end(), w, w + 3);
    if (m.view) m.view->WCtoNDC(w, n);
    // The projection already yields pad coordinates, so PxC and PyC are used and no logarithm is
    // taken, whatever the axes are. The check below includes the world point itself, as its values
    // are printed in the scene too.
    const double px = m.PxC(n[0]), py = m.PyC(n[1]);
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(w[0]) || !std::isfinite(w[1]) || !std::isfinite(w[2]))
      finite = false;
    pix.push_back(px);
    pix.push_back(py);
  }
  size_t NPoints() const { return pix.size() / 2; }
};

// Fills `p` for a graphics primitive; false for anything else (histograms, pads, ...).
bool Describe(const TObject* obj, const char* option, const PadPainter::Map& m, Prim& p) {
  // The first cast that fits decides. Each branch calls Reset before anything else, then copies
  // attributes, then adds points through the map; the points come last because Reset sets finite
  // and a bad point clears it.
  if (const auto* b = dynamic_cast<const TBox*>(obj)) {
    p.Reset("TBox", 2, *b);
    p.Line(*b);
    p.Fill(*b);
    p.BoxCorner(m, b->GetX1(), b->GetY1());
    p.BoxCorner(m, b->GetX2(), b->GetY2());
  } else if (const auto* l = dynamic_cast<const TLine*>(obj)) {
    p.Reset("TLine", 2, *l);
    p.Line(*l);
    p.Point2(m, l->GetX1(), l->GetY1());
    p.Point2(m, l->GetX2(), l->GetY2());
  } else if (const auto* pl = dynamic_cast<const TPolyLine*>(obj)) {
    p.Reset("TPolyLine", 2, *pl);
    p.Line(*pl);
    p.Fill(*pl);
    // The option given when drawing wins over the line's own; the own one is used only when the
    // former is empty. The field written to the scene is nevertheless the line's own option.
    TString opt = option && *option ? option : pl->GetOption();
    opt.ToLower();
    p.option = pl->GetOption();
    p.filledLine = opt.Contains("f");
    for (Int_t i = 0; i < pl->GetN(); ++i) p.Point2(m, pl->GetX()[i], pl->GetY()[i]);
  } else if (const auto* mk = dynamic_cast<const TMarker*>(obj)) {
    p.Reset("TMarker", 2, *mk);
    p.Marker(*mk);
    p.Point2(m, mk->GetX(), mk->GetY());
  } else if (const auto* pm = dynamic_cast<const TPolyMarker*>(obj)) {
    p.Reset("TPolyMarker", 2, *pm);
    p.Marker(*pm);
    for (Int_t i = 0; i < pm->GetN(); ++i) p.Point2(m, pm->GetX()[i], pm->GetY()[i]);
  } else if (const auto* t = dynamic_cast<const TText*>(obj)) {
    // Text and TLatex share this branch because the cast to TText accepts both. The second cast
    // decides whether the string is drawn as it stands or parsed into spans.
    const auto* lx = dynamic_cast<const TLatex*>(obj);
    p.Reset(lx ? "TLatex" : "TText", 2, *t);
    p.hasText = true;
    p.latex = lx != nullptr;
    p.text = t->GetTitle();
    p.textSize = t->GetTextSize(), p.textColor = t->GetTextColor(), p.textAlign = t->GetTextAlign();
    p.textFont = t->GetTextFont(), p.textAngle = t->GetTextAngle();
    p.Point2(m, t->GetX(), t->GetY());
  } else if (const auto* l3 = dynamic_cast<const TPolyLine3D*>(obj)) {
    p.Reset("TPolyLine3D", 3, *l3);
    p.Line(*l3);
    // GetP gives packed x, y, z triples, hence the stride of 3.
    for (Int_t i = 0; i < l3->GetN(); ++i) p.Point3(m, l3->GetP() + 3 * i);
  } else if (const auto* m3 = dynamic_cast<const TPolyMarker3D*>(obj)) {
    p.Reset("TPolyMarker3D", 3, *m3);
    p.Marker(*m3);
    for (Int_t i = 0; i < m3->GetN(); ++i) p.Point3(m, m3->GetP() + 3 * i);
  } else {
    return false;
  }
  // Needed although Point3 finds the missing view by itself: an object without points never calls
  // Point3 and would still count as finite.
  if (p.dim == 3 && !m.view) p.finite = false;  // nothing to project through
  return true;
}

// ---- SVG of one primitive ------------------------------------------------------------------

struct SvgContext {
  // Paint makes one context per pad, so this set covers one pad and not its sub-pads.
  std::set<int> hatches;  // fill colours of hatch patterns already defined
  std::string buf;
};

// Also writes fill="none", without which SVG would fill the path in black. Width 1 is left out
// because it is the SVG default.
void AppendStroke(std::string& s, int color, int width, int style) {
  s += " fill=\"none\" stroke=\"";
  s += TColor::HexString(color);
  s += '"';
  if (width != 1) {
    s += " stroke-width=\"";
    AppendNum(s, width);
    s += '"';
  }
  if (const char* dash = DashArray(style)) {
    s += " stroke-dasharray=\"";
    s += dash;
    s += '"';
  }
}

void AppendFill(SvgContext& ctx, std::string& s, int color, int style) {
  if (style >= 3000 && style < 4000) {
    // Hatches: one diagonal pattern per colour, defined on first use.
    if (ctx.hatches.insert(color).second) {
      std::string def = "<defs><pattern id=\"hatch" + std::to_string(color) +
                        "\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\"><path d=\"M0 6L6 0\" stroke=\"" +
                        TColor::HexString(color) + "\"/></pattern></defs>";
      // The caller has already begun its path element in s, so the definition goes in front of it;
      // appended at the end it would land inside the open tag.
      s.insert(0, def);
    }
    s += " fill=\"url(#hatch" + std::to_string(color) + ")\"";
  } else {
    s += " fill=\"" + TColor::HexString(color) + "\"";
  }
}

void AppendPath(std::string& s, const std::vector<double>& pix, bool close) {
  // Testing i + 1 against the size, rather than i against size - 1, avoids unsigned wrap-around
  // when the vector is empty.
  for (size_t i = 0; i + 1 < pix.size(); i += 2) {
    s += i ? 'L' : 'M';
    AppendPixel(s, pix[i]);
    s += ' ';
    AppendPixel(s, pix[i + 1]);
  }
  if (close) s += 'z';
}

// Marker shapes at pixel (x, y): ROOT's size 1 is 8 pixels across; styles 1, 6 and 7 are
// fixed dots.
void AppendMarker(std::string& d, int style, double size, double x, double y, bool& filled) {
  double r = 4 * size;
  filled = true;
  // Drawn as two half arcs from the leftmost point, because an SVG arc that ends where it starts
  // draws nothing.
  auto circle = [&](double rr) {
    d += 'M';
    AppendPixel(d, x - rr);
    d += ' ';
    AppendPixel(d, y);
    d += "a" + Pix(rr) + " " + Pix(rr) + " 0 1 0 " + Pix(2 * rr) + " 0a" + Pix(rr) + " " + Pix(rr) + " 0 1 0 " +
         Pix(-2 * rr) + " 0";
  };
  // The dots return before r is used, so marker size has no effect on them, and they stay filled.
  // The crosses, the star and the hollow shapes clear filled, which makes the caller stroke the
  // path instead.
  switch (style) {
    case 1: circle(0.5); return;
    case 6: circle(1); return;
    case 7: circle(1.5); return;
    case 2:
    case 5:
    case 3:
    case 24:
    case 25: filled = false; break;
    default: break;
  }
  if (style == 2 || style == 3) {
    d += "M" + Pix(x - r) + " " + Pix(y) + "h" + Pix(2 * r) + "M" + Pix(x) + " " + Pix(y - r) + "v" + Pix(2 * r);
  }
  if (style == 5 || style == 3) {
    // The star adds diagonals to the plus. Scaling them by 0.7 makes all arms about equally long:
    // for r = 4 the diagonal arm is 2.8 * 1.414 = 3.96 pixels.
    const double q = style == 3 ? 0.7 * r : r;
    d += "M" + Pix(x - q) + " " + Pix(y - q) + "l" + Pix(2 * q) + " " + Pix(2 * q) + "M" + Pix(x - q) + " " + Pix(y + q) +
         "l" + Pix(2 * q) + " " + Pix(-2 * q);
  }
  if (style == 21 || style == 25) {
    // Styles without a shape of their own end in the circle below, which is also the shape of
    // style 24, there drawn hollow.
    d += "M" + Pix(x - r) + " " + Pix(y - r) + "h" + Pix(2 * r) + "v" + Pix(2 * r) + "h" + Pix(-2 * r) + "z";
  } else if (style != 2 && style != 3 && style != 5) {
    circle(r);
  }
}

void AppendText(std::string& s, const Prim& p, const PadPainter::Map& m) {
  // Text size is a fraction of the pad's height: 0.05 in a pad 500 pixels high gives 25. Zero,
  // negative or NaN sizes write nothing, and the caller then sees an empty buffer.
  const double size = p.textSize * m.ph;
  if (!(size > 0)) return;
  // The tens digit aligns horizontally and the units digit vertically: 22 is centred both ways, 11
  // starts at the point and rests on it.
  const int h = p.textAlign / 10, v = p.textAlign % 10;
  double x = p.pix[0], y = p.pix[1];
  // The baseline from the vertical alignment.
  const double dy = v == 2 ? 0.35 * size : v == 3 ? 0.75 * size : 0;
  s += "<text x=\"";
  AppendPixel(s, x);
  s += "\" y=\"";
  AppendPixel(s, y + dy);
  s += "\" font-size=\"";
  AppendPixel(s, size);
  s += "\" fill=\"" + TColor::HexString(p.textColor) + "\"";
  if (h == 2) s += " text-anchor=\"middle\"";
  if (h == 3) s += " text-anchor=\"end\"";
  // The tens digits 6 and 2 are written as bold; the font family is not written at all.
  if (p.textFont / 10 == 6 || p.textFont / 10 == 2) s += " font-weight=\"bold\"";
  // The sign changes because a positive SVG rotation is clockwise on the screen. The turn is about
  // the original point and not the lowered baseline, so the alignment holds for turned text as
  // well.
  if (p.textAngle != 0) s += " transform=\"rotate(" + Num(-p.textAngle) + " " + Pix(x) + " " + Pix(y) + ")\"";
  s += '>';
  if (!p.latex) {
    AppendEscaped(s, p.text);
  } else {
    bool ok = true;
    // The dy attribute moves the pen relative to where it stands and stays in force for later
    // spans, so the shift reached so far is kept and only the change is written. At size 20 a
    // superscript gives -7 and the return to the line gives 7.
    int shift = 0;
    for (const TLatex::Span& span : TLatex::Parse(p.text, ok)) {
      s += "<tspan";
      if (span.color >= 0) s += " fill=\"" + TColor::HexString(span.color) + "\"";
      if (span.scale != 1) s += " font-size=\"" + Pix(size * span.scale) + "\"";
      if (span.shift != shift) {
        s += " dy=\"" + Pix(-(span.shift - shift) * 0.35 * size) + "\"";
        shift = span.shift;
      }
      if (span.bar) s += " text-decoration=\"overline\"";
      s += '>';
      AppendEscaped(s, span.text);
      s += "</tspan>";
    }
  }
  s += "</text>";
}

// Builds the element in the shared buffer and hands it to the stream at the very end. The early
// returns therefore write nothing, even after part of the element has been built, and the buffer
// is cleared on the next call.
void AppendSVG(SvgContext& ctx, const Prim& p, const PadPainter::Map& m, std::ostream& out) {
  std::string& s = ctx.buf;
  s.clear();
  // As a string_view the comparisons look at the characters; comparing the raw pointers would
  // depend on how literals are merged.
  const std::string_view type = p.type;
  if (type == "TBox") {
    // The corners may come in any order and pixel y is flipped, so the top left corner and a
    // non-negative size are worked out from both.
    const double x = std::min(p.pix[0], p.pix[2]), y = std::min(p.pix[1], p.pix[3]);
    const double w = std::fabs(p.pix[2] - p.pix[0]), h = std::fabs(p.pix[3] - p.pix[1]);
    s += "<path d=\"M";
    AppendPixel(s, x);
    s += ' ';
    AppendPixel(s, y);
    s += 'h';
    AppendPixel(s, w);
    s += 'v';
    AppendPixel(s, h);
    s += 'h';
    AppendPixel(s, -w);
    s += "z\"";
    // A box is either outlined or filled, never both: style 0 draws the border, other styles the
    // area without a border.
    if (p.fillStyle == 0) {
      if (p.lineWidth <= 0) return;
      AppendStroke(s, p.lineColor, p.lineWidth, p.lineStyle);
    } else {
      AppendFill(ctx, s, p.fillColor, p.fillStyle);
    }
    s += "/>\n";
  } else if (type == "TLine" || type == "TPolyLine3D" || (type == "TPolyLine" && !p.filledLine)) {
    if (p.NPoints() < 2 || p.lineWidth <= 0) return;
    s += "<path d=\"";
    AppendPath(s, p.pix, false);
    s += '"';
    AppendStroke(s, p.lineColor, p.lineWidth, p.lineStyle);
    s += "/>\n";
  } else if (type == "TPolyLine") {
    // This return has to stay ahead of AppendFill. That call records a hatch as defined, and if
    // the text were then thrown away later fills would refer to a pattern that was never written.
    if (p.NPoints() < 3 || p.fillStyle == 0) return;
    s += "<path d=\"";
    AppendPath(s, p.pix, true);
    s += '"';
    AppendFill(ctx, s, p.fillColor, p.fillStyle);
    s += "/>\n";
  } else if (p.hasMarker) {
    if (p.NPoints() == 0) return;
    std::string d;
    bool filled = true;
    // All points go into one path element. They share one style, so the value of filled left by
    // the last marker holds for all of them.
    for (size_t i = 0; i < p.NPoints(); ++i) AppendMarker(d, p.markerStyle, p.markerSize, p.pix[2 * i], p.pix[2 * i + 1], filled);
    s += "<path d=\"" + d + "\"";
    if (filled) s += " fill=\"" + TColor::HexString(p.markerColor) + "\"";
    else AppendStroke(s, p.markerColor, 1, 1);
    s += "/>\n";
  } else if (p.hasText) {
    AppendText(s, p, m);
    if (!s.empty()) s += '\n';
  }
  out << s;
}

void AppendJSON(std::string& out, const Prim& p) {
  out += "{\"type\":\"";
  out += p.type;
  out += "\",\"user\":[";
  const size_t n = p.NPoints();
  for (size_t i = 0; i < n; ++i) {
    out += i ? ",[" : "[";
    // The user list has two or three numbers per point depending on dim, while the pixel list
    // below always has two.
    for (int k = 0; k < p.dim; ++k) {
      if (k) out += ',';
      AppendNum(out, p.user[p.dim * i + k]);
    }
    out += ']';
  }
  out += "],\"pixels\":[";
  for (size_t i = 0; i < n; ++i) {
    out += i ? ",[" : "[";
    AppendPixel(out, p.pix[2 * i]);
    out += ',';
    AppendPixel(out, p.pix[2 * i + 1]);
    out += ']';
  }
  out += ']';
  // Writes both the colour index and its resolved hex value, so a reader of the scene needs no
  // colour table.
  auto colour = [&](const char* key, int c) {
    out += ",\"";
    out += key;
    out += "\":" + std::to_string(c) + ",\"rgb\":\"" + TColor::HexString(c) + "\"";
  };
  if (p.hasLine) {
    out += ",\"line\":{\"style\":" + std::to_string(p.lineStyle) + ",\"width\":" + std::to_string(p.lineWidth);
    colour("color", p.lineColor);
    out += '}';
  }
  if (p.hasFill) {
    out += ",\"fill\":{\"style\":" + std::to_string(p.fillStyle);
    colour("color", p.fillColor);
    out += '}';
  }
  if (p.hasMarker) {
    out += ",\"marker\":{\"style\":" + std::to_string(p.markerStyle) + ",\"size\":" + Num(p.markerSize);
    colour("color", p.markerColor);
    out += '}';
  }
  if (p.hasText) {
    out += ",\"text\":{\"text\":";
    AppendJSONString(out, p.text);
    out += ",\"plain\":";
    // The raw string is written above and the version without markup here; for plain text the two
    // are equal.
    AppendJSONString(out, p.latex ? TLatex::PlainText(p.text) : std::string(p.text));
    out += ",\"size\":" + Num(p.textSize) + ",\"align\":" + std::to_string(p.textAlign) +
           ",\"angle\":" + Num(p.textAngle) + ",\"font\":" + std::to_string(p.textFont);
    colour("color", p.textColor);
    out += '}';
  }
  if (*p.option) {
    out += ",\"option\":";
    AppendJSONString(out, p.option);
  }
  out += std::string(",\"pickable\":") + (p.pickable ? "true" : "false") + "}";
}

// ---- Frames, axes and histograms ------------------------------------------------------------

// Tick positions of an axis over [lo, hi] (values; decades on a log axis).
std::vector<double> Ticks(double lo, double hi, int ndiv, bool log) {
  std::vector<double> ticks;
  if (log) {
    // The loop visits whole decades from just below lo to just above hi, and the test inside drops
    // those beyond the range: 2 to 500 tries 1, 10, 100 and 1000 and keeps 10 and 100. lo must be
    // positive, which MakeMap sees to on log axes.
    for (double e = std::floor(std::log10(lo)); e <= std::ceil(std::log10(hi)); ++e) {
      const double v = std::pow(10.0, e);
      if (v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9)) ticks.push_back(v);
    }
    return ticks;
  }
  // Only the last two digits of ndiv count, so 510 asks for 10 divisions; a negative number counts
  // by its size, and zero becomes one division.
  const int n = std::max(1, std::abs(ndiv) % 100);
  const double raw = (hi - lo) / n, mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / mag;
  // The raw step is rounded up to 1, 2, 5 or 10 times a power of ten. For 0 to 30 with 10
  // divisions the raw step 3 becomes 5, giving 7 ticks from 0 to 30.
  const double step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * mag;
  // The small tolerances keep a tick that falls on either end despite rounding, and a value that
  // should be zero is set to exactly 0 so its label does not read like 1e-17.
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + 1e-9 * step; v += step)
    ticks.push_back(std::fabs(v) < 1e-12 * step ? 0 : v);
  return ticks;
}

void PaintAxes(std::ostream& out, const PadPainter::Map& m, const TH1* hist, const char* title, bool xTop) {
  const double fl = m.FrameLeft(), fr = m.FrameRight(), ft = m.FrameTop(), fb = m.FrameBottom();
  out << "<path d=\"M" << Pix(fl) << " " << Pix(ft) << "H" << Pix(fr) << "V" << Pix(fb) << "H" << Pix(fl)
      << "z\" fill=\"none\" stroke=\"#000000\"/>\n";
  // Graphs and functions come without a histogram; the axes then use the default sizes, offsets
  // and divisions given beside each use, and have no axis titles.
  const TAxis* ax = hist ? hist->GetXaxis() : nullptr;
  const TAxis* ay = hist ? hist->GetYaxis() : nullptr;
  // Sizes are fractions of the pad height, as ROOT's.
  auto px = [&](double fraction) { return fraction * m.ph; };
  const double xLabel = px(ax ? ax->GetLabelSize() : 0.035), yLabel = px(ay ? ay->GetLabelSize() : 0.035);
  const double xTick = (ax ? ax->GetTickLength() : 0.03) * (fb - ft), yTick = (ay ? ay->GetTickLength() : 0.03) * (fr - fl);
  // Ticks point into the frame: upwards from a bottom axis, which is negative in pixels, and
  // downwards from a top one.
  const double xAxisY = xTop ? ft : fb, sign = xTop ? 1 : -1;
  std::string ticks;
  for (double v : Ticks(m.axisX[0], m.axisX[1], ax ? ax->GetNdivisions() : 510, m.logx)) {
    const double x = m.Px(v);
    ticks += "M" + Pix(x) + " " + Pix(xAxisY) + "v" + Pix(sign * xTick);
    const double xOff = (ax ? ax->GetLabelOffset() : 0.005) * m.ph;
    // Below the axis the digits' tops stand the label offset under it.
    out << "<text x=\"" << Pix(x) << "\" y=\"" << Pix(xTop ? xAxisY - 0.4 * xLabel - xOff : xAxisY + 0.8 * xLabel + xOff)
        << "\" font-size=\"" << Pix(xLabel) << "\" text-anchor=\"middle\">" << Num(v) << "</text>\n";
  }
  for (double v : Ticks(m.axisY[0], m.axisY[1], ay ? ay->GetNdivisions() : 510, m.logy)) {
    const double y = m.Py(v);
    ticks += "M" + Pix(fl) + " " + Pix(y) + "h" + Pix(yTick);
    // The label offset of this axis runs horizontally, so it is taken from the pad's width and not
    // its height.
    const double yOff = (ay ? ay->GetLabelOffset() : 0.005) * m.pw;
    out << "<text x=\"" << Pix(fl - 0.3 * yLabel - yOff) << "\" y=\"" << Pix(y + 0.35 * yLabel) << "\" font-size=\""
        << Pix(yLabel) << "\" text-anchor=\"end\">" << Num(v) << "</text>\n";
  }
  if (!ticks.empty()) out << "<path d=\"" << ticks << "\" fill=\"none\" stroke=\"#000000\"/>\n";
  std::string esc;
  if (title && *title) {
    esc.clear();
    // Titles lose their markup before being escaped; the other way round, the entities would be
    // read as part of the title text.
    AppendEscaped(esc, TLatex::PlainText(title));
    out << "<text x=\"" << Pix(0.5 * (fl + fr)) << "\" y=\"" << Pix(m.py + 0.6 * (ft - m.py)) << "\" font-size=\""
        << Pix(0.05 * m.ph) << "\" text-anchor=\"middle\">" << esc << "</text>\n";
  }
  if (ax && *ax->GetTitle()) {
    esc.clear();
    AppendEscaped(esc, TLatex::PlainText(ax->GetTitle()));
    // Below (or above) the labels, pushed out by the title offset: under a bottom axis the
    // title's baseline stands its offset's share of its size below the labels.
    const double size = px(ax->GetTitleSize());
    // In a pad 500 pixels high with label and title sizes of 0.035, label offset 0.005 and title
    // offset 1, a bottom title stands 2.5 + 17.5 + 14 = 34 pixels below the axis.
    const double off = xTop ? 1.3 * xLabel + 1.2 * ax->GetTitleOffset() * size
                            : ax->GetLabelOffset() * m.ph + xLabel + 0.8 * ax->GetTitleOffset() * size;
    const bool centre = ax->GetCenterTitle();
    out << "<text x=\"" << Pix(centre ? 0.5 * (fl + fr) : fr) << "\" y=\"" << Pix(xTop ? xAxisY - off : xAxisY + off)
        << "\" font-size=\"" << Pix(size) << "\" text-anchor=\"" << (centre ? "middle" : "end") << "\">" << esc
        << "</text>\n";
  }
  if (ay && *ay->GetTitle()) {
    esc.clear();
    AppendEscaped(esc, TLatex::PlainText(ay->GetTitle()));
    // Left of labels about four characters wide.
    const double size = px(ay->GetTitleSize()), off = 2.8 * yLabel + 0.8 * ay->GetTitleOffset() * size;
    const bool centre = ay->GetCenterTitle();
    // After the quarter turn the text runs upwards, so anchoring its end at the frame's top makes
    // the title finish level with the top edge.
    const double y = centre ? 0.5 * (ft + fb) : ft;
    // The turned glyphs stand left of the baseline: a narrow margin keeps them inside the pad
    // (over the labels' left ends rather than off the canvas).
    const double x = std::max(fl - off, m.px + 0.8 * size);
    out << "<text transform=\"translate(" << Pix(x) << "," << Pix(y) << ") rotate(-90)\" font-size=\"" << Pix(size)
        << "\" text-anchor=\"" << (centre ? "middle" : "end") << "\">" << esc << "</text>\n";
  }
}

void PaintHist1(std::ostream& out, const PadPainter::Map& m, const TH1& h, const TString& opt) {
  const TAxis& ax = *h.GetXaxis();
  // The outline starts and ends on the frame's lower edge, not at content zero, so a fill reaches
  // down to the axis even when the range begins below or above zero.
  std::string path = "M" + Pix(m.Px(ax.GetBinLowEdge(ax.GetFirst()))) + " " + Pix(m.PyClamped(m.axisY[0]));
  for (Int_t b = ax.GetFirst(); b <= ax.GetLast(); ++b) {
    const double y = m.PyClamped(h.GetBinContent(b));
    path += "L" + Pix(m.Px(ax.GetBinLowEdge(b))) + " " + Pix(y) + "L" + Pix(m.Px(ax.GetBinUpEdge(b))) + " " + Pix(y);
  }
  path += "L" + Pix(m.Px(ax.GetBinUpEdge(ax.GetLast()))) + " " + Pix(m.PyClamped(m.axisY[0]));
  // A fill needs both a positive colour and a style other than 0; otherwise only the outline is
  // visible.
  const std::string fill = h.GetFillColor() > 0 && h.GetFillStyle() != 0 ? TColor::HexString(h.GetFillColor()) : "none";
  out << "<path d=\"" << path << "\" fill=\"" << fill << "\" stroke=\"" << TColor::HexString(h.GetLineColor()) << "\"/>\n";
  if (opt.Contains("e")) {
    for (Int_t b = ax.GetFirst(); b <= ax.GetLast(); ++b) {
      // Both ends of the bar are clamped, so a bar reaching below the range, or to zero and less
      // on a log axis, stops at the frame's bottom.
      const double x = m.Px(ax.GetBinCenter(b)), c = h.GetBinContent(b), e = h.GetBinError(b);
      out << "<path d=\"M" << Pix(x) << " " << Pix(m.PyClamped(c - e)) << "V" << Pix(m.PyClamped(c + e)) << "\" stroke=\""
          << TColor::HexString(h.GetLineColor()) << "\"/>\n";
    }
  }
}

void PaintHist2(std::ostream& out, const PadPainter::Map& m, const TH1& h) {
  const TAxis& ax = *h.GetXaxis();
  const TAxis& ay = *h.GetYaxis();
  // The colour scale is relative to the largest visible bin, so zooming can change a bin's colour.
  // With no positive bin nothing is drawn, which also avoids dividing by zero below.
  double zmax = 0;
  for (Int_t by = ay.GetFirst(); by <= ay.GetLast(); ++by)
    for (Int_t bx = ax.GetFirst(); bx <= ax.GetLast(); ++bx) zmax = std::max(zmax, h.GetBinContent(bx, by));
  if (zmax <= 0) return;
  for (Int_t by = ay.GetFirst(); by <= ay.GetLast(); ++by)
    for (Int_t bx = ax.GetFirst(); bx <= ax.GetLast(); ++bx) {
      const double z = h.GetBinContent(bx, by);
      // Zero and negative bins stay unpainted and show the pad's background.
      if (z <= 0) continue;
      // Blue (low) to red (high).
      const double t = z / zmax;
      char rgb[8];
      // Half the maximum, t = 0.5, gives red 127, green 80 and blue 127, so #7f507f. The buffer of
      // 8 holds exactly the seven characters and the terminator.
      std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", int(255 * t), int(80 * (1 - std::fabs(2 * t - 1))), int(255 * (1 - t)));
      const double x0 = m.Px(ax.GetBinLowEdge(bx)), x1 = m.Px(ax.GetBinUpEdge(bx));
      // The bin's upper edge gives the smaller pixel value, so y0 is the top of the cell.
      const double y0 = m.Py(ay.GetBinUpEdge(by)), y1 = m.Py(ay.GetBinLowEdge(by));
      out << "<path d=\"M" << Pix(x0) << " " << Pix(y0) << "H" << Pix(x1) << "V" << Pix(y1) << "H" << Pix(x0) << "z\" fill=\""
          << rgb << "\"/>\n";
    }
}

void PaintGraph(std::ostream& out, const PadPainter::Map& m, const TGraph& g) {
  // An empty graph would otherwise write a path without any data.
  if (g.GetN() == 0) return;
  std::string path;
  for (Int_t i = 0; i < g.GetN(); ++i)
    path += (i ? "L" : "M") + Pix(m.Px(g.GetX()[i])) + " " + Pix(m.PyClamped(g.GetY()[i]));
  out << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << TColor::HexString(g.GetLineColor()) << "\"/>\n";
  for (Int_t i = 0; i < g.GetN(); ++i)
    out << "<circle cx=\"" << Pix(m.Px(g.GetX()[i])) << "\" cy=\"" << Pix(m.PyClamped(g.GetY()[i])) << "\" r=\"2\" fill=\""
        << TColor::HexString(g.GetMarkerColor()) << "\"/>\n";
}

void PaintFunction(std::ostream& out, const PadPainter::Map& m, const TF1& fn) {
  // A function drawn over another object's frame may cover more or less than the visible axis;
  // only the overlap is sampled, so all 101 points fall where they can be seen.
  const double lo = std::max(fn.GetXmin(), m.axisX[0]), hi = std::min(fn.GetXmax(), m.axisX[1]);
  if (!(lo < hi)) return;
  std::string path;
  for (int i = 0; i <= 100; ++i) {
    const double x = lo + i * (hi - lo) / 100;
    path += (i ? "L" : "M") + Pix(m.Px(x)) + " " + Pix(m.PyClamped(fn.Eval(x)));
  }
  out << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << TColor::HexString(fn.GetLineColor()) << "\"/>\n";
}

// Tells one-dimensional from higher-dimensional histograms by GetDimension, not by class. An
// object of none of the three kinds writes nothing.
void PaintFramed(std::ostream& out, const PadPainter::Map& m, const TObject* obj, const TString& opt) {
  if (const auto* hist = dynamic_cast<const TH1*>(obj)) {
    if (hist->GetDimension() >= 2) PaintHist2(out, m, *hist);
    else PaintHist1(out, m, *hist, opt);
  } else if (const auto* g = dynamic_cast<const TGraph*>(obj)) {
    PaintGraph(out, m, *g);
  } else if (const auto* fn = dynamic_cast<const TF1*>(obj)) {
    PaintFunction(out, m, *fn);
  }
}

}  // namespace

void PadPainter::Paint(const TPad& pad, std::ostream& out, double px, double py, double pw, double ph, int& clipId) {
  // Uses the box passed in and not the pad's place in its canvas, so a pad can be rendered alone
  // at any size.
  const Map m = MakeMap(pad, px, py, pw, ph);
  out << "<g id=\"";
  std::string name;
  AppendEscaped(name, pad.GetName());
  out << name << "\" data-box=\"" << Pix(px) << " " << Pix(py) << " " << Pix(pw) << " " << Pix(ph) << "\">\n";
  out << "<path d=\"M" << Pix(px) << " " << Pix(py) << "h" << Pix(pw) << "v" << Pix(ph) << "h" << Pix(-pw)
      << "z\" fill=\"" << TColor::HexString(pad.GetFillColor()) << "\"/>\n";
  // Primitives are clipped to the frame, texts (as ROOT's) only to the pad, so that labels set
  // beside the frame show in its margins; axes and sub-pads are not clipped.
  enum Clip { kNone, kFrame, kPad };
  // At most one clip group is open at a time. Consecutive primitives with the same region share
  // it, and every change of region closes the old group first, which keeps the g elements
  // balanced.
  Clip clipOpen = kNone;
  auto openClip = [&](Clip region = kFrame) {
    if (clipOpen == region) return;
    if (clipOpen != kNone) out << "</g>\n";
    // The counter is passed by reference through the recursion, so sub-pads continue the numbering
    // and ids do not repeat within one rendering.
    const int id = ++clipId;
    const double l = region == kFrame ? m.FrameLeft() : px, t = region == kFrame ? m.FrameTop() : py;
    const double r = region == kFrame ? m.FrameRight() : px + pw, b = region == kFrame ? m.FrameBottom() : py + ph;
    out << "<clipPath id=\"clip" << id << "\"><path d=\"M" << Pix(l) << " " << Pix(t) << "H" << Pix(r) << "V" << Pix(b)
        << "H" << Pix(l) << "z\"/></clipPath>\n"
        << "<g clip-path=\"url(#clip" << id << ")\">\n";
    clipOpen = region;
  };
  auto closeClip = [&] {
    if (clipOpen != kNone) out << "</g>\n";
    clipOpen = kNone;
  };
  SvgContext ctx;
  Prim prim;
  TIter next(pad.fPrimitives);
  while (TObject* obj = next()) {
    TString opt = next.GetOption();
    opt.ToLower();
    if (const auto* sub = dynamic_cast<const TPad*>(obj)) {
      // The group must end before the sub-pad begins, or the sub-pad would be cut to this pad's
      // frame.
      closeClip();
      // Sub-pad positions count from the bottom, pixels from the top. In a 700 x 500 pad a sub-pad
      // with low corner (0.5, 0.5) and size 0.5 x 0.5 gets x = 350, y = (1 - 0.5 - 0.5) * 500 = 0
      // and a size of 350 x 250.
      Paint(*sub, out, px + sub->fXlowNDC * pw, py + (1 - sub->fYlowNDC - sub->fHNDC) * ph, sub->fWNDC * pw,
            sub->fHNDC * ph, clipId);
      continue;
    }
    if (obj == m.frame) {
      closeClip();
      // A histogram's "A" (as in "AB") leaves the axes and the frame's box out, "AXIS" draws only
      // them (ROOT's options; a graph's "A" asks for the axes).
      const bool histo = dynamic_cast<const TH1*>(obj) != nullptr;
      const bool axisOnly = histo && opt.BeginsWith("axis");
      // Graphs always get axes here, since a graph is chosen as the frame only if its option holds
      // "a". The cast passes nullptr for graphs and functions, which selects the default axis
      // settings.
      if (!histo || axisOnly || !opt.BeginsWith("a"))
        PaintAxes(out, m, dynamic_cast<const TH1*>(obj), obj->GetTitle(), opt.Contains("x+"));
      if (axisOnly) continue;
      // Opened after the axes are painted, as tick labels and titles lie outside the frame and
      // would be clipped away.
      openClip();
      PaintFramed(out, m, obj, opt);
      continue;
    }
    if (Describe(obj, next.GetOption(), m, prim)) {
      if (!prim.finite) continue;
      openClip(prim.hasText ? kPad : kFrame);
      AppendSVG(ctx, prim, m, out);
    } else if (m.frame) {
      // A histogram, graph or function drawn over the frame object. Without a frame there is no
      // axis range to draw it against, so this branch is skipped.
      openClip();
      PaintFramed(out, m, obj, opt);
    }
  }
  closeClip();
  out << "</g>\n";
}

void TPad::PaintSVG(std::ostream& out, Double_t x, Double_t y, Double_t w, Double_t h) const {
  int clipId = 0;
  PadPainter::Paint(*this, out, x, y, w, h, clipId);
}

void PadPainter::Scene(const TPad& pad, std::string& out) {
  // Works in canvas pixels, unlike Paint, so the positions can be compared directly with mouse
  // coordinates.
  const Map m = AbsMap(pad);
  out += "{\"name\":";
  AppendJSONString(out, pad.GetName());
  out += ",\"ndc\":[";
  AppendNum(out, pad.fXlowNDC);
  out += ',';
  AppendNum(out, pad.fYlowNDC);
  out += ',';
  AppendNum(out, pad.fWNDC);
  out += ',';
  AppendNum(out, pad.fHNDC);
  out += "],\"pixels\":[" + Pix(m.px) + "," + Pix(m.py) + "," + Pix(m.pw) + "," + Pix(m.ph) + "]";
  out += ",\"range\":[" + Num(m.x1) + "," + Num(m.y1) + "," + Num(m.x2) + "," + Num(m.y2) + "]";
  out += ",\"frame\":[" + Num(m.ux1) + "," + Num(m.ux2) + "," + Num(m.uy1) + "," + Num(m.uy2) + "]";
  out += ",\"framepixels\":[" + Pix(m.FrameLeft()) + "," + Pix(m.FrameTop()) + "," + Pix(m.FrameRight()) + "," +
         Pix(m.FrameBottom()) + "]";
  out += std::string(",\"logx\":") + (m.logx ? "1" : "0") + ",\"logy\":" + (m.logy ? "1" : "0");
  if (m.frame) {
    out += ",\"axes\":{\"x\":[" + Num(m.axisX[0]) + "," + Num(m.axisX[1]) + "],\"y\":[" + Num(m.axisY[0]) + "," +
           Num(m.axisY[1]) + "],\"option\":";
    AppendJSONString(out, m.frameOption.Data());
    out += "}";
  } else {
    out += ",\"axes\":null";
  }
  if (m.view)
    out += ",\"view\":{\"longitude\":" + Num(m.view->GetLongitude()) + ",\"latitude\":" + Num(m.view->GetLatitude()) +
           ",\"psi\":" + Num(m.view->GetPsi()) + ",\"perspective\":" + (m.view->IsPerspective() ? "true" : "false") + "}";
  else
    out += ",\"view\":null";
  out += ",\"primitives\":[";
  // Sub-pads are gathered apart because they go into their own array after the primitives,
  // although the list may mix the two.
  std::string pads;
  int nonFinite = 0;
  bool first = true;
  Prim prim;
  TIter next(pad.fPrimitives);
  while (TObject* obj = next()) {
    if (const auto* sub = dynamic_cast<const TPad*>(obj)) {
      if (!pads.empty()) pads += ',';
      Scene(*sub, pads);
      continue;
    }
    // Histograms, graphs and functions are not listed; the frame object shows up through the
    // "axes" entry alone.
    if (!Describe(obj, next.GetOption(), m, prim)) continue;
    if (!prim.finite) {
      // Left-out primitives are counted, so a reader of the scene can tell that something in the
      // pad was not drawable.
      ++nonFinite;
      continue;
    }
    // The comma depends on what has been written and not on the position in the list, since
    // entries before this one may have been skipped.
    if (!first) out += ',';
    first = false;
    AppendJSON(out, prim);
  }
  out += "],\"nonfinite\":" + std::to_string(nonFinite) + ",\"pads\":[" + pads + "]}";
}

std::string TPad::SceneJSON() const {
  std::string out;
  PadPainter::Scene(*this, out);
  return out;
}
