// evd::Display3DView: the detector box, raw digits, truth and reconstruction in detector
// coordinates through the pad's 3-D viewer (Display3DPad collects the drawers' 3-D primitives).
#pragma once

#include "EventDisplay/DrawingPad.h"
#include "nutools/EventDisplayBase/Canvas.h"

namespace evdb {
class View3D;
}
class TGLViewer;

namespace evd {

class Display3DPad : public DrawingPad {
 public:
  Display3DPad(const char* name, const char* title, double x1, double y1, double x2, double y2, const char* opt);
  ~Display3DPad();
  void Draw();
  evdb::View3D* View() { return fView; }

 private:
  evdb::View3D* fView;
  GeometryStamp fGeometry;  ///< what the pad's TView3D spans
};

class Display3DView : public evdb::Canvas {
 public:
  explicit Display3DView(TGMainFrame* mf);
  ~Display3DView() override;
  const char* Description() const override { return "3D Detector Display"; }
  const char* PrintTag() const override { return "onyx3d"; }
  void Draw(const char* opt = nullptr) override;
  Display3DPad* Pad3D() const { return fDisplay3DPad; }
  /// The process-wide viewer opened by the first draw (nullptr before it).
  static TGLViewer*& Viewer();

 private:
  Display3DPad* fDisplay3DPad;
};

}  // namespace evd
