// evd::TZProjPad: one detector projection (xz or yz) of the main window: a frame histogram over
// the detector, the drawers' geometry, truth, raw hits and reconstruction over it, and the
// visible ranges (whole detector, partial length, or a zoom onto hits, truth or the slice).
// evd::THZoomable, the frame histogram, zooms with a rubber band and the mouse wheel.
#pragma once

#include <vector>

#include "EventDisplay/DrawingPad.h"
#include "TH2F.h"

namespace art {
class Event;
}
namespace evdb {
class View2D;
}

namespace evd {

class THZoomable : public TH2F {
 public:
  THZoomable(const char* name, const char* title, int nbinsx, double xlow, double xup, int nbinsy, double ylow,
             double yup);
  THZoomable(const THZoomable& other);
  void ExecuteEvent(int event, int px, int py) override;
  /// Both axes back to their whole range.
  void UnZoom();
  double fX1Box = 0, fY1Box = 0, fX2Box = 0, fY2Box = 0;  ///< rubber band corners (user coordinates)
};

class TZProjPad : public DrawingPad {
 public:
  TZProjPad(const char* name, const char* title, double x1, double y1, double x2, double y2, const char* opt);
  ~TZProjPad();
  void Draw(const char* opt = nullptr);

  void GetZrange(int* first, int* last) const;
  void GetWrange(int* first, int* last) const;
  void SetZrange(int first, int last);
  void SetWrange(int first, int last);
  void GetZrangeCm(float* lo, float* hi) const;
  void GetWrangeCm(float* lo, float* hi) const;
  void SetZrangeCm(float lo, float hi);
  void SetWrangeCm(float lo, float hi);
  void GetZBoundCm(float* lo, float* hi) const;
  void GetWBoundCm(float* lo, float* hi) const;

  void AutoZoom();
  void AutoZoomTruth(const art::Event* evt);
  void AutoZoomSlice(const art::Event* evt);
  void AutoZoomHelper(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax, double safety);
  void ShowFull();
  void ShowPartial();
  /// (Re)builds the frame histogram when the loaded geometry has changed since it was built
  /// (and forgets the last zoom, so the next draw zooms anew).
  void LayoutHisto();

  TH2F* GetHisto() const { return fHisto; }
  evdb::View2D* View() { return fView; }
  int XorY() const { return fXorY; }

 private:
  void ShowCorners(double zmaxLength);

  unsigned int fLastRun;
  unsigned int fLastEvt;
  unsigned int fLastSlice;
  int fLastZoom;
  GeometryStamp fGeometry;  ///< what fHisto is laid out for
  int fXorY;
  TH2F* fHisto;
  evdb::View2D* fView;
};

}  // namespace evd
