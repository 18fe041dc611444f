// G4StateManager: the application state (PreInit until the run manager initialises, Idle
// between runs, GeomClosed/EventProc during a run).
#pragma once

#include "G4ApplicationState.hh"
#include "globals.hh"

class G4StateManager {
 public:
  static G4StateManager* GetStateManager();
  G4ApplicationState GetCurrentState() const { return fState; }
  G4ApplicationState GetPreviousState() const { return fPrevious; }
  G4bool SetNewState(G4ApplicationState state) {
    fPrevious = fState;
    fState = state;
    return true;
  }
  static G4String GetStateString(G4ApplicationState state);

 private:
  G4ApplicationState fState = G4State_PreInit;
  G4ApplicationState fPrevious = G4State_PreInit;
};
