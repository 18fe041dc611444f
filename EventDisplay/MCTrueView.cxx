#include "EventDisplay/MCTrueView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "EventDisplay/RawDataDrawer.h"
#include "EventDisplay/RecoBaseDrawer.h"
#include "EventDisplay/SimulationDrawer.h"
#include "EventDisplay/Style.h"
#include "EventDisplayServices/SimulationDrawingOptions.h"
#include "MCCheater/BackTracker.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TColor.h"
#include "TDatabasePDG.h"
#include "TGWidgets.h"
#include "TParticlePDG.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventDisplayBase/DisplayWindow.h"
#include "nutools/EventDisplayBase/EventHolder.h"

TQSLOT(evd::MCTrueView, "UpdateAndDraw()", [](evd::MCTrueView& v, const TQArgs&) { v.UpdateAndDraw(); });
TQSLOT(evd::MCTrueView, "HiLite()", [](evd::MCTrueView& v, const TQArgs&) { v.HiLite(); });
TQSLOT(evd::MCTrueView, "HandleMouseWheel(Event_t*)",
       [](evd::MCTrueView& v, const TQArgs& a) { v.HandleMouseWheel(TQArgPtr<Event_t>(a, 0)); });
TQSLOT(evd::MCTrueView, "SortParticle()", [](evd::MCTrueView& v, const TQArgs&) { v.SortParticle(); });
TQSLOT(evd::MCTrueView, "SortMother()", [](evd::MCTrueView& v, const TQArgs&) { v.SortMother(); });
TQSLOT(evd::MCTrueView, "SortTrackId()", [](evd::MCTrueView& v, const TQArgs&) { v.SortTrackId(); });
TQSLOT(evd::MCTrueView, "SortMomentum()", [](evd::MCTrueView& v, const TQArgs&) { v.SortMomentum(); });
TQSLOT(evd::MCTrueView, "SortVtxZ()", [](evd::MCTrueView& v, const TQArgs&) { v.SortVtxZ(); });
TQSLOT(evd::MCTrueView, "SortNHit()", [](evd::MCTrueView& v, const TQArgs&) { v.SortNHit(); });
TQSLOT(evd::MCTrueView, "SortTime()", [](evd::MCTrueView& v, const TQArgs&) { v.SortTime(); });
TQSLOT(evd::MCTrueView, "SortEDep()", [](evd::MCTrueView& v, const TQArgs&) { v.SortEDep(); });

