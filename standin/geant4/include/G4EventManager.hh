// G4EventManager: the event being processed.
#pragma once

#include "globals.hh"

class G4Event;
class G4StackManager;
class G4TrackingManager;

class G4EventManager {
 public:
  static G4EventManager* GetEventManager();
  const G4Event* GetConstCurrentEvent() const { return fEvent; }
  G4Event* GetNonconstCurrentEvent() const { return fEvent; }
  void SetCurrentEvent(G4Event* e) { fEvent = e; }
  G4StackManager* GetStackManager() const { return fStack; }
  G4TrackingManager* GetTrackingManager() const { return fTracking; }
  void SetManagers(G4StackManager* s, G4TrackingManager* t) { fStack = s; fTracking = t; }
  /// Ends the current event after the current track.
  void AbortCurrentEvent() { fAbort = true; }
  G4bool AbortRequested() const { return fAbort; }
  void ClearAbort() { fAbort = false; }

 private:
  G4Event* fEvent = nullptr;
  G4StackManager* fStack = nullptr;
  G4TrackingManager* fTracking = nullptr;
  G4bool fAbort = false;
};
