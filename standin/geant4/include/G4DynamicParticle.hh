// G4DynamicParticle: a particle species with its kinematics (kinetic energy, direction,
// polarisation) and, for primaries, the primary particle it came from.
#pragma once

#include "G4ParticleDefinition.hh"
#include "globals.hh"

class G4PrimaryParticle;

class G4DynamicParticle {
 public:
  G4DynamicParticle() = default;
  G4DynamicParticle(const G4ParticleDefinition* def, const G4ThreeVector& direction, G4double kineticEnergy);
  /// From the momentum vector (MeV/c).
  G4DynamicParticle(const G4ParticleDefinition* def, const G4ThreeVector& momentum);

  const G4ParticleDefinition* GetDefinition() const { return fDefinition; }
  const G4ParticleDefinition* GetParticleDefinition() const { return fDefinition; }
  void SetDefinition(const G4ParticleDefinition* def);
  G4double GetMass() const { return fMass; }
  void SetMass(G4double mass) { fMass = mass; }
  G4double GetCharge() const { return fCharge; }
  void SetCharge(G4double charge) { fCharge = charge; }
  G4double GetKineticEnergy() const { return fKineticEnergy; }
  void SetKineticEnergy(G4double e) { fKineticEnergy = e; }
  G4double GetTotalEnergy() const { return fKineticEnergy + fMass; }
  G4double GetTotalMomentum() const { return std::sqrt(fKineticEnergy * (fKineticEnergy + 2 * fMass)); }
  G4ThreeVector GetMomentum() const { return GetTotalMomentum() * fDirection; }
  const G4ThreeVector& GetMomentumDirection() const { return fDirection; }
  void SetMomentumDirection(const G4ThreeVector& d) { fDirection = d; }
  const G4ThreeVector& GetPolarization() const { return fPolarization; }
  void SetPolarization(const G4ThreeVector& p) { fPolarization = p; }
  void SetPolarization(G4double x, G4double y, G4double z) { fPolarization.set(x, y, z); }
  G4double GetBeta() const;
  /// The primary particle this one was made from; nullptr for secondaries.
  const G4PrimaryParticle* GetPrimaryParticle() const { return fPrimary; }
  void SetPrimaryParticle(const G4PrimaryParticle* p) { fPrimary = p; }

 private:
  const G4ParticleDefinition* fDefinition = nullptr;
  G4double fMass = 0, fCharge = 0, fKineticEnergy = 0;
  G4ThreeVector fDirection{0, 0, 1};
  G4ThreeVector fPolarization;
  const G4PrimaryParticle* fPrimary = nullptr;
};
