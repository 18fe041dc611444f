#include "EventDisplay/HeaderPad.h"

#include "EventDisplay/HeaderDrawer.h"
#include "EventDisplay/SimulationDrawer.h"
#include "TPad.h"
#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/View2D.h"

namespace evd {

HeaderPad::HeaderPad(const char* name, const char* title, double x1, double y1, double x2, double y2, const char*)
    : DrawingPad(name, title, x1, y1, x2, y2), fView(new evdb::View2D) {}

HeaderPad::~HeaderPad() {
  fPad->Clear();
  delete fView;
}

void HeaderPad::Draw(const char*) {
  fView->Clear();
  HeaderDraw()->Header(fView);
  fPad->Clear();
  fPad->cd();
  fView->Draw();
}

MCBriefPad::MCBriefPad(const char* name, const char* title, double x1, double y1, double x2, double y2, const char*)
    : DrawingPad(name, title, x1, y1, x2, y2) {
  fPad->cd();
  fView = new evdb::View2D;
}

MCBriefPad::~MCBriefPad() {
  fPad->Clear();
  delete fView;
}

void MCBriefPad::Draw() {
  fView->Clear();
  if (const art::Event* evt = evdb::EventHolder::Instance()->GetEvent()) {
    SimulationDraw()->MCTruthShortText(*evt, fView);
    SimulationDraw()->MCTruthLongText(*evt, fView);
  }
  fPad->cd();
  fPad->Clear();
  fView->Draw();
}

}  // namespace evd
