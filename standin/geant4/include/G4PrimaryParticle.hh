// G4PrimaryParticle: one particle to be transported from a primary vertex. Momentum in MeV/c;
// the mass and charge are the definition's unless set. Owns its user information.
#pragma once

#include <memory>

#include "globals.hh"

class G4ParticleDefinition;
class G4VUserPrimaryParticleInformation;

class G4PrimaryParticle {
 public:
  G4PrimaryParticle();
  explicit G4PrimaryParticle(G4int pdgCode);
  G4PrimaryParticle(G4int pdgCode, G4double px, G4double py, G4double pz);
  G4PrimaryParticle(G4int pdgCode, G4double px, G4double py, G4double pz, G4double E);
  explicit G4PrimaryParticle(const G4ParticleDefinition* definition);
  G4PrimaryParticle(const G4ParticleDefinition* definition, G4double px, G4double py, G4double pz);
  G4PrimaryParticle(const G4ParticleDefinition* definition, G4double px, G4double py, G4double pz, G4double E);
  ~G4PrimaryParticle();
  G4PrimaryParticle(const G4PrimaryParticle&) = delete;
  G4PrimaryParticle& operator=(const G4PrimaryParticle&) = delete;

  G4int GetPDGcode() const { return fPDG; }
  void SetPDGcode(G4int code);
  /// The definition (nullptr when the code is unknown to the particle table).
  const G4ParticleDefinition* GetG4code() const { return fDefinition; }
  const G4ParticleDefinition* GetParticleDefinition() const { return fDefinition; }
  void SetG4code(const G4ParticleDefinition* def) { SetParticleDefinition(def); }
  void SetParticleDefinition(const G4ParticleDefinition* def);
  const G4ThreeVector& GetMomentum() const { return fMomentum; }
  G4ThreeVector GetMomentumDirection() const { return fMomentum.mag2() > 0 ? fMomentum.unit() : G4ThreeVector(0, 0, 1); }
  G4double GetPx() const { return fMomentum.x(); }
  G4double GetPy() const { return fMomentum.y(); }
  G4double GetPz() const { return fMomentum.z(); }
  G4double GetTotalMomentum() const { return fMomentum.mag(); }
  void SetMomentum(G4double px, G4double py, G4double pz) { fMomentum.set(px, py, pz); }
  G4double GetTotalEnergy() const { return std::sqrt(fMomentum.mag2() + GetMass() * GetMass()); }
  G4double GetKineticEnergy() const { return GetTotalEnergy() - GetMass(); }
  G4double GetMass() const;
  void SetMass(G4double mass) { fMass = mass; fMassSet = true; }
  G4double GetCharge() const;
  void SetCharge(G4double charge) { fCharge = charge; fChargeSet = true; }
  const G4ThreeVector& GetPolarization() const { return fPolarization; }
  void SetPolarization(const G4ThreeVector& p) { fPolarization = p; }
  void SetPolarization(G4double x, G4double y, G4double z) { fPolarization.set(x, y, z); }
  G4double GetPolX() const { return fPolarization.x(); }
  G4double GetPolY() const { return fPolarization.y(); }
  G4double GetPolZ() const { return fPolarization.z(); }
  G4double GetProperTime() const { return fProperTime; }
  void SetProperTime(G4double t) { fProperTime = t; }
  G4double GetWeight() const { return 1.0; }
  /// Track id given when the particle was turned into a track (0 before).
  G4int GetTrackID() const { return fTrackID; }
  void SetTrackID(G4int id) { fTrackID = id; }
  /// Takes ownership of `info`.
  void SetUserInformation(G4VUserPrimaryParticleInformation* info);
  G4VUserPrimaryParticleInformation* GetUserInformation() const { return fUserInfo.get(); }
  void Print() const;

 private:
  G4int fPDG = 0;
  const G4ParticleDefinition* fDefinition = nullptr;
  G4ThreeVector fMomentum;
  G4ThreeVector fPolarization;
  G4double fMass = 0, fCharge = 0, fProperTime = 0;
  G4bool fMassSet = false, fChargeSet = false;
  G4int fTrackID = 0;
  std::unique_ptr<G4VUserPrimaryParticleInformation> fUserInfo;
};
