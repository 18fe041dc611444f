// G4Transportation: straight-line transport of a registered particle through the geometry with
// the tracking navigator (no field).
#pragma once

#include "G4ParticleChangeForTransport.hh"
#include "G4TouchableHandle.hh"
#include "G4VProcess.hh"

class G4Navigator;

class G4Transportation : public G4VProcess {
 public:
  explicit G4Transportation(G4int verbose = 1);
  G4double AlongStepGetPhysicalInteractionLength(const G4Track& track, G4double previousStepSize, G4double currentMinimumStep,
                                                 G4double& currentSafety, G4GPILSelection* selection) override;
  G4VParticleChange* AlongStepDoIt(const G4Track& track, const G4Step& step) override;
  G4double PostStepGetPhysicalInteractionLength(const G4Track& track, G4double previousStepSize,
                                                G4ForceCondition* condition) override;
  G4VParticleChange* PostStepDoIt(const G4Track& track, const G4Step& step) override;
  void StartTracking(G4Track* track) override;

 private:
  G4ParticleChangeForTransport fParticleChange;
  G4Navigator* fNavigator;
  G4bool fGeometryLimited = false;
  G4ThreeVector fEndPosition;
};
