#include "TCanvas.h"

#include "TList.h"
#include "TROOT.h"

ClassImp(TCanvas)

TCanvas::TCanvas() { Init(700, 500); }

TCanvas::TCanvas(const char* name, const char* title, Int_t form) : TPad(name, title, 0, 0, 1, 1) {
  // ROOT's default sizes by form number.
  static const Int_t kSizes[5][2] = {{700, 500}, {500, 500}, {500, 500}, {500, 500}, {500, 500}};
  const Int_t f = form >= 1 && form <= 5 ? form - 1 : 0;
  Init(kSizes[f][0], kSizes[f][1]);
}

TCanvas::TCanvas(const char* name, const char* title, Int_t ww, Int_t wh) : TPad(name, title, 0, 0, 1, 1) {
  Init(ww, wh);
}

TCanvas::TCanvas(const char* name, const char* title, Int_t, Int_t, Int_t ww, Int_t wh)
    : TPad(name, title, 0, 0, 1, 1) {
  Init(ww, wh);
}

void TCanvas::Init(Int_t ww, Int_t wh) {
  fCw = ww > 0 ? ww : 700;
  fCh = wh > 0 ? wh : 500;
  fMother = nullptr;
  fCanvas = this;
  SetFillColor(0);
  gROOT->GetListOfCanvases()->Add(this);
  cd();
}

TCanvas::~TCanvas() {
  gROOT->GetListOfCanvases()->Remove(this);
  // gPad may point at this canvas or one of its sub-pads: none of them outlives it.
  for (TVirtualPad* pad = gPad; pad; pad = pad->GetMother()) {
    if (pad == this) {
      gPad = nullptr;
      break;
    }
  }
  Clear();
}

void TCanvas::SetCanvasSize(UInt_t ww, UInt_t wh) {
  fCw = static_cast<Int_t>(ww);
  fCh = static_cast<Int_t>(wh);
}

void TCanvas::Close(Option_t*) { Clear(); }

void TCanvas::SaveAs(const char* filename, Option_t* option) const { TPad::SaveAs(filename, option); }
