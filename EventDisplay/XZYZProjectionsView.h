// evd::XZYZProjectionsView: the main window: header, hit-time and hit-charge histograms, the
// truth strip and the two projections (xz above yz), with the slice bar above the canvas. The
// projections share one z range; their heights follow their transverse extents; '=' over the
// canvas equalises the pixels per centimetre of the three axes.
#pragma once

#include <vector>

#include "EventDisplay/QSender.h"
#include "TTimer.h"
#include "nutools/EventDisplayBase/Canvas.h"

class TObject;

namespace evd {

class HeaderPad;
class TQPad;
class MCBriefPad;
class SliceButtonBar;
class TZProjPad;

/// A one-shot timer that updates the current pad once control returns to the display loop.
class Refresher : public TTimer {
 public:
  Refresher() : TTimer(0, kTRUE) {}
  Bool_t Notify() override;
};
extern Refresher gRefresher;

class XZYZProjectionsView : public evdb::Canvas {
  EVD_FORWARD_SENDER("evd::XZYZProjectionsView")

 public:
  explicit XZYZProjectionsView(TGMainFrame* mf);
  ~XZYZProjectionsView() override;

  const char* Description() const override { return "XZ/YZ Projections"; }
  const char* PrintTag() const override { return "xzyx-proj"; }
  void Draw(const char* opt = nullptr) override;

  /// Slot: keeps the two views on one z range.
  void RangeChanged();
  /// Slot of the canvas's "ProcessedEvent": '=' (key 61) equalises the axis scales.
  void AspectRatio(int event, int key, int py, TObject* sel);
  void SetAspectRatio();

  HeaderPad* Header() const { return fHeaderPad; }
  TQPad* ChargePad() const { return fRawQ; }
  TQPad* TimePad() const { return fRawT; }
  MCBriefPad* TruthPad() const { return fMC; }
  SliceButtonBar* SliceBar() const { return fSliceButtonBar; }
  TZProjPad* XView() const { return fXview; }
  TZProjPad* YView() const { return fYview; }
  double Y3() const { return fY3; }

  std::vector<float> GetRightAxesRange(int pix, float cm, float min, float max, float boundmin, float boundmax,
                                       int tpix, float tcm);

 private:
  TQObjSender fQObject;
  HeaderPad* fHeaderPad;
  TQPad* fRawQ;
  TQPad* fRawT;
  MCBriefPad* fMC;
  SliceButtonBar* fSliceButtonBar;
  TZProjPad* fXview;
  TZProjPad* fYview;
  double fX0, fX1, fX3, fX2;
  double fY0, fY1, fY2, fY4, fY3;
  TGLayoutHints* fBarHints;
};

}  // namespace evd
