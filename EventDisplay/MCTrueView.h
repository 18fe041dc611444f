// evd::MCTrueView ("MC Particle List Viewer"): the simulated particles of the current event as
// a table of ten rows and eight sortable columns, filtered by charge sign, with a scroll bar and
// one highlight box per row. Opened from the page's window menu by its class name.
#pragma once

#include <vector>

#include "EventDisplay/QSender.h"
#include "nutools/EventDisplayBase/Canvas.h"

class TGCheckButton;
class TGCompositeFrame;
class TGLabel;
class TGLayoutHints;
class TGTextButton;
class TGTransientFrame;
class TGVScrollBar;
struct Event_t;

namespace sim {
class Particle;
}

namespace evd {

class RawDataDrawer;
class RecoBaseDrawer;
class SimulationDrawer;

class MCTrueView : public evdb::ObjListCanvas {
  EVD_FORWARD_SENDER("evd::MCTrueView")

 public:
  enum defs_ {
    kNPart = 10,
    kNPanel = 8,
    kPartName = 0,
    kMother = 1,
    kTrackId = 2,
    kMomentum = 3,
    kVtxZ = 4,
    kNHit = 5,
    kTime = 6,
    kEDep = 7
  };

  explicit MCTrueView(TGMainFrame* mf);
  ~MCTrueView() override;
  const char* Description() const override { return "MC Particle List Viewer"; }
  const char* PrintTag() const override { return "mctrue-view"; }
  void Draw(const char* opt = nullptr) override;

  void LoadEvent();
  void Update();
  void UpdateAndDraw();
  void SortParticle();
  void SortMother();
  void SortTrackId();
  void SortMomentum();
  void SortVtxZ();
  void SortNHit();
  void SortTime();
  void SortEDep();
  void HandleMouseWheel(Event_t* event);
  void HiLite();

  TGCheckButton* RowCheck(int row) const { return fDrawCheck[row]; }
  TGLabel* Cell(int column, int row) const { return fPartLabel[column][row]; }
  TGTextButton* ColumnButton(int column) const { return fColumnLabel[column]; }
  TGVScrollBar* ScrollBar() const { return fScrollBar; }
  TGCheckButton* ShowPositive() const { return fShowPositive; }
  TGCheckButton* ShowNegative() const { return fShowNegative; }
  TGCheckButton* ShowNeutral() const { return fShowNeutral; }
  const std::vector<int>& PartList() const { return fPartList; }
  /// The particles in display order (the process-wide table).
  static const std::vector<sim::Particle>& Particles();

 private:
  TQObjSender fQObject;
  int fFirstParticle;
  int fCurrEvent;
  const sim::Particle* fCheckMap[kNPart];
  std::vector<int> fPartList;
  TGTransientFrame* fMain;
  TGCompositeFrame* fBigFrame;
  TGCompositeFrame* fPartFrame[kNPanel];
  TGLayoutHints* fL1;
  TGLayoutHints* fL2;
  TGLayoutHints* fL3;
  TGLayoutHints* fL4;
  TGLayoutHints* fL5;
  TGCheckButton* fDrawCheck[kNPart];
  TGLabel* fPartLabel[kNPanel][kNPart];
  TGTextButton* fColumnLabel[kNPanel];
  TGVScrollBar* fScrollBar;
  TGCompositeFrame* fShowFrame;
  TGCheckButton* fShowPositive;
  TGCheckButton* fShowNegative;
  TGCheckButton* fShowNeutral;
  SimulationDrawer* fSim;
  RawDataDrawer* fRaw;
  RecoBaseDrawer* fReco;
  unsigned long fLoadedSerial = 0;  ///< the event (evdb::EventHolder::Serial) the tables were loaded for
};

}  // namespace evd
