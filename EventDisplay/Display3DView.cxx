#include "EventDisplay/Display3DView.h"

#include "EventDisplay/GeometryDrawer.h"
#include "EventDisplay/RawDataDrawer.h"
#include "EventDisplay/RecoBaseDrawer.h"
#include "EventDisplay/SimulationDrawer.h"
#include "Geometry/Geometry.h"
#include "TPad.h"
#include "TView3D.h"
#include "TVirtualViewer3D.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/View3D.h"

namespace evd {

Display3DPad::Display3DPad(const char* name, const char* title, double x1, double y1, double x2, double y2,
                           const char*)
    : DrawingPad(name, title, x1, y1, x2, y2) {
  // The 3-D viewer's black background: the detector box is drawn in white and light grey.
  fPad->SetFillColor(1);
  fPad->cd();
  fView = new evdb::View3D;
}

Display3DPad::~Display3DPad() {
  fPad->Clear();
  delete fPad->GetView();
  fPad->SetView(nullptr);
  delete fView;
}

void Display3DPad::Draw() {
  fView->Clear();
  if (const art::Event* evt = evdb::EventHolder::Instance()->GetEvent()) {
    GeometryDraw()->DetOutline3D(*evt, fView);
    RawDataDraw()->RawDigit3D(*evt, fView);
    SimulationDraw()->MCTruthVectors3D(*evt, fView);
    SimulationDraw()->MCTruthTrajectories3D(*evt, fView);
    SimulationDraw()->FLSHit3D(*evt, fView);
    RecoBaseDraw()->CellHit3D(*evt, fView);
    RecoBaseDraw()->Cluster3D(*evt, fView);
    RecoBaseDraw()->Prong3D(*evt, fView);
  }
  fPad->Clear();
  fPad->cd();
  // The view spans the loaded detector. The window is made (and drawn) before the first event,
  // whose file may bring another geometry: the range follows it, the user's angles stay.
  const GeometryStamp now = GeometryStamp::Loaded();
  if (!fPad->GetView() || !(now == fGeometry)) {
    art::ServiceHandle<geo::Geometry> geom;
    const double rmin[3] = {-geom->DetHalfWidth(), -geom->DetHalfHeight(), 0};
    const double rmax[3] = {geom->DetHalfWidth(), geom->DetHalfHeight(), geom->DetLength()};
    if (TView3D* view = fPad->GetView()) {
      view->SetRange(rmin, rmax);
    } else {
      view = new TView3D(1, rmin, rmax);
      view->SetPerspective();
      int irep = 0;
      view->SetView(226, 226, 135, irep);
      fPad->SetView(view);
    }
    fGeometry = now;
  }
  fView->Draw();
  fPad->Update();
}

TGLViewer*& Display3DView::Viewer() {
  static TGLViewer* viewer = nullptr;
  return viewer;
}

Display3DView::Display3DView(TGMainFrame* mf) : evdb::Canvas(mf) {
  fCanvas->cd();
  fDisplay3DPad = new Display3DPad("fDisplay3DPad", "3D Display", 0, 0, 1, 1, "");
  fCanvas->Update();
}

Display3DView::~Display3DView() {
  // The viewer belongs to the pad: forget it with the pad.
  if (Viewer() && Viewer()->GetPad() == fDisplay3DPad->Pad()) Viewer() = nullptr;
  delete fDisplay3DPad;
}

void Display3DView::Draw(const char*) {
  fDisplay3DPad->Draw();
  fCanvas->Update();
  TPad* pad = fDisplay3DPad->Pad();
  if (!Viewer()) {
    Viewer() = dynamic_cast<TGLViewer*>(pad->GetViewer3D("ogl"));
    if (Viewer()) Viewer()->SetResetCamerasOnUpdate(false);
  } else if (TVirtualViewer3D* v = pad->GetViewer3D("")) {
    v->PadPaint(pad);
  }
}

}  // namespace evd
