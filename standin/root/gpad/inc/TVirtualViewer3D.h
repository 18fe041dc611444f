// TVirtualViewer3D / TGLViewer: the 3-D viewer of a pad. Here the viewer renders through the
// pad's TView3D into the pad's SVG; its camera is the view's angles. A drag rotates the
// camera as ROOT's pad rotation does; with SetResetCamerasOnUpdate(false) the angles stay
// across draws, otherwise each PadPaint restores the angles the view had when the viewer
// was made.
#pragma once

#include "TObject.h"

class TVirtualPad;

class TVirtualViewer3D : public TObject {
 public:
  explicit TVirtualViewer3D(TVirtualPad* pad) : fPad(pad) {}
  /// Re-renders `pad` (it must be the viewer's pad).
  virtual void PadPaint(TVirtualPad* pad) = 0;
  TVirtualPad* GetPad() const { return fPad; }

 protected:
  TVirtualPad* fPad;
};

class TGLViewer : public TVirtualViewer3D {
 public:
  explicit TGLViewer(TVirtualPad* pad);
  void SetResetCamerasOnUpdate(Bool_t v) { fResetCameras = v; }
  Bool_t GetResetCamerasOnUpdate() const { return fResetCameras; }
  void PadPaint(TVirtualPad* pad) override;
  /// A mouse drag of (dx, dy) pixels: longitude follows dx, latitude dy (degrees per pixel
  /// as the pad's rotation: 360 over the pad's width and height).
  void Rotate(Int_t dx, Int_t dy);
  Int_t GetPaintCount() const { return fPaints; }

 private:
  Bool_t fResetCameras = kTRUE;
  Bool_t fHaveHome = kFALSE;
  Double_t fHome[3] = {0, 0, 0};
  Int_t fPaints = 0;
};
