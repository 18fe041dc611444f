#include "TPad.h"
#include "TVirtualViewer3D.h"
#include "TView3D.h"

TGLViewer::TGLViewer(TVirtualPad* pad) : TVirtualViewer3D(pad) {
  if (TView3D* v = pad ? pad->GetView() : nullptr) {
    fHome[0] = v->GetLongitude();
    fHome[1] = v->GetLatitude();
    fHome[2] = v->GetPsi();
    fHaveHome = kTRUE;
  }
}

void TGLViewer::PadPaint(TVirtualPad* pad) {
  if (!pad || pad != fPad) return;
  TView3D* v = pad->GetView();
  if (v && fResetCameras && fHaveHome) {
    Int_t irep = 0;
    v->SetView(fHome[0], fHome[1], fHome[2], irep);
  }
  ++fPaints;
  pad->Modified();
  pad->Update();
}

void TGLViewer::Rotate(Int_t dx, Int_t dy) {
  TView3D* v = fPad ? fPad->GetView() : nullptr;
  if (!v) return;
  auto* pad = dynamic_cast<TPad*>(fPad);
  Double_t x, y, w, h;
  if (pad) pad->GetAbsPixelBox(x, y, w, h);
  else w = h = 500;
  Int_t irep = 0;
  v->SetView(v->GetLongitude() - 360. * dx / (w > 0 ? w : 1), v->GetLatitude() + 360. * dy / (h > 0 ? h : 1),
             v->GetPsi(), irep);
  fPad->Modified();
}
