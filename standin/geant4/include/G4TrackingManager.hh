// G4TrackingManager: access to the track being transported (for tracking actions).
#pragma once

#include <vector>

#include "globals.hh"

class G4Track;

class G4TrackingManager {
 public:
  G4Track* GetTrack() const { return fTrack; }
  void SetTrack(G4Track* t) { fTrack = t; }
  /// Secondaries of the current track so far (owned by the engine).
  std::vector<G4Track*>* GimmeSecondaries() { return fSecondaries; }
  void SetSecondaries(std::vector<G4Track*>* s) { fSecondaries = s; }
  void SetStoreTrajectory(G4int) {}
  G4int GetVerboseLevel() const { return 0; }
  void EventAborted() { fAborted = true; }
  G4bool IsAborted() const { return fAborted; }
  void ResetAbort() { fAborted = false; }

 private:
  G4Track* fTrack = nullptr;
  std::vector<G4Track*>* fSecondaries = nullptr;
  G4bool fAborted = false;
};
