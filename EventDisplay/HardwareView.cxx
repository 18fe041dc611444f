#include "EventDisplay/HardwareView.h"

#include "DAQChannelMap/HardwareDisplay.h"
#include "EventDisplay/HeaderPad.h"
#include "EventDisplay/RawDataDrawer.h"
#include "EventDisplay/TQPad.h"
#include "Geometry/Geometry.h"
#include "TH2F.h"
#include "TPad.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/View2D.h"

namespace evd {

HardwarePad::HardwarePad(const char* name, const char* title, double x1, double y1, double x2, double y2,
                         const char*)
    : DrawingPad(name, title, x1, y1, x2, y2), fDetId(0), fHisto(nullptr) {
  fPad->SetMargin(0.11, 0.01, 0.11, 0.01);
  fPad->SetBit(kCannotPick);
  fPad->SetBit(BIT(12));  // not movable
  fView = new evdb::View2D;
}

HardwarePad::~HardwarePad() {
  fPad->Clear();
  delete fHisto;
  delete fView;
}

void HardwarePad::Config(int det) {
  GeometryStamp now = GeometryStamp::Loaded();
  if (det == fDetId && now == fGeometry) return;
  fDetId = det;
  fGeometry = std::move(now);
  fPad->Clear();
  delete fHisto;
  fHisto = nullptr;
  daqchannelmap::HardwareDisplay layout;
  layout.SetupDet(det);
  const int nx = static_cast<int>(layout.fXmax), ny = static_cast<int>(layout.fYmax);
  fPad->cd();
  const bool keep = TH1::AddDirectoryStatus();
  TH1::AddDirectory(kFALSE);
  fHisto = new TH2F("fHisto", "", nx > 0 ? nx : 1, -0.5, nx - 0.5, ny > 0 ? ny : 1, -0.5, ny - 0.5);
  TH1::AddDirectory(keep);
  fHisto->Draw("AB");
}

void HardwarePad::Draw(const char*) {
  fView->Clear();
  Config(static_cast<int>(art::ServiceHandle<geo::Geometry>()->DetId()));
  if (const art::Event* evt = evdb::EventHolder::Instance()->GetEvent()) RawDataDraw()->RawDigitHardware(*evt, fView);
  fPad->Clear();
  fPad->cd();
  if (fHisto) fHisto->Draw("AB");
  fView->Draw();
}

HardwareView::HardwareView(TGMainFrame* mf) : evdb::Canvas(mf) {
  const double x0 = 0, x1 = 0.15, x3 = 1, x2 = (x1 + x3) / 2;
  const double y0 = 0, y1 = 0.15, y2 = 1;
  fCanvas->cd();
  fHeaderPad = new HeaderPad("fHeaderPad", "Header", x0, y0, x1, y1, "");
  fHeaderPad->Draw("");
  fCanvas->cd();
  fRawT = new TQPad("fTPad", "Hit Times", x1, y0, x2, y1, "T");
  fRawT->Draw();
  fCanvas->cd();
  fRawQ = new TQPad("fQPad", "Hit Charges", x2, y0, x3, y1, "Q");
  fRawQ->Draw();
  fCanvas->cd();
  fHardwarePad = new HardwarePad("fHardwarePad", "Hardware Pad", x0, y1, x3, y2, "");
  fHardwarePad->Draw();
  fCanvas->Update();
}

HardwareView::~HardwareView() {
  delete fHeaderPad;
  delete fRawT;
  delete fRawQ;
  delete fHardwarePad;
}

void HardwareView::Draw(const char*) {
  fCanvas->cd();
  fHeaderPad->Draw("");
  fRawT->Draw();
  fRawQ->Draw();
  fHardwarePad->Draw();
  fCanvas->Update();
}

}  // namespace evd
