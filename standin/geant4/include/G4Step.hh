// G4Step: one step of a track: its two end points, length and energy deposit. The deposit is
// everything left in the material along the step (continuous loss and local deposits).
#pragma once

#include <vector>

#include "G4StepPoint.hh"
#include "globals.hh"

class G4Track;

class G4Step {
 public:
  G4StepPoint* GetPreStepPoint() const { return const_cast<G4StepPoint*>(&fPre); }
  G4StepPoint* GetPostStepPoint() const { return const_cast<G4StepPoint*>(&fPost); }
  G4double GetStepLength() const { return fLength; }
  void SetStepLength(G4double l) { fLength = l; }
  G4double GetTotalEnergyDeposit() const { return fDeposit; }
  void SetTotalEnergyDeposit(G4double e) { fDeposit = e; }
  void AddTotalEnergyDeposit(G4double e) { fDeposit += e; }
  G4double GetNonIonizingEnergyDeposit() const { return 0; }
  G4Track* GetTrack() const { return fTrack; }
  void SetTrack(G4Track* t) { fTrack = t; }
  G4ThreeVector GetDeltaPosition() const { return fPost.GetPosition() - fPre.GetPosition(); }
  G4double GetDeltaTime() const { return fPost.GetGlobalTime() - fPre.GetGlobalTime(); }
  G4double GetDeltaEnergy() const { return fPost.GetKineticEnergy() - fPre.GetKineticEnergy(); }
  /// Secondaries made in this step (owned by the engine until they are stacked).
  const std::vector<const G4Track*>* GetSecondaryInCurrentStep() const { return &fSecondariesInStep; }
  std::vector<const G4Track*>& SecondariesInStep() { return fSecondariesInStep; }

 private:
  G4StepPoint fPre, fPost;
  G4double fLength = 0, fDeposit = 0;
  G4Track* fTrack = nullptr;
  std::vector<const G4Track*> fSecondariesInStep;
};
