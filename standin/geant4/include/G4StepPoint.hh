// G4StepPoint: the state of a track at one end of a step.
#pragma once

#include "G4StepStatus.hh"
#include "G4TouchableHandle.hh"
#include "G4VTouchable.hh"
#include <cfloat>

#include "G4PhysicalConstants.hh"
#include "G4SystemOfUnits.hh"
#include "globals.hh"

class G4Material;
class G4MaterialCutsCouple;
class G4VPhysicalVolume;
class G4VProcess;

class G4StepPoint {
 public:
  const G4ThreeVector& GetPosition() const { return fPosition; }
  void SetPosition(const G4ThreeVector& p) { fPosition = p; }
  G4double GetGlobalTime() const { return fGlobalTime; }
  void SetGlobalTime(G4double t) { fGlobalTime = t; }
  G4double GetLocalTime() const { return fLocalTime; }
  void SetLocalTime(G4double t) { fLocalTime = t; }
  G4double GetProperTime() const { return fProperTime; }
  void SetProperTime(G4double t) { fProperTime = t; }
  G4double GetKineticEnergy() const { return fKineticEnergy; }
  void SetKineticEnergy(G4double e) { fKineticEnergy = e; }
  const G4ThreeVector& GetMomentumDirection() const { return fDirection; }
  void SetMomentumDirection(const G4ThreeVector& d) { fDirection = d; }
  G4ThreeVector GetMomentum() const { return std::sqrt(fKineticEnergy * (fKineticEnergy + 2 * fMass)) * fDirection; }
  G4double GetTotalEnergy() const { return fKineticEnergy + fMass; }
  G4double GetMass() const { return fMass; }
  void SetMass(G4double m) { fMass = m; }
  G4double GetCharge() const { return fCharge; }
  void SetCharge(G4double q) { fCharge = q; }
  G4double GetVelocity() const;
  G4double GetBeta() const { return GetVelocity() / CLHEP::c_light; }
  G4double GetGamma() const { return fMass > 0 ? (fKineticEnergy + fMass) / fMass : DBL_MAX; }
  const G4ThreeVector& GetPolarization() const { return fPolarization; }
  void SetPolarization(const G4ThreeVector& p) { fPolarization = p; }
  /// The volume of the point; nullptr after leaving the world.
  G4VPhysicalVolume* GetPhysicalVolume() const { return fTouchable ? fTouchable->GetVolume() : nullptr; }
  const G4TouchableHandle& GetTouchableHandle() const { return fTouchable; }
  const G4VTouchable* GetTouchable() const { return fTouchable(); }
  void SetTouchableHandle(const G4TouchableHandle& t) { fTouchable = t; }
  G4Material* GetMaterial() const { return fMaterial; }
  void SetMaterial(G4Material* m) { fMaterial = m; }
  const G4MaterialCutsCouple* GetMaterialCutsCouple() const { return fCouple; }
  void SetMaterialCutsCouple(const G4MaterialCutsCouple* c) { fCouple = c; }
  G4StepStatus GetStepStatus() const { return fStatus; }
  void SetStepStatus(G4StepStatus s) { fStatus = s; }
  const G4VProcess* GetProcessDefinedStep() const { return fProcess; }
  void SetProcessDefinedStep(const G4VProcess* p) { fProcess = p; }
  G4double GetWeight() const { return 1.0; }

 private:
  G4ThreeVector fPosition, fDirection{0, 0, 1}, fPolarization;
  G4double fGlobalTime = 0, fLocalTime = 0, fProperTime = 0, fKineticEnergy = 0, fMass = 0, fCharge = 0;
  G4TouchableHandle fTouchable;
  G4Material* fMaterial = nullptr;
  const G4MaterialCutsCouple* fCouple = nullptr;
  G4StepStatus fStatus = fUndefined;
  const G4VProcess* fProcess = nullptr;
};
