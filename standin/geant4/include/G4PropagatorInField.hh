// G4PropagatorInField: follows a charged (or magnetically charged) particle along its curved
// path in the field of a field manager, with the chord finder's stepper, up to a length or the
// first boundary (found on the chords between integration points, each at most 10 cm).
#pragma once

#include <vector>

#include "G4ThreeVector.hh"
#include "globals.hh"

class G4FieldManager;
class G4FieldTrack;
class G4Navigator;
class G4VPhysicalVolume;

class G4PropagatorInField {
 public:
  G4PropagatorInField(G4Navigator* navigator, G4FieldManager* detectorFieldMgr)
      : fNavigator(navigator), fDetectorFieldMgr(detectorFieldMgr), fCurrentFieldMgr(detectorFieldMgr) {}
  /// Advances `track` by at most `length` (mm) and returns the curve length done; shorter when a
  /// boundary was reached. `safety` is set to 0 (no safety estimate).
  G4double ComputeStep(G4FieldTrack& track, G4double length, G4double& safety, G4VPhysicalVolume* pPhysVol = nullptr);
  /// True when the last ComputeStep gave up after too many integration steps (or as forced).
  G4bool IsParticleLooping() const { return fForcedLooping >= 0 ? fForcedLooping == 1 : fLooping; }
  /// Test hook: 1 forces IsParticleLooping() true, 0 false, -1 leaves it to the propagator.
  void SetLoopingAnswerForTest(G4int answer) { fForcedLooping = answer; }
  void ClearPropagatorState() { fLooping = false; }
  G4FieldManager* FindAndSetFieldManager(G4VPhysicalVolume* pCurrentPhysVol);
  G4FieldManager* GetCurrentFieldManager() const { return fCurrentFieldMgr; }
  void SetDetectorFieldManager(G4FieldManager* m) { fDetectorFieldMgr = fCurrentFieldMgr = m; }
  std::vector<G4ThreeVector>* GimmeAuxiliaryPointsVector() { return nullptr; }
  /// Hands (magnetic charge, electric charge, mass) to the equation of motion in that order.
  void SetChargeMomentumMass(G4double magCharge, G4double elCharge, G4double mass);
  G4ThreeVector EndPosition() const { return fEndPosition; }
  G4ThreeVector EndMomentumDir() const { return fEndDirection; }
  G4bool IsLastStepGeometryLimited() const { return fGeometryLimited; }
  /// Integration steps after which a step is given up as looping.
  static constexpr int kMaxIntegrationSteps = 1000;

 private:
  G4Navigator* fNavigator;
  G4FieldManager* fDetectorFieldMgr;
  G4FieldManager* fCurrentFieldMgr;
  G4bool fLooping = false, fGeometryLimited = false;
  G4int fForcedLooping = -1;
  G4double fCharge[3] = {0, 0, 0};
  G4ThreeVector fEndPosition, fEndDirection;
};
