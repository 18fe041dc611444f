// G4ParticleChangeForTransport: what a transport process proposes: end position, direction,
// energy, polarisation, times, and the touchable and material after the step.
#pragma once

#include <vector>

#include "G4TouchableHandle.hh"
#include "G4VParticleChange.hh"

class G4Material;
class G4MaterialCutsCouple;
class G4VSensitiveDetector;

class G4ParticleChangeForTransport : public G4VParticleChange {
 public:
  void Initialize(const G4Track& track) override;
  G4Step* UpdateStepForAlongStep(G4Step* step) override;
  G4Step* UpdateStepForPostStep(G4Step* step) override;

  void ProposePosition(const G4ThreeVector& p) { fPosition = p; }
  void ProposePosition(G4double x, G4double y, G4double z) { fPosition.set(x, y, z); }
  const G4ThreeVector* GetPosition() const { return &fPosition; }
  void ProposeMomentumDirection(const G4ThreeVector& d) { fDirection = d; }
  void ProposeMomentumDirection(G4double x, G4double y, G4double z) { fDirection.set(x, y, z); }
  const G4ThreeVector* GetMomentumDirection() const { return &fDirection; }
  void ProposeEnergy(G4double e) { fEnergy = e; }
  G4double GetEnergy() const { return fEnergy; }
  void ProposePolarization(const G4ThreeVector& p) { fPolarization = p; }
  void ProposePolarization(G4double x, G4double y, G4double z) { fPolarization.set(x, y, z); }
  void ProposeGlobalTime(G4double t) { fGlobalTime = t; }
  G4double GetGlobalTime() const { return fGlobalTime; }
  void ProposeLocalTime(G4double t) { fLocalTime = t; }
  void ProposeProperTime(G4double t) { fProperTime = t; }
  G4double GetProperTime() const { return fProperTime; }
  void SetMomentumChanged(G4bool b) { fMomentumChanged = b; }
  G4bool GetMomentumChanged() const { return fMomentumChanged; }
  void SetTouchableHandle(const G4TouchableHandle& t) { fTouchable = t; }
  const G4TouchableHandle& GetTouchableHandle() const { return fTouchable; }
  void SetMaterialInTouchable(G4Material* m) { fMaterial = m; }
  G4Material* GetMaterialInTouchable() const { return fMaterial; }
  void SetMaterialCutsCoupleInTouchable(const G4MaterialCutsCouple* c) { fCouple = c; }
  void SetSensitiveDetectorInTouchable(G4VSensitiveDetector* sd) { fSensitive = sd; }
  void SetPointerToVectorOfAuxiliaryPoints(std::vector<G4ThreeVector>* points) { fAuxiliary = points; }
  std::vector<G4ThreeVector>* GetPointerToVectorOfAuxiliaryPoints() const { return fAuxiliary; }

 private:
  G4ThreeVector fPosition, fDirection, fPolarization;
  G4double fEnergy = 0, fGlobalTime = 0, fLocalTime = 0, fProperTime = 0;
  G4bool fMomentumChanged = false;
  G4TouchableHandle fTouchable;
  G4Material* fMaterial = nullptr;
  const G4MaterialCutsCouple* fCouple = nullptr;
  G4VSensitiveDetector* fSensitive = nullptr;
  std::vector<G4ThreeVector>* fAuxiliary = nullptr;
};
