// G4VUserPrimaryParticleInformation: user data attached to a primary particle (owned by it).
#pragma once

class G4VUserPrimaryParticleInformation {
 public:
  G4VUserPrimaryParticleInformation() = default;
  virtual ~G4VUserPrimaryParticleInformation() = default;
  virtual void Print() const = 0;
};
