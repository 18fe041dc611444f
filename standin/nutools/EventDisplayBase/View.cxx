#include "nutools/EventDisplayBase/View2D.h"
#include "nutools/EventDisplayBase/View3D.h"

#include "TVirtualPad.h"

namespace evdb {

namespace {

// Back to the state of a newly made primitive, keeping the point storage.
void ResetBits(TObject& obj) {
  obj.ResetBit(TObject::kCannotPick);
  obj.ResetBit(kCannotMove);
  obj.ResetBit(TObject::kCanDelete);
}

template <class T>
T& NextOf(std::vector<std::unique_ptr<T>>& items, size_t& used) {
  if (used == items.size()) items.push_back(std::make_unique<T>());
  T& obj = *items[used++];
  ResetBits(obj);
  return obj;
}

void DrawAll(const std::vector<TObject*>& order) {
  if (!gPad) return;
  for (TObject* obj : order) {
    // Filled poly-lines carry their option ("f").
    if (auto* pl = dynamic_cast<TPolyLine*>(obj)) gPad->Add(obj, pl->GetOption());
    else gPad->Add(obj, "");
  }
}

}  // namespace

View2D::View2D() = default;
View2D::~View2D() = default;

template <class T>
T& View2D::Pool<T>::Next() {
  return NextOf(items, used);
}

template <class T>
T& View2D::Take(Pool<T>& pool) {
  T& obj = pool.Next();
  fOrder.push_back(&obj);
  return obj;
}

TBox& View2D::AddBox(double x1, double y1, double x2, double y2) {
  TBox& b = Take(fBoxes);
  b.TAttLine::operator=(TAttLine());
  b.TAttFill::operator=(TAttFill());
  b.SetX1(x1), b.SetY1(y1), b.SetX2(x2), b.SetY2(y2);
  return b;
}

TLine& View2D::AddLine(double x1, double y1, double x2, double y2) {
  TLine& l = Take(fLines);
  l.TAttLine::operator=(TAttLine());
  l.SetX1(x1), l.SetY1(y1), l.SetX2(x2), l.SetY2(y2);
  return l;
}

TPolyLine& View2D::AddPolyLine(int n, int color, int width, int style) {
  TPolyLine& p = Take(fPolyLines);
  p.TAttLine::operator=(TAttLine(color, style, width));
  p.TAttFill::operator=(TAttFill());
  p.SetOption("");
  p.SetPolyLine(n);
  return p;
}

TMarker& View2D::AddMarker(double x, double y, int color, int style, double size) {
  TMarker& m = Take(fMarkers);
  m.TAttMarker::operator=(TAttMarker(color, style, size));
  m.SetX(x), m.SetY(y);
  return m;
}

TPolyMarker& View2D::AddPolyMarker(int n, int color, int style, double size) {
  TPolyMarker& m = Take(fPolyMarkers);
  m.TAttMarker::operator=(TAttMarker(color, style, size));
  m.SetPolyMarker(n);
  return m;
}

TText& View2D::AddText(double x, double y, const char* text) {
  TText& t = Take(fTexts);
  t.TAttText::operator=(TAttText());
  t.SetText(x, y, text);
  return t;
}

TLatex& View2D::AddLatex(double x, double y, const char* text) {
  TLatex& t = Take(fLatexes);
  t.TAttText::operator=(TAttText());
  t.TAttLine::operator=(TAttLine());
  t.SetText(x, y, text);
  return t;
}

void View2D::Draw() { DrawAll(fOrder); }

void View2D::Clear() {
  fOrder.clear();
  fBoxes.used = fLines.used = fPolyLines.used = fMarkers.used = fPolyMarkers.used = fTexts.used = fLatexes.used = 0;
}

View3D::View3D() = default;
View3D::~View3D() = default;

TPolyLine3D& View3D::AddPolyLine3D(int n, int color, int width, int style) {
  TPolyLine3D& p = NextOf(fLines, fLinesUsed);
  p.TAttLine::operator=(TAttLine(color, style, width));
  p.SetPolyLine(n);
  fOrder.push_back(&p);
  return p;
}

TPolyMarker3D& View3D::AddPolyMarker3D(int n, int color, int style, double size) {
  TPolyMarker3D& p = NextOf(fMarkers, fMarkersUsed);
  p.TAttMarker::operator=(TAttMarker(color, style, size));
  p.SetPolyMarker(n);
  fOrder.push_back(&p);
  return p;
}

void View3D::Draw() { DrawAll(fOrder); }

void View3D::Clear() {
  fOrder.clear();
  fLinesUsed = fMarkersUsed = 0;
}

}  // namespace evdb
