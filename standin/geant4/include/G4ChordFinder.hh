// G4ChordFinder: the stepper and minimum step used to follow curved trajectories in a field.
#pragma once

#include "G4SystemOfUnits.hh"
#include "globals.hh"

class G4MagIntegratorStepper;
class G4MagneticField;

class G4ChordFinder {
 public:
  G4ChordFinder(G4MagneticField* itsMagField, G4double stepMinimum = 1.0e-2 * CLHEP::mm,
                G4MagIntegratorStepper* pItsStepper = nullptr);
  ~G4ChordFinder();
  G4ChordFinder(const G4ChordFinder&) = delete;
  G4ChordFinder& operator=(const G4ChordFinder&) = delete;
  G4MagIntegratorStepper* GetStepper() const { return fStepper; }
  G4MagneticField* GetField() const { return fField; }
  G4double GetStepMinimum() const { return fStepMinimum; }
  void SetDeltaChord(G4double d) { fDeltaChord = d; }
  G4double GetDeltaChord() const { return fDeltaChord; }
  /// Forgets any state of the last trajectory.
  void ResetStepEstimate() {}

 private:
  G4MagneticField* fField;
  G4double fStepMinimum;
  G4MagIntegratorStepper* fStepper;  // the caller's; a default one is owned
  G4bool fOwnsStepper = false;
  G4double fDeltaChord = 0.25 * CLHEP::mm;
};
