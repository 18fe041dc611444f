// evd::TQPad: the hit-time ("T") or hit-charge ("Q") histogram of the current event, each
// visible bin underlaid with a box in the colour the hit drawers give that time or charge.
// Zooming the histogram's axis narrows the matching colour scale.
#pragma once

#include "EventDisplay/DrawingPad.h"
#include "EventDisplay/QSender.h"

class TH1F;
namespace evdb {
class View2D;
}

namespace evd {

class TQPad : public DrawingPad {
  EVD_FORWARD_SENDER("evd::TQPad")

 public:
  TQPad(const char* name, const char* title, double x1, double y1, double x2, double y2, const char* opt);
  ~TQPad();
  void Draw();
  /// Slot of the pad's "RangeChanged()": remakes the colour scale over the visible bins.
  void RangeChanged();
  /// Books the histogram for the pad kind and the hit choice (none for an unknown one).
  void BookHistogram();
  TH1F* Histogram() { return fHisto; }
  evdb::View2D* View() { return fView; }

  static constexpr double kHistoFloor = 0.3;
  static constexpr double kColorScaleLevel = 0.6;

 private:
  TQObjSender fQObject;
  int fTorQ;  ///< 0 time, 1 charge, −1 an option that is neither
  TH1F* fHisto;
  evdb::View2D* fView;
};

}  // namespace evd
