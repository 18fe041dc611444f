// G4Run: one BeamOn: its id and event counts.
#pragma once

#include "globals.hh"

class G4Run {
 public:
  virtual ~G4Run() = default;
  G4int GetRunID() const { return fRunID; }
  void SetRunID(G4int id) { fRunID = id; }
  G4int GetNumberOfEvent() const { return fEvents; }
  G4int GetNumberOfEventToBeProcessed() const { return fToBeProcessed; }
  void SetNumberOfEventToBeProcessed(G4int n) { fToBeProcessed = n; }
  void EventProcessed() { ++fEvents; }

 private:
  G4int fRunID = 0, fEvents = 0, fToBeProcessed = 0;
};
