// G4FieldTrack: the state of a particle along a curved trajectory: position, momentum
// direction, curve length, kinetic energy, rest mass, velocity, times and spin.
#pragma once

#include <cmath>

#include "G4ThreeVector.hh"
#include "globals.hh"

class G4FieldTrack {
 public:
  G4FieldTrack(const G4ThreeVector& pPosition, const G4ThreeVector& pMomentumDirection, G4double curve_length,
               G4double kineticEnergy, const G4double restMass_c2, G4double velocity,
               G4double LaboratoryTimeOfFlight = 0.0, G4double ProperTimeOfFlight = 0.0,
               const G4ThreeVector* pSpin = nullptr)
      : fPosition(pPosition),
        fDirection(pMomentumDirection),
        fCurveLength(curve_length),
        fKineticEnergy(kineticEnergy),
        fRestMass(restMass_c2),
        fVelocity(velocity),
        fLabTime(LaboratoryTimeOfFlight),
        fProperTime(ProperTimeOfFlight),
        fSpin(pSpin ? *pSpin : G4ThreeVector()) {}
  const G4ThreeVector& GetPosition() const { return fPosition; }
  void SetPosition(const G4ThreeVector& p) { fPosition = p; }
  const G4ThreeVector& GetMomentumDir() const { return fDirection; }
  G4ThreeVector GetMomentumDirection() const { return fDirection; }
  void SetMomentumDir(const G4ThreeVector& d) { fDirection = d; }
  G4double GetMomentumMag() const { return std::sqrt(fKineticEnergy * (fKineticEnergy + 2 * fRestMass)); }
  G4ThreeVector GetMomentum() const { return GetMomentumMag() * fDirection; }
  G4double GetCurveLength() const { return fCurveLength; }
  void AddCurveLength(G4double l) { fCurveLength += l; }
  void SetCurveLength(G4double l) { fCurveLength = l; }
  G4double GetKineticEnergy() const { return fKineticEnergy; }
  void SetKineticEnergy(G4double e) { fKineticEnergy = e; }
  G4double GetRestMass() const { return fRestMass; }
  G4double GetVelocity() const { return fVelocity; }
  G4double GetLabTimeOfFlight() const { return fLabTime; }
  void SetLabTimeOfFlight(G4double t) { fLabTime = t; }
  G4double GetProperTimeOfFlight() const { return fProperTime; }
  void SetProperTimeOfFlight(G4double t) { fProperTime = t; }
  const G4ThreeVector& GetSpin() const { return fSpin; }
  G4ThreeVector GetPolarization() const { return fSpin; }

 private:
  G4ThreeVector fPosition, fDirection;
  G4double fCurveLength, fKineticEnergy, fRestMass, fVelocity, fLabTime, fProperTime;
  G4ThreeVector fSpin;
};
