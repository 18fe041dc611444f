// G4SteppingManager: access to the current step and track (for stepping actions).
#pragma once

#include "globals.hh"

class G4Step;
class G4Track;

class G4SteppingManager {
 public:
  G4Step* GetStep() const { return fStep; }
  G4Track* GetTrack() const { return fTrack; }
  void Set(G4Step* step, G4Track* track) { fStep = step; fTrack = track; }

 private:
  G4Step* fStep = nullptr;
  G4Track* fTrack = nullptr;
};