namespace evd {

namespace {
std::vector<sim::Particle> gsPartList;
std::map<int, int> gsCharge;
std::map<int, int> gsNFLSHit;
std::map<int, bool> gsHiLite;
std::map<int, float> gsPartMom;
std::map<int, float> gsPartEDep;
std::map<int, float> gsPartTime;
bool gsAscending[MCTrueView::kNPanel] = {true, true, true, true, true, true, true, true};

double VertexZ(const sim::Particle& p) { return p.NumberTrajectoryPoints() > 0 ? p.Vz() : 0; }
double Momentum(const sim::Particle& p) { return p.NumberTrajectoryPoints() > 0 ? p.P() : 0; }

// Opened by class name from the page's window menu.
evdb::Canvas* MakeMCTrueView(TGMainFrame* mf) { return new MCTrueView(mf); }
const bool kRegistered = (evdb::DisplayWindow::RegisterClass("MC Particle List Viewer", MakeMCTrueView), true);

template <class Key>
void SortBy(int column, Key key) {
  // As specified the sort is not stable: equal keys end in no defined order.
  if (gsAscending[column])
    std::sort(gsPartList.begin(), gsPartList.end(),
              [&](const sim::Particle& a, const sim::Particle& b) { return key(a) < key(b); });
  else
    std::sort(gsPartList.begin(), gsPartList.end(),
              [&](const sim::Particle& a, const sim::Particle& b) { return key(b) < key(a); });
  gsAscending[column] = !gsAscending[column];
}
}  // namespace

const std::vector<sim::Particle>& MCTrueView::Particles() { return gsPartList; }

MCTrueView::MCTrueView(TGMainFrame* mf) : evdb::ObjListCanvas(mf), fFirstParticle(0), fCurrEvent(-1), fMain(nullptr) {
  std::fill(std::begin(fCheckMap), std::end(fCheckMap), nullptr);
  fBigFrame = new TGHorizontalFrame(mf, 40, 20, 0, TGFrame::GetDefaultFrameBackground());
  fL1 = new TGLayoutHints(73, 2, 2, 2, 2);
  fL2 = new TGLayoutHints(1, 4, 4, 4, 4);
  fL3 = new TGLayoutHints(4, 4, 4, 4, 4);
  fL4 = new TGLayoutHints(129, 4, 4, 4, 4);
  fL5 = new TGLayoutHints(193, 0, 0, 2, 2);
  fScrollBar = new TGVScrollBar(fBigFrame, 80, 5, kVerticalFrame);
  fShowFrame = new TGHorizontalFrame(mf, 20, 20);
  fShowPositive = new TGCheckButton(fShowFrame, "Positives", -1);
  fShowNegative = new TGCheckButton(fShowFrame, "Negatives", -1);
  fShowNeutral = new TGCheckButton(fShowFrame, "Neutrals", -1);
  fSim = new SimulationDrawer;
  fRaw = new RawDataDrawer;
  fReco = new RecoBaseDrawer;
  for (TGCheckButton* b : {fShowNegative, fShowNeutral, fShowPositive}) {
    b->Connect("Clicked()", "evd::MCTrueView", this, "UpdateAndDraw()");
    b->SetState(kButtonDown, kFALSE);
  }
  fScrollBar->Connect("ProcessedEvent(Event_t*)", "evd::MCTrueView", this, "HandleMouseWheel(Event_t*)");
  static const char* const kTitles[kNPanel] = {"Particle", "Mother", "Track Id", "Momentum (GeV/c)", "Vertex (cm)",
                                               "# of hits", "Time of 1st Hit", "Energy Deposited"};
  static const char* const kSlots[kNPanel] = {"SortParticle()", "SortMother()", "SortTrackId()", "SortMomentum()",
                                              "SortVtxZ()", "SortNHit()", "SortTime()", "SortEDep()"};
  for (int j = 0; j < kNPanel; ++j) {
    fPartFrame[j] = new TGVerticalFrame(fBigFrame, 20, 20);
    fColumnLabel[j] = new TGTextButton(fPartFrame[j], kTitles[j], -1);
    fPartFrame[j]->AddFrame(fColumnLabel[j], fL1);
    fColumnLabel[j]->Connect("Clicked()", "evd::MCTrueView", this, kSlots[j]);
  }
  fShowFrame->AddFrame(fShowNegative, fL2);
  fShowFrame->AddFrame(fShowNeutral, fL2);
  fShowFrame->AddFrame(fShowPositive, fL2);
  mf->AddFrame(fShowFrame, fL1);
  mf->AddFrame(fBigFrame, fL4);
  fBigFrame->AddFrame(fScrollBar, fL4);
  fScrollBar->SetPosition(0);
  for (TGCompositeFrame* f : fPartFrame) fBigFrame->AddFrame(f, fL4);
  for (int i = 0; i < kNPart; ++i) {
    fDrawCheck[i] = new TGCheckButton(fPartFrame[0], "", -1);
    fDrawCheck[i]->Resize(120, 8);
    fDrawCheck[i]->Connect("Clicked()", "evd::MCTrueView", this, "HiLite()");
    fPartFrame[0]->AddFrame(fDrawCheck[i], fL5);
    fPartLabel[0][i] = nullptr;
    for (int j = 1; j < kNPanel; ++j) {
      fPartLabel[j][i] = new TGLabel(fPartFrame[j], "");
      fPartLabel[j][i]->ChangeBackground(TGFrame::GetDefaultFrameBackground());
      fPartLabel[j][i]->Resize(30, 8);
      fPartFrame[j]->AddFrame(fPartLabel[j][i], fL5);
    }
  }
  Draw("u");
}

MCTrueView::~MCTrueView() {
  fFrame->RemoveFrame(fShowFrame);
  fFrame->RemoveFrame(fBigFrame);
  for (int i = 0; i < kNPart; ++i) {
    delete fDrawCheck[i];
    for (int j = 1; j < kNPanel; ++j) delete fPartLabel[j][i];
  }
  for (int j = 0; j < kNPanel; ++j) {
    delete fColumnLabel[j];
    delete fPartFrame[j];
  }
  delete fScrollBar;
  delete fShowPositive;
  delete fShowNegative;
  delete fShowNeutral;
  delete fShowFrame;
  delete fBigFrame;
  delete fL1;
  delete fL2;
  delete fL3;
  delete fL4;
  delete fL5;
  delete fSim;
  delete fRaw;
  delete fReco;
}

void MCTrueView::LoadEvent() {
  fPartList.clear();
  gsPartList.clear();
  gsNFLSHit.clear();
  gsHiLite.clear();
  gsPartMom.clear();
  gsPartEDep.clear();
  gsPartTime.clear();
  std::fill(std::begin(fCheckMap), std::end(fCheckMap), nullptr);
  fFirstParticle = 0;
  const art::Event* evt = evdb::EventHolder::Instance()->GetEvent();
  if (!evt) return;
  art::ServiceHandle<cheat::BackTracker> bt;
  for (const auto& [id, p] : bt->ParticleNavigator()) {
    const TParticlePDG* pdg = TDatabasePDG::Instance()->GetParticle(p->PdgCode());
    int q = 0;
    float mom = 0;
    if (pdg) {
      q = static_cast<int>(pdg->Charge());
      const float m = static_cast<float>(pdg->Mass());
      const double e = p->NumberTrajectoryPoints() > 0 ? p->E() : 0;
      mom = e > m ? static_cast<float>(std::sqrt(e * e - double(m) * m)) : 0;
    }
    gsCharge[p->TrackId()] = q;
    gsPartList.push_back(*p);
    fPartList.push_back(p->TrackId());
    gsNFLSHit[p->TrackId()] = 0;
    gsPartMom[p->TrackId()] = mom;
    gsPartEDep[p->TrackId()] = 0;
    gsPartTime[p->TrackId()] = 9e9;
  }
  // Deposit statistics from the simulation options' deposit lists.
  for (const std::string& label : art::ServiceHandle<evd::SimulationDrawingOptions>()->fFLSHitListModules) {
    art::Handle<std::vector<sim::FLSHitList>> lists;
    if (!evt->getByLabel(label, lists) || !lists.isValid()) continue;
    for (const sim::FLSHitList& list : *lists)
      for (const sim::FLSHit& hit : list.fHits) {
        const int id = hit.GetTrackID();
        auto it = std::find_if(gsPartList.begin(), gsPartList.end(),
                               [id](const sim::Particle& p) { return p.TrackId() == id; });
        if (it == gsPartList.end()) continue;
        gsNFLSHit[id] += 1;
        gsPartEDep[id] += hit.GetEdep();
        if (hit.GetNSteps() > 0 && hit.GetEntryT() < gsPartTime[id]) gsPartTime[id] = hit.GetEntryT();
      }
  }
}

void MCTrueView::Update() {
  fPartList.clear();
  for (const sim::Particle& p : gsPartList) {
    const int q = gsCharge[p.TrackId()];
    if ((q < 0 && !fShowNegative->IsDown()) || (q > 0 && !fShowPositive->IsDown()) ||
        (q == 0 && !fShowNeutral->IsDown()))
      continue;
    fPartList.push_back(p.TrackId());
  }
  fScrollBar->SetRange(static_cast<int>(gsPartList.size()), kNPart);
  fScrollBar->SetPosition(0);
}

void MCTrueView::UpdateAndDraw() {
  Update();
  Draw("u");
}

void MCTrueView::Draw(const char*) {
  // A new event fills the tables before it is drawn. New by the event holder's count, not by
  // the event's address: the framework may put the next event where the last one stood.
  const evdb::EventHolder* holder = evdb::EventHolder::Instance();
  if (holder->GetEvent() && holder->Serial() != fLoadedSerial) {
    fLoadedSerial = holder->Serial();
    LoadEvent();
    Update();
  }
  const int n = static_cast<int>(gsPartList.size());
  const int first = std::max(fFirstParticle, 0);
  const int rows = std::max(0, std::min(static_cast<int>(kNPart), n - first));
  char buf[256];
  auto empty = [&](int r) {
    fDrawCheck[r]->SetText("");
    fDrawCheck[r]->ChangeBackground(0xffffff);
    fDrawCheck[r]->SetTextColor(0);
    for (int j = 1; j < kNPanel; ++j) {
      fPartLabel[j][r]->SetText("");
      fPartLabel[j][r]->ChangeBackground(0xffffff);
    }
    fCheckMap[r] = nullptr;
  };
  for (int r = 0; r < rows; ++r) {
    const sim::Particle& p = gsPartList[first + r];
    const int id = p.TrackId();
    if (std::find(fPartList.begin(), fPartList.end(), id) == fPartList.end()) {
      // A particle the charge filter hides: the row is emptied rather than left showing an
      // earlier particle's texts.
      empty(r);
      continue;
    }
    fCheckMap[r] = &p;
    std::snprintf(buf, sizeof buf, "%d: %s", first + r, Style::LatexName(p.PdgCode()));
    fDrawCheck[r]->SetText(buf);
    fDrawCheck[r]->SetState(gsHiLite[id] ? kButtonDown : kButtonUp, kFALSE);
    const std::string cells[kNPanel] = {
        "",
        std::to_string(p.Mother()),
        std::to_string(p.TrackId()),
        (std::snprintf(buf, sizeof buf, "%6.4f", Momentum(p)), buf),
        (std::snprintf(buf, sizeof buf, "%6.4f", VertexZ(p)), buf),
        std::to_string(gsNFLSHit[id]),
        (std::snprintf(buf, sizeof buf, "%6.4g", gsPartTime[id]), buf),
        (std::snprintf(buf, sizeof buf, "%6.4f", gsPartEDep[id]), buf)};
    const Pixel_t colour = TColor::Number2Pixel(Style::ColorFromPDG(p.PdgCode()));
    fDrawCheck[r]->ChangeBackground(colour);
    fDrawCheck[r]->SetTextColor(0xffffff);
    for (int j = 1; j < kNPanel; ++j) {
      fPartLabel[j][r]->SetText(cells[j].c_str());
      fPartLabel[j][r]->ChangeBackground(colour);
      fPartLabel[j][r]->SetTextColor(0xffffff);
    }
  }
  for (int r = rows; r < kNPart; ++r) empty(r);
}

void MCTrueView::SortParticle() {
  SortBy(kPartName, [](const sim::Particle& p) { return p.PdgCode(); });
  Draw("u");
}
void MCTrueView::SortMother() {
  SortBy(kMother, [](const sim::Particle& p) { return p.Mother(); });
  Draw("u");
}
void MCTrueView::SortTrackId() {
  SortBy(kTrackId, [](const sim::Particle& p) { return p.TrackId(); });
  Draw("u");
}
void MCTrueView::SortMomentum() {
  SortBy(kMomentum, [](const sim::Particle& p) { return gsPartMom[p.TrackId()]; });
  Draw("u");
}
void MCTrueView::SortVtxZ() {
  SortBy(kVtxZ, [](const sim::Particle& p) { return VertexZ(p); });
  Draw("u");
}
void MCTrueView::SortNHit() {
  SortBy(kNHit, [](const sim::Particle& p) { return gsNFLSHit[p.TrackId()]; });
  Draw("u");
}
void MCTrueView::SortTime() {
  SortBy(kTime, [](const sim::Particle& p) { return gsPartTime[p.TrackId()]; });
  Draw("u");
}
void MCTrueView::SortEDep() {
  SortBy(kEDep, [](const sim::Particle& p) { return gsPartEDep[p.TrackId()]; });
  Draw("u");
}

void MCTrueView::HandleMouseWheel(Event_t*) {
  if (fScrollBar->GetPosition() == fFirstParticle) return;
  fFirstParticle = fScrollBar->GetPosition();
  Draw("u");
}

void MCTrueView::HiLite() {
  const int n = static_cast<int>(gsPartList.size());
  const int first = std::max(fFirstParticle, 0);
  const int rows = std::max(0, std::min(static_cast<int>(kNPart), n - first));
  for (int r = 0; r < rows; ++r) {
    if (!fCheckMap[r]) continue;
    const bool on = fDrawCheck[r]->IsDown();
    gsHiLite[fCheckMap[r]->TrackId()] = on;
    // Reaches only this view's own drawer (the display's pads have their own).
    fSim->HiLite(fCheckMap[r]->TrackId(), on);
  }
}

}  // namespace evd
