// evd::DrawingPad: a ROOT pad of a display window with the drawers that fill it. Each pad owns
// its drawers (created on first use, never shared with another pad).
#pragma once

#include <string>

class TPad;

namespace evd {

class HeaderDrawer;
class GeometryDrawer;
class SimulationDrawer;
class RawDataDrawer;
class RecoBaseDrawer;

/// What a pad's frame is laid out for: the loaded geometry's detector, file and extents. The
/// frames are rebuilt whenever it changes: the detector id alone does not tell two geometries
/// of one detector apart (the job's configured geometry and the one its event file brings).
struct GeometryStamp {
  int det = 0;
  std::string file;
  unsigned planes = 0;
  double length = 0, halfWidth = 0, halfHeight = 0;
  /// The geometry service's geometry now.
  static GeometryStamp Loaded();
  bool operator==(const GeometryStamp&) const = default;
};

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
