// G4EmSaturation: Birks' law for the visible (scintillation) part of a step's deposit, with kB
// from the pre-step material's G4IonisParamMat.
//   charged step of length L > 0:   E / (1 + kB E / L)
//   neutral or zero-length step:     E / (1 + kB E / R_e(E)), R_e the electron CSDA range
//   kB = 0:                           E
// The result never exceeds E.
#pragma once

#include "globals.hh"

class G4Step;

class G4EmSaturation {
 public:
  G4EmSaturation() = default;
  explicit G4EmSaturation(G4int) {}
  G4double VisibleEnergyDeposition(const G4Step* step) const;
  /// The same from the parts of a step (energy MeV, length mm, kB mm/MeV).
  static G4double Visible(G4double edep, G4double length, G4bool charged, G4double kB, G4double electronRange);
};
