// evd::HardwareView: raw digits laid out by electronics address (HardwarePad) with the header
// and the raw time and charge histograms below.
#pragma once

#include "EventDisplay/DrawingPad.h"
#include "EventDisplay/QSender.h"
#include "nutools/EventDisplayBase/Canvas.h"

class TH2F;
namespace evdb {
class View2D;
}

namespace evd {

class HeaderPad;
class TQPad;

class HardwarePad : public DrawingPad {
 public:
  HardwarePad(const char* name, const char* title, double x1, double y1, double x2, double y2, const char* opt);
  ~HardwarePad();
  /// (Re)builds the frame for detector `det` (nothing while the detector and the loaded
  /// geometry stay the same).
  void Config(int det);
  void Draw(const char* opt = nullptr);
  TH2F* Histo() const { return fHisto; }
  evdb::View2D* View() { return fView; }

 private:
  int fDetId;
  GeometryStamp fGeometry;  ///< the loaded geometry fHisto was built with
  TH2F* fHisto;
  evdb::View2D* fView;
};

class HardwareView : public evdb::Canvas {
  EVD_FORWARD_SENDER("evd::HardwareView")

 public:
  explicit HardwareView(TGMainFrame* mf);
  ~HardwareView() override;
  const char* Description() const override { return "Hardware View"; }
  const char* PrintTag() const override { return "hardware"; }
  void Draw(const char* opt = nullptr) override;
  HardwarePad* Hardware() const { return fHardwarePad; }

 private:
  TQObjSender fQObject;
  HeaderPad* fHeaderPad;
  TQPad* fRawQ;
  TQPad* fRawT;
  HardwarePad* fHardwarePad;
};

}  // namespace evd
