// G4VParticleChange: what a process proposes for the track after its action (status, energy
// deposit, step length, secondaries). The engine applies it after the process returns.
#pragma once

#include <vector>

#include "G4TrackStatus.hh"
#include "globals.hh"

class G4Step;
class G4Track;

class G4VParticleChange {
 public:
  G4VParticleChange() = default;
  virtual ~G4VParticleChange();
  G4VParticleChange(const G4VParticleChange&) = delete;
  G4VParticleChange& operator=(const G4VParticleChange&) = delete;

  /// Starts a proposal for `track`: status as it is, no deposit, no secondaries.
  virtual void Initialize(const G4Track& track);
  /// Writes the proposal into the step's post-step point (the engine calls these).
  virtual G4Step* UpdateStepForAlongStep(G4Step* step);
  virtual G4Step* UpdateStepForPostStep(G4Step* step);
  virtual G4Step* UpdateStepForAtRest(G4Step* step);

  void ProposeTrackStatus(G4TrackStatus status) { fStatus = status; }
  G4TrackStatus GetTrackStatus() const { return fStatus; }
  void ProposeLocalEnergyDeposit(G4double e) { fLocalDeposit = e; }
  G4double GetLocalEnergyDeposit() const { return fLocalDeposit; }
  void ProposeTrueStepLength(G4double l) { fTrueStepLength = l; }
  G4double GetTrueStepLength() const { return fTrueStepLength; }
  void SetNumberOfSecondaries(G4int n) { fSecondaries.reserve(static_cast<size_t>(n)); }
  G4int GetNumberOfSecondaries() const { return static_cast<G4int>(fSecondaries.size()); }
  /// Adds a secondary (owned by the change until the engine takes it).
  void AddSecondary(G4Track* track) { fSecondaries.push_back(track); }
  G4Track* GetSecondary(G4int i) const { return fSecondaries.at(static_cast<size_t>(i)); }
  /// Hands the secondaries over to the caller.
  std::vector<G4Track*> TakeSecondaries();
  void Clear();

 protected:
  G4TrackStatus fStatus = fAlive;
  G4double fLocalDeposit = 0;
  G4double fTrueStepLength = 0;
  std::vector<G4Track*> fSecondaries;
};
