// G4MaterialCutsCouple: a material with its production cuts, and the energy thresholds that
// the cuts give in it (filled when the engine builds its tables).
#pragma once

#include "G4ProductionCuts.hh"
#include "globals.hh"

class G4Material;

class G4MaterialCutsCouple {
 public:
  G4MaterialCutsCouple(const G4Material* material, G4ProductionCuts* cuts) : fMaterial(material), fCuts(cuts) {}
  const G4Material* GetMaterial() const { return fMaterial; }
  G4ProductionCuts* GetProductionCuts() const { return fCuts; }
  G4int GetIndex() const { return fIndex; }
  void SetIndex(G4int i) { fIndex = i; }
  /// Energy threshold (MeV) of cut kind `index` in this material (0 until tables are built).
  G4double GetEnergyCut(G4int index) const { return fEnergyCuts[index]; }
  void SetEnergyCut(G4int index, G4double e) { fEnergyCuts[index] = e; }

 private:
  const G4Material* fMaterial;
  G4ProductionCuts* fCuts;
  G4int fIndex = -1;
  G4double fEnergyCuts[NumberOfG4CutIndex] = {0, 0, 0, 0};
};
