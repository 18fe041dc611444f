// G4UserStackingAction: classifies every new track (primaries included) before it is stacked,
// and is told when the urgent stack ran empty and the waiting tracks move up (NewStage).
#pragma once

#include "G4ClassificationOfNewTrack.hh"

class G4StackManager;
class G4Track;

class G4UserStackingAction {
 public:
  G4UserStackingAction() = default;
  virtual ~G4UserStackingAction() = default;
  void SetStackManager(G4StackManager* manager) { stackManager = manager; }
  virtual G4ClassificationOfNewTrack ClassifyNewTrack(const G4Track*) { return fUrgent; }
  virtual void NewStage() {}
  virtual void PrepareNewEvent() {}

 protected:
  G4StackManager* stackManager = nullptr;
};
