// G4FieldManager: a field with the chord finder that follows trajectories in it. The global one
// (G4TransportationManager::GetFieldManager()) applies to every volume.
#pragma once

#include "globals.hh"

class G4ChordFinder;
class G4Field;
class G4Track;

class G4FieldManager {
 public:
  explicit G4FieldManager(G4Field* detectorField = nullptr, G4ChordFinder* pChordFinder = nullptr, G4bool b = true);
  virtual ~G4FieldManager();
  G4bool SetDetectorField(G4Field* detectorField);
  const G4Field* GetDetectorField() const { return fField; }
  G4bool DoesFieldExist() const { return fField != nullptr; }
  void SetChordFinder(G4ChordFinder* finder) { fChordFinder = finder; }
  G4ChordFinder* GetChordFinder() const { return fChordFinder; }
  virtual void ConfigureForTrack(const G4Track*) {}
  G4bool DoesFieldChangeEnergy() const;

 private:
  G4Field* fField;
  G4ChordFinder* fChordFinder;
};
