// G4IonTable: nuclei made on demand (PDG code 100ZZZAAA0). Masses: the particle table's
// light nuclei, a table of measured masses of the nuclei of common materials, otherwise the
// semi-empirical mass formula.
#pragma once

#include "globals.hh"

class G4ParticleDefinition;
class G4ParticleTable;

class G4IonTable {
 public:
  explicit G4IonTable(G4ParticleTable* table) : fTable(table) {}
  /// The ground-state nucleus (Z, A), made and registered on first request; nullptr for
  /// Z < 1 or A < Z.
  G4ParticleDefinition* GetIon(G4int Z, G4int A, G4double E = 0.0);
  /// Nuclear mass (MeV) of (Z, A).
  static G4double GetNucleusMass(G4int Z, G4int A);
  static G4int GetNucleusEncoding(G4int Z, G4int A) { return 1000000000 + Z * 10000 + A * 10; }

 private:
  G4ParticleTable* fTable;
};
