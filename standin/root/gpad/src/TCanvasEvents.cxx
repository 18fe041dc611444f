// Canvas events: picking the object under the cursor, its ExecuteEvent, the canvas's
// "ProcessedEvent" signal, and the histograms' default axis zoom.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Buttons.h"
#include "TCanvas.h"
#include "TH1.h"
#include "TList.h"
#include "TVirtualX.h"

TVirtualX*& TVirtualX::Instance() {
  static TVirtualX* x = new TVirtualX;
  return x;
}

void TVirtualX::DrawBox(Int_t x1, Int_t y1, Int_t x2, Int_t y2, EBoxMode mode) {
  // Bounded: a long drag keeps only its latest boxes.
  if (fBoxes.size() >= 64) fBoxes.erase(fBoxes.begin());
  fBoxes.push_back({x1, y1, x2, y2, mode});
}

std::vector<TVirtualX::Box> TVirtualX::TakeBoxes() {
  std::vector<Box> boxes;
  boxes.swap(fBoxes);
  return boxes;
}

namespace {

bool Contains(const TPad* pad, Int_t px, Int_t py) {
  Double_t x, y, w, h;
  pad->GetAbsPixelBox(x, y, w, h);
  return px >= x && px <= x + w && py >= y && py <= y + h;
}

bool InFrame(const TPad* pad, Int_t px, Int_t py) {
  Int_t l, t, r, b;
  pad->GetFramePixels(l, t, r, b);
  return px >= l && px <= r && py >= t && py <= b;
}

// The innermost pad under (px, py); later sub-pads lie on top of earlier ones.
TPad* InnermostPad(TPad* pad, Int_t px, Int_t py) {
  std::vector<TPad*> subs;
  for (TObject* obj : *pad->GetListOfPrimitives())
    if (auto* sub = dynamic_cast<TPad*>(obj)) subs.push_back(sub);
  for (auto it = subs.rbegin(); it != subs.rend(); ++it)
    if (Contains(*it, px, py)) return InnermostPad(*it, px, py);
  return pad;
}

// The x-axis zoom by a horizontal drag inside the frame (ROOT's axis zoom).
struct AxisDrag {
  TH1* histo = nullptr;
  Int_t px0 = 0;
} gAxisDrag;

void DefaultHistogramEvent(TH1* h, Int_t event, Int_t px, Int_t) {
  TVirtualPad* pad = gPad;
  if (!pad) return;
  if (event == kButton1Down) {
    gAxisDrag = {h, px};
  } else if (event == kButton1Up && gAxisDrag.histo == h) {
    gAxisDrag.histo = nullptr;
    if (std::abs(px - gAxisDrag.px0) < 3) return;
    auto* tpad = dynamic_cast<TPad*>(pad);
    Double_t x1 = pad->AbsPixeltoX(std::min(px, gAxisDrag.px0));
    Double_t x2 = pad->AbsPixeltoX(std::max(px, gAxisDrag.px0));
    if (tpad && tpad->GetLogx()) {
      x1 = std::pow(10., x1);
      x2 = std::pow(10., x2);
    }
    h->GetXaxis()->SetRangeUser(x1, x2);
    pad->Modified();
  }
}

struct InstallEventHooks {
  InstallEventHooks() { TH1::SetExecuteEventHook(&DefaultHistogramEvent); }
} gInstallEventHooks;

}  // namespace

TObject* TCanvas::Pick(Int_t px, Int_t py, TPad*& pad) {
  pad = InnermostPad(this, px, py);
  std::vector<TObject*> prims;
  for (TObject* obj : *pad->GetListOfPrimitives()) prims.push_back(obj);
  for (auto it = prims.rbegin(); it != prims.rend(); ++it) {
    TObject* obj = *it;
    if (dynamic_cast<TPad*>(obj) || obj->TestBit(kCannotPick)) continue;
    if (dynamic_cast<TH1*>(obj) ? InFrame(pad, px, py) : obj->DistancetoPrimitive(px, py) == 0) return obj;
  }
  // Nothing in the pad answers: the pad itself, or the nearest mother that may be picked.
  for (TVirtualPad* p = pad; p; p = p->GetMother())
    if (!p->TestBit(kCannotPick)) return p;
  return nullptr;
}

void TCanvas::HandleInput(Int_t event, Int_t px, Int_t py) {
  TPad* pad = nullptr;
  TObject* selected = nullptr;
  if (event == kKeyPress) {
    // Keys go to the object under the last mouse position, picked again: what was picked
    // before may have been redrawn (deleted) since.
    selected = Pick(fLastPx, fLastPy, pad);
  } else {
    selected = Pick(px, py, pad);
    fSelected = selected;
    fSelectedPad = pad;
    fLastPx = px;
    fLastPy = py;
  }
  gPad = pad;
  if (selected) selected->ExecuteEvent(event, px, py);
  EmitVA("ProcessedEvent(Int_t,Int_t,Int_t,TObject*)", 4, event, px, py, selected);
}
