#include "EventDisplay/DrawingPad.h"

#include "EventDisplay/GeometryDrawer.h"
#include "EventDisplay/HeaderDrawer.h"
#include "EventDisplay/RawDataDrawer.h"
#include "EventDisplay/RecoBaseDrawer.h"
#include "EventDisplay/SimulationDrawer.h"
#include "Geometry/Geometry.h"
#include "TPad.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace evd {

GeometryStamp GeometryStamp::Loaded() {
  art::ServiceHandle<geo::Geometry> geom;
  GeometryStamp s;
  s.det = static_cast<int>(geom->DetId());
  s.file = geom->GDMLFile();
  s.planes = geom->NPlanes();
  if (s.planes > 0) {
    s.length = geom->DetLength();
    s.halfWidth = geom->DetHalfWidth();
    s.halfHeight = geom->DetHalfHeight();
  }
  return s;
}

DrawingPad::DrawingPad(const char* name, const char* title, double x1, double y1, double x2, double y2)
    : fHeaderDraw(nullptr),
      fGeometryDraw(nullptr),
      fSimulationDraw(nullptr),
      fRawDataDraw(nullptr),
      fRecoBaseDraw(nullptr) {
  fPad = new TPad(name, title, x1, y1, x2, y2);
  fPad->Draw();
  fPad->cd();
}

DrawingPad::~DrawingPad() {
  delete fHeaderDraw;
  delete fGeometryDraw;
  delete fSimulationDraw;
  delete fRawDataDraw;
  delete fRecoBaseDraw;
  // Emptied first: each primitive deleted later would otherwise search every pad for itself.
  fPad->Clear();
  delete fPad;
  fHeaderDraw = nullptr;
  fGeometryDraw = nullptr;
  fSimulationDraw = nullptr;
  fRawDataDraw = nullptr;
  fRecoBaseDraw = nullptr;
  fPad = nullptr;
}

HeaderDrawer* DrawingPad::HeaderDraw() {
  if (!fHeaderDraw) fHeaderDraw = new HeaderDrawer;
  return fHeaderDraw;
}
GeometryDrawer* DrawingPad::GeometryDraw() {
  if (!fGeometryDraw) fGeometryDraw = new GeometryDrawer;
  return fGeometryDraw;
}
SimulationDrawer* DrawingPad::SimulationDraw() {
  if (!fSimulationDraw) fSimulationDraw = new SimulationDrawer;
  return fSimulationDraw;
}
RawDataDrawer* DrawingPad::RawDataDraw() {
  if (!fRawDataDraw) fRawDataDraw = new RawDataDrawer;
  return fRawDataDraw;
}
RecoBaseDrawer* DrawingPad::RecoBaseDraw() {
  if (!fRecoBaseDraw) fRecoBaseDraw = new RecoBaseDrawer;
  return fRecoBaseDraw;
}

}  // namespace evd
