#include "g4onyx/OnyxG4MonopoleTransportation.h"

#include <cfloat>
#include <cmath>

#include "G4DynamicParticle.hh"
#include "G4FieldManager.hh"
#include "G4FieldManagerStore.hh"
#include "G4FieldTrack.hh"
#include "G4LogicalVolume.hh"
#include "G4Material.hh"
#include "G4MaterialCutsCouple.hh"
#include "G4Navigator.hh"
#include "G4PropagatorInField.hh"
#include "G4SafetyHelper.hh"
#include "G4Step.hh"
#include "G4StepPoint.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4TransportationManager.hh"
#include "G4VPhysicalVolume.hh"
#include "G4ios.hh"
#include "g4onyx/OnyxG4Monopole.h"
#include "g4onyx/OnyxG4MonopoleField.h"

namespace g4ox {

OnyxG4MonopoleTransportation::OnyxG4MonopoleTransportation(const OnyxG4Monopole* particle, G4int verbosity)
    : G4VProcess("MonopoleTransportation", fTransportation),
      pParticleDef(particle),
      magSetup(OnyxG4MonopoleFieldSetup::GetMonopoleFieldSetup()),
      fLinearNavigator(G4TransportationManager::GetTransportationManager()->GetNavigatorForTracking()),
      fFieldPropagator(G4TransportationManager::GetTransportationManager()->GetPropagatorInField()),
      fThreshold_Warning_Energy(100 * MeV),
      fThreshold_Important_Energy(250 * MeV),
      fUnimportant_Energy(1 * MeV),
      fpSafetyHelper(G4TransportationManager::GetTransportationManager()->GetSafetyHelper()),
      fVerboseLevel(verbosity) {
  pParticleChange = &fParticleChange;
}

OnyxG4MonopoleTransportation::~OnyxG4MonopoleTransportation() {
  if (fVerboseLevel > 0 && fSumEnergyKilled > 0) {
    G4cout << " OnyxG4MonopoleTransportation: Statistics for looping particles " << G4endl;
    G4cout << "   Sum of energy of loopers killed: " << fSumEnergyKilled << G4endl;
    G4cout << "   Max energy of loopers killed: " << fMaxEnergyKilled << G4endl;
  }
}

G4bool OnyxG4MonopoleTransportation::DoesGlobalFieldExist() const {
  return G4TransportationManager::GetTransportationManager()->GetFieldManager()->DoesFieldExist();
}

G4double OnyxG4MonopoleTransportation::AlongStepGetPhysicalInteractionLength(const G4Track& track, G4double,
                                                                             G4double currentMinimumStep,
                                                                             G4double& currentSafety,
                                                                             G4GPILSelection* selection) {
  magSetup->SetStepperAndChordFinder(1);
  fParticleIsLooping = false;
  if (selection) *selection = CandidateForSelection;
  G4double geometryStepLength = currentMinimumStep;
  const G4ThreeVector startPosition = track.GetPosition();
  const G4ThreeVector originShift = startPosition - fPreviousSftOrigin;
  const G4double mag2 = originShift.mag2();
  currentSafety = mag2 < fPreviousSafety * fPreviousSafety ? fPreviousSafety - std::sqrt(mag2) : 0.0;

  const G4double magCharge = pParticleDef->MagneticCharge();
  G4bool fieldExertsForce = false;
  if (magCharge != 0) {
    G4FieldManager* fm = fFieldPropagator->FindAndSetFieldManager(track.GetVolume());
    if (fm) {
      fm->ConfigureForTrack(&track);
      fieldExertsForce = fm->DoesFieldExist();
    }
  }

  if (fieldExertsForce) {
    const G4DynamicParticle* dp = track.GetDynamicParticle();
    fFieldPropagator->SetChargeMomentumMass(magCharge, dp->GetCharge(), dp->GetMass());
    const G4ThreeVector spin = track.GetPolarization();
    G4FieldTrack aFieldTrack(startPosition, track.GetMomentumDirection(), 0.0, track.GetKineticEnergy(),
                             dp->GetMass(), track.GetVelocity(), track.GetGlobalTime(), track.GetProperTime(), &spin);
    if (currentMinimumStep > 0) {
      G4double lengthAlongCurve = fFieldPropagator->ComputeStep(aFieldTrack, currentMinimumStep, currentSafety);
      fGeometryLimitedStep = lengthAlongCurve < currentMinimumStep;
      geometryStepLength = fGeometryLimitedStep ? lengthAlongCurve : currentMinimumStep;
    } else {
      geometryStepLength = 0;
      fGeometryLimitedStep = false;
    }
    fPreviousSftOrigin = startPosition;
    fPreviousSafety = currentSafety;
    fTransportEndPosition = aFieldTrack.GetPosition();
    fTransportEndMomentumDir = aFieldTrack.GetMomentumDir();
    fTransportEndKineticEnergy = aFieldTrack.GetKineticEnergy();
    fCandidateEndGlobalTime = aFieldTrack.GetLabTimeOfFlight();
    fEndGlobalTimeComputed = true;
    fTransportEndSpin = aFieldTrack.GetSpin();
    fMomentumChanged = true;
    fParticleIsLooping = fFieldPropagator->IsParticleLooping();
    endpointDistance = (fTransportEndPosition - startPosition).mag();
  } else {
    if (fShortStepOptimisation && currentMinimumStep <= currentSafety) {
      geometryStepLength = currentMinimumStep;
      fGeometryLimitedStep = false;
    } else {
      G4double newSafety = 0;
      const G4double linearStepLength = fLinearNavigator->ComputeStep(startPosition, track.GetMomentumDirection(),
                                                                      currentMinimumStep, newSafety);
      fPreviousSftOrigin = startPosition;
      fPreviousSafety = newSafety;
      currentSafety = newSafety;
      fGeometryLimitedStep = linearStepLength <= currentMinimumStep;
      geometryStepLength = fGeometryLimitedStep ? linearStepLength : currentMinimumStep;
    }
    endpointDistance = geometryStepLength;
    fTransportEndPosition = startPosition + geometryStepLength * track.GetMomentumDirection();
    fTransportEndMomentumDir = track.GetMomentumDirection();
    fTransportEndKineticEnergy = track.GetKineticEnergy();
    fTransportEndSpin = track.GetPolarization();
    fMomentumChanged = false;
    fEndGlobalTimeComputed = false;
  }
  if (currentMinimumStep == 0 && currentSafety == 0) fGeometryLimitedStep = true;

  if (currentSafety < endpointDistance && magCharge != 0) {
    const G4double endSafety = fLinearNavigator->ComputeSafety(fTransportEndPosition);
    currentSafety = endSafety;
    fPreviousSftOrigin = fTransportEndPosition;
    fPreviousSafety = currentSafety;
    fpSafetyHelper->SetCurrentSafety(currentSafety, fTransportEndPosition);
    currentSafety += endpointDistance;
  }
  fParticleChange.ProposeTrueStepLength(geometryStepLength);
  magSetup->SetStepperAndChordFinder(0);
  return geometryStepLength;
}

G4VParticleChange* OnyxG4MonopoleTransportation::AlongStepDoIt(const G4Track& track, const G4Step& stepData) {
  fParticleChange.Initialize(track);
  fParticleChange.ProposePosition(fTransportEndPosition);
  fParticleChange.ProposeMomentumDirection(fTransportEndMomentumDir);
  fParticleChange.ProposeEnergy(fTransportEndKineticEnergy);
  fParticleChange.ProposePolarization(fTransportEndSpin);
  G4double deltaTime = 0;
  const G4double startTime = track.GetGlobalTime();
  if (fEndGlobalTimeComputed) {
    deltaTime = fCandidateEndGlobalTime - startTime;
  } else {
    const G4double finalVelocity = track.GetVelocity();
    const G4double initialVelocity = stepData.GetPreStepPoint()->GetVelocity();
    const G4double stepLength = track.GetStepLength();
    if (track.GetDefinition()->GetParticleName() == "opticalphoton") {
      deltaTime = finalVelocity > 0 ? stepLength / finalVelocity : 0;
    } else if (finalVelocity > 0) {
      deltaTime = stepLength * 0.5 * (1 / finalVelocity + 1 / initialVelocity);
    } else if (initialVelocity > 0) {
      deltaTime = stepLength / initialVelocity;
    }
  }
  fCandidateEndGlobalTime = startTime + deltaTime;
  fParticleChange.ProposeGlobalTime(fCandidateEndGlobalTime);
  fParticleChange.ProposeLocalTime(track.GetLocalTime() + deltaTime);
  const G4double restMass = track.GetDynamicParticle()->GetMass();
  fParticleChange.ProposeProperTime(track.GetProperTime() + restMass / track.GetTotalEnergy() * deltaTime);

  if (fParticleIsLooping) {
    const G4double endEnergy = fTransportEndKineticEnergy;
    if (endEnergy < fThreshold_Important_Energy || fNoLooperTrials >= fThresholdTrials) {
      fParticleChange.ProposeTrackStatus(fStopAndKill);
      fSumEnergyKilled += endEnergy;
      if (endEnergy > fMaxEnergyKilled) fMaxEnergyKilled = endEnergy;
      fNoLooperTrials = 0;
    } else {
      ++fNoLooperTrials;
    }
  } else {
    fNoLooperTrials = 0;
  }
  fParticleChange.SetPointerToVectorOfAuxiliaryPoints(fFieldPropagator->GimmeAuxiliaryPointsVector());
  return &fParticleChange;
}

G4double OnyxG4MonopoleTransportation::PostStepGetPhysicalInteractionLength(const G4Track&, G4double,
                                                                            G4ForceCondition* condition) {
  if (condition) *condition = Forced;
  return DBL_MAX;
}

G4VParticleChange* OnyxG4MonopoleTransportation::PostStepDoIt(const G4Track& track, const G4Step&) {
  fParticleChange.Initialize(track);
  G4TouchableHandle retCurrentTouchable;
  if (fGeometryLimitedStep) {
    fLinearNavigator->SetGeometricallyLimitedStep();
    fLinearNavigator->LocateGlobalPointAndUpdateTouchableHandle(track.GetPosition(), track.GetMomentumDirection(),
                                                                fCurrentTouchableHandle, true);
    if (!fCurrentTouchableHandle || !fCurrentTouchableHandle->GetVolume())
      fParticleChange.ProposeTrackStatus(fStopAndKill);
    retCurrentTouchable = fCurrentTouchableHandle;
  } else {
    fLinearNavigator->LocateGlobalPointWithinVolume(track.GetPosition());
    retCurrentTouchable = track.GetTouchableHandle();
  }
  fParticleChange.SetTouchableHandle(retCurrentTouchable);
  const G4VPhysicalVolume* pNewVol = retCurrentTouchable ? retCurrentTouchable->GetVolume() : nullptr;
  G4Material* pNewMaterial = pNewVol ? pNewVol->GetLogicalVolume()->GetMaterial() : nullptr;
  fParticleChange.SetMaterialInTouchable(pNewMaterial);
  const G4MaterialCutsCouple* couple = pNewVol ? pNewVol->GetLogicalVolume()->GetMaterialCutsCouple() : nullptr;
  fParticleChange.SetMaterialCutsCoupleInTouchable(couple);
  return &fParticleChange;
}

void OnyxG4MonopoleTransportation::StartTracking(G4Track* track) {
  fPreviousSftOrigin = G4ThreeVector(0, 0, 0);
  fPreviousSafety = 0;
  fNoLooperTrials = 0;
  if (DoesGlobalFieldExist()) fFieldPropagator->ClearPropagatorState();
  G4FieldManagerStore::GetInstance()->ClearAllChordFindersState();
  fCurrentTouchableHandle = track->GetTouchableHandle();
}

}  // namespace g4ox
