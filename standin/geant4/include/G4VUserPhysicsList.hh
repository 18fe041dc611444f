// G4VUserPhysicsList: particles, processes and production cuts. The engine always has its
// built-in physics for the standard particles; ConstructProcess of a list (or of the physics
// constructors of a modular list) may add process managers to further particles (monopoles),
// which are then transported through their registered processes.
#pragma once

#include "globals.hh"

class G4VUserPhysicsList {
 public:
  G4VUserPhysicsList() = default;
  virtual ~G4VUserPhysicsList() = default;
  virtual void ConstructParticle() {}
  virtual void ConstructProcess() {}
  /// Sets the production cuts; the default applies GetDefaultCutValue() to every cut.
  virtual void SetCuts();
  void SetDefaultCutValue(G4double newCutValue);
  G4double GetDefaultCutValue() const { return fDefaultCut; }
  void SetCutValue(G4double aCut, const G4String& particleName);
  void SetCutsWithDefault() { SetCuts(); }
  void SetVerboseLevel(G4int value) { verboseLevel = value; }
  G4int GetVerboseLevel() const { return verboseLevel; }
  void DumpList() const {}
  void DumpCutValuesTable(G4int = 1) {}
  /// Per-material maximum step of charged particles (mm); "Scintillator" 10 mm by default.
  void SetMaxStepInMaterial(const G4String& material, G4double maxStep);

 protected:
  G4int verboseLevel = 1;
  G4double fDefaultCut = 0.7 * CLHEP::mm;
};
