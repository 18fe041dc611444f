// Transport of the monopole: Geant4's standard transport step, except that a field acts only
// through the magnetic charge (with the monopole equation's chord finder installed for the step)
// and the safety is renewed at the end point of curved steps. Loopers are killed at once below
// 250 MeV, else after 10 looping steps.
#pragma once

#include "G4ParticleChangeForTransport.hh"
#include "G4ThreeVector.hh"
#include "G4TouchableHandle.hh"
#include "G4VProcess.hh"

class G4Navigator;
class G4PropagatorInField;
class G4SafetyHelper;

namespace g4ox {

class OnyxG4Monopole;
class OnyxG4MonopoleFieldSetup;

class OnyxG4MonopoleTransportation : public G4VProcess {
public:
  OnyxG4MonopoleTransportation(const OnyxG4Monopole* particle, G4int verbosity = 1);
  ~OnyxG4MonopoleTransportation() override;

  G4VParticleChange* PostStepDoIt(const G4Track& track, const G4Step& step) override;
  G4VParticleChange* AlongStepDoIt(const G4Track& track, const G4Step& step) override;
  G4VParticleChange* AtRestDoIt(const G4Track&, const G4Step&) override { return nullptr; }
  G4double AlongStepGetPhysicalInteractionLength(const G4Track& track, G4double previousStepSize,
                                                 G4double currentMinimumStep, G4double& currentSafety,
                                                 G4GPILSelection* selection) override;
  G4double AtRestGetPhysicalInteractionLength(const G4Track&, G4ForceCondition*) override { return -1.0; }
  G4double PostStepGetPhysicalInteractionLength(const G4Track& track, G4double previousStepSize,
                                                G4ForceCondition* condition) override;
  void StartTracking(G4Track* track) override;

  G4bool DoesGlobalFieldExist() const;
  G4double SumEnergyKilled() const { return fSumEnergyKilled; }
  G4double MaxEnergyKilled() const { return fMaxEnergyKilled; }

private:
  const OnyxG4Monopole* pParticleDef;
  OnyxG4MonopoleFieldSetup* magSetup;
  G4Navigator* fLinearNavigator;
  G4PropagatorInField* fFieldPropagator;
  G4ThreeVector fTransportEndPosition;
  G4ThreeVector fTransportEndMomentumDir;
  G4double fTransportEndKineticEnergy = 0;
  G4ThreeVector fTransportEndSpin;
  G4bool fMomentumChanged = false;
  G4bool fEnergyChanged = false;
  G4bool fEndGlobalTimeComputed = false;
  G4double fCandidateEndGlobalTime = 0;
  G4bool fParticleIsLooping = false;
  G4TouchableHandle fCurrentTouchableHandle;
  G4bool fGeometryLimitedStep = false;
  G4ThreeVector fPreviousSftOrigin;
  G4double fPreviousSafety = 0;
  G4ParticleChangeForTransport fParticleChange;
  G4double endpointDistance = 0;
  G4double fThreshold_Warning_Energy;
  G4double fThreshold_Important_Energy;
  G4int fThresholdTrials = 10;
  G4double fUnimportant_Energy;
  G4int fNoLooperTrials = 0;
  G4double fSumEnergyKilled = 0;
  G4double fMaxEnergyKilled = 0;
  G4bool fShortStepOptimisation = false;
  G4SafetyHelper* fpSafetyHelper;
  G4int fVerboseLevel;
};

}  // namespace g4ox
