// G4Track: a particle being transported: identity (track and parent ids, creator process),
// its dynamic particle and the state at the current point. During stepping GetPosition() and
// the kinematics are the post-step values, while GetVolume()/GetMaterial() are those of the
// current step (its pre-step point) and GetNextVolume() the post-step point's.
#pragma once

#include "G4DynamicParticle.hh"
#include "G4TouchableHandle.hh"
#include "G4TrackStatus.hh"
#include "G4VTouchable.hh"
#include "globals.hh"

class G4Material;
class G4MaterialCutsCouple;
class G4Step;
class G4VPhysicalVolume;
class G4VProcess;
class G4VUserTrackInformation;

class G4Track {
 public:
  G4Track() = default;
  G4Track(G4DynamicParticle* particle, G4double time, const G4ThreeVector& position);
  G4Track(const G4Track&) = delete;
  G4Track& operator=(const G4Track&) = delete;

  G4int GetTrackID() const { return fTrackID; }
  void SetTrackID(G4int id) { fTrackID = id; }
  /// 0 for primaries.
  G4int GetParentID() const { return fParentID; }
  void SetParentID(G4int id) { fParentID = id; }
  const G4ParticleDefinition* GetDefinition() const { return fParticle.GetDefinition(); }
  const G4ParticleDefinition* GetParticleDefinition() const { return fParticle.GetDefinition(); }
  const G4DynamicParticle* GetDynamicParticle() const { return &fParticle; }
  G4DynamicParticle* DynamicParticle() { return &fParticle; }
  /// The process that made this track; nullptr for primaries.
  const G4VProcess* GetCreatorProcess() const { return fCreator; }
  void SetCreatorProcess(const G4VProcess* p) { fCreator = p; }

  const G4ThreeVector& GetPosition() const { return fPosition; }
  void SetPosition(const G4ThreeVector& p) { fPosition = p; }
  G4double GetGlobalTime() const { return fGlobalTime; }
  void SetGlobalTime(G4double t) { fGlobalTime = t; }
  G4double GetLocalTime() const { return fLocalTime; }
  void SetLocalTime(G4double t) { fLocalTime = t; }
  G4double GetProperTime() const { return fProperTime; }
  void SetProperTime(G4double t) { fProperTime = t; }
  G4double GetKineticEnergy() const { return fParticle.GetKineticEnergy(); }
  void SetKineticEnergy(G4double e) { fParticle.SetKineticEnergy(e); }
  G4double GetTotalEnergy() const { return fParticle.GetTotalEnergy(); }
  G4ThreeVector GetMomentum() const { return fParticle.GetMomentum(); }
  const G4ThreeVector& GetMomentumDirection() const { return fParticle.GetMomentumDirection(); }
  void SetMomentumDirection(const G4ThreeVector& d) { fParticle.SetMomentumDirection(d); }
  const G4ThreeVector& GetPolarization() const { return fParticle.GetPolarization(); }
  void SetPolarization(const G4ThreeVector& p) { fParticle.SetPolarization(p); }
  G4double GetVelocity() const;
  G4double CalculateVelocity() const { return GetVelocity(); }
  G4double GetStepLength() const { return fStepLength; }
  void SetStepLength(G4double l) { fStepLength = l; }
  G4double GetTrackLength() const { return fTrackLength; }
  void AddTrackLength(G4double l) { fTrackLength += l; }
  G4double GetWeight() const { return 1.0; }
  G4int GetCurrentStepNumber() const { return fStepNumber; }
  void IncrementCurrentStepNumber() { ++fStepNumber; }

  /// The volume of the current step (its pre-step point); nullptr outside the world.
  G4VPhysicalVolume* GetVolume() const { return fTouchable ? fTouchable->GetVolume() : nullptr; }
  /// The volume of the post-step point; nullptr after leaving the world.
  G4VPhysicalVolume* GetNextVolume() const { return fNextTouchable ? fNextTouchable->GetVolume() : nullptr; }
  G4Material* GetMaterial() const { return fMaterial; }
  G4Material* GetNextMaterial() const { return fNextMaterial; }
  const G4MaterialCutsCouple* GetMaterialCutsCouple() const { return fCouple; }
  const G4TouchableHandle& GetTouchableHandle() const { return fTouchable; }
  const G4VTouchable* GetTouchable() const { return fTouchable(); }
  const G4TouchableHandle& GetNextTouchableHandle() const { return fNextTouchable; }
  void SetTouchableHandle(const G4TouchableHandle& t) { fTouchable = t; }
  void SetNextTouchableHandle(const G4TouchableHandle& t) { fNextTouchable = t; }
  void SetMaterial(G4Material* m, const G4MaterialCutsCouple* c) { fMaterial = m; fCouple = c; }
  void SetNextMaterial(G4Material* m) { fNextMaterial = m; }

  const G4ThreeVector& GetVertexPosition() const { return fVertexPosition; }
  const G4ThreeVector& GetVertexMomentumDirection() const { return fVertexDirection; }
  G4double GetVertexKineticEnergy() const { return fVertexEnergy; }
  void SetVertex(const G4ThreeVector& p, const G4ThreeVector& d, G4double e) {
    fVertexPosition = p; fVertexDirection = d; fVertexEnergy = e;
  }

  G4TrackStatus GetTrackStatus() const { return fStatus; }
  void SetTrackStatus(G4TrackStatus s) { fStatus = s; }
  const G4Step* GetStep() const { return fStep; }
  void SetStep(const G4Step* s) { fStep = s; }
  G4VUserTrackInformation* GetUserInformation() const { return fUserInfo; }
  void SetUserInformation(G4VUserTrackInformation* info) { fUserInfo = info; }

  /// Engine-internal: returns the track to a fresh state for reuse from the pool.
  void Reset();

 private:
  G4int fTrackID = 0, fParentID = 0, fStepNumber = 0;
  G4DynamicParticle fParticle;
  const G4VProcess* fCreator = nullptr;
  G4ThreeVector fPosition;
  G4double fGlobalTime = 0, fLocalTime = 0, fProperTime = 0, fStepLength = 0, fTrackLength = 0;
  G4TouchableHandle fTouchable, fNextTouchable;
  G4Material* fMaterial = nullptr;
  G4Material* fNextMaterial = nullptr;
  const G4MaterialCutsCouple* fCouple = nullptr;
  G4ThreeVector fVertexPosition, fVertexDirection;
  G4double fVertexEnergy = 0;
  G4TrackStatus fStatus = fAlive;
  const G4Step* fStep = nullptr;
  G4VUserTrackInformation* fUserInfo = nullptr;
};
