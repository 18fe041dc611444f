// G4StackManager: the urgent (LIFO) and waiting stacks of the current event. Every pushed
// track is classified by the stacking action first.
#pragma once

#include <vector>

#include "G4ClassificationOfNewTrack.hh"
#include "globals.hh"

class G4Track;
class G4UserStackingAction;

class G4StackManager {
 public:
  /// Classifies `track` and stacks it (or discards it for fKill); takes ownership.
  G4ClassificationOfNewTrack PushOneTrack(G4Track* track);
  /// The next urgent track; when the urgent stack is empty the waiting tracks move up and the
  /// stacking action's NewStage is called. nullptr when both are empty.
  G4Track* PopNextTrack();
  /// Classifies the urgent tracks again (from NewStage).
  void ReClassify();
  /// Discards every stacked track.
  void clear();
  void ClearUrgentStack();
  void ClearWaitingStack(G4int i = 0);
  G4int GetNTotalTrack() const { return GetNUrgentTrack() + GetNWaitingTrack(); }
  G4int GetNUrgentTrack() const { return static_cast<G4int>(fUrgentStack.size()); }
  G4int GetNWaitingTrack(G4int i = 0) const { return i == 0 ? static_cast<G4int>(fWaitingStack.size()) : 0; }
  G4int GetNPostponedTrack() const { return 0; }
  void SetUserStackingAction(G4UserStackingAction* action) { fAction = action; }
  /// Engine-internal: where discarded tracks go (the engine's track pool).
  void SetRecycler(void (*recycle)(void*, G4Track*), void* context) { fRecycle = recycle; fContext = context; }

 private:
  void Discard(G4Track* t);
  std::vector<G4Track*> fUrgentStack, fWaitingStack;
  G4UserStackingAction* fAction = nullptr;
  void (*fRecycle)(void*, G4Track*) = nullptr;
  void* fContext = nullptr;
};
