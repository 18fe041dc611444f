// G4PrimaryVertex: a point and time (mm, ns) with the primary particles starting there (owned).
#pragma once

#include <memory>
#include <vector>

#include "G4PrimaryParticle.hh"
#include "globals.hh"

class G4PrimaryVertex {
 public:
  G4PrimaryVertex() = default;
  G4PrimaryVertex(G4double x0, G4double y0, G4double z0, G4double t0) : fPosition(x0, y0, z0), fT0(t0) {}
  G4PrimaryVertex(const G4ThreeVector& position, G4double t0) : fPosition(position), fT0(t0) {}
  G4PrimaryVertex(const G4PrimaryVertex&) = delete;
  G4PrimaryVertex& operator=(const G4PrimaryVertex&) = delete;

  const G4ThreeVector& GetPosition() const { return fPosition; }
  void SetPosition(G4double x, G4double y, G4double z) { fPosition.set(x, y, z); }
  G4double GetX0() const { return fPosition.x(); }
  G4double GetY0() const { return fPosition.y(); }
  G4double GetZ0() const { return fPosition.z(); }
  G4double GetT0() const { return fT0; }
  void SetT0(G4double t) { fT0 = t; }
  /// Adds a particle (owned by the vertex).
  void SetPrimary(G4PrimaryParticle* particle) { fParticles.emplace_back(particle); }
  G4int GetNumberOfParticle() const { return static_cast<G4int>(fParticles.size()); }
  /// The i-th particle, nullptr out of range.
  G4PrimaryParticle* GetPrimary(G4int i = 0) const {
    return i >= 0 && i < GetNumberOfParticle() ? fParticles[static_cast<size_t>(i)].get() : nullptr;
  }
  G4double GetWeight() const { return 1.0; }
  void Print() const;

 private:
  G4ThreeVector fPosition;
  G4double fT0 = 0;
  std::vector<std::unique_ptr<G4PrimaryParticle>> fParticles;
};
