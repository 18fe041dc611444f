// evd::DrawingPad: a ROOT pad of a display window with the drawers that fill it. Each pad owns
// its drawers (created on first use, never shared with another pad).
#pragma once

class TPad;

namespace evd {

class HeaderDrawer;
class GeometryDrawer;
class SimulationDrawer;
class RawDataDrawer;
class RecoBaseDrawer;

class DrawingPad {
 public:
  /// Makes a pad with these corners (fractions) in the current pad, draws it there and makes
  /// it current.
  DrawingPad(const char* name, const char* title, double x1, double y1, double x2, double y2);
  ~DrawingPad();
  DrawingPad(const DrawingPad&) = delete;
  DrawingPad& operator=(const DrawingPad&) = delete;

  TPad* Pad() { return fPad; }
  HeaderDrawer* HeaderDraw();
  GeometryDrawer* GeometryDraw();
  SimulationDrawer* SimulationDraw();
  RawDataDrawer* RawDataDraw();
  RecoBaseDrawer* RecoBaseDraw();

 protected:
  TPad* fPad;
  HeaderDrawer* fHeaderDraw;
  GeometryDrawer* fGeometryDraw;
  SimulationDrawer* fSimulationDraw;
  RawDataDrawer* fRawDataDraw;
  RecoBaseDrawer* fRecoBaseDraw;
};

}  // namespace evd
