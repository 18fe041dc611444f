// G4ProductionCuts: production thresholds as ranges (mm) for gamma, e-, e+ and proton.
#pragma once

#include "G4SystemOfUnits.hh"
#include "globals.hh"

enum G4ProductionCutsIndex { idxG4GammaCut = 0, idxG4ElectronCut, idxG4PositronCut, idxG4ProtonCut, NumberOfG4CutIndex };

class G4ProductionCuts {
 public:
  G4ProductionCuts() { SetProductionCut(0.7 * CLHEP::mm); }
  void SetProductionCut(G4double cut) {
    for (auto& c : fCuts) c = cut;
  }
  void SetProductionCut(G4double cut, G4int index) { fCuts[index] = cut; }
  void SetProductionCut(G4double cut, const G4String& particle);
  G4double GetProductionCut(G4int index) const { return fCuts[index]; }
  G4double GetProductionCut(const G4String& particle) const;

 private:
  G4double fCuts[NumberOfG4CutIndex];
};
