// G4EnergyLossForExtrapolator: the kinetic energy left after a straight path through one
// material, from the engine's CSDA range tables (0 when the range is not longer than the path).
#pragma once

#include "globals.hh"

class G4Material;
class G4ParticleDefinition;

class G4EnergyLossForExtrapolator {
 public:
  explicit G4EnergyLossForExtrapolator(G4int verbose = 1) : fVerbose(verbose) {}
  G4double EnergyAfterStep(G4double kinEnergy, G4double stepLength, const G4Material* material,
                           const G4ParticleDefinition* particle);
  /// The energy lost over the path (kinEnergy - EnergyAfterStep).
  G4double EnergyDissipated(G4double kinEnergy, G4double stepLength, const G4Material* material,
                            const G4ParticleDefinition* particle);
  /// CSDA range (mm) of the particle at kinEnergy in `material`; DBL_MAX for neutral particles.
  G4double TrueStepLength(G4double kinEnergy, G4double stepLength, const G4Material* material,
                          const G4ParticleDefinition* particle);
  G4double ComputeRange(G4double kinEnergy, const G4ParticleDefinition* particle, const G4Material* material);

 private:
  G4int fVerbose;
};
