// G4ProcessManager: the processes of one particle with their ordering parameters for the
// at-rest, along-step and post-step stages (-1: not active in that stage). Owns its processes.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "G4ProcessVector.hh"
#include "globals.hh"

class G4ParticleDefinition;
class G4VProcess;

enum G4ProcessVectorDoItIndex { idxAll = -1, idxAtRest = 0, idxAlongStep = 1, idxPostStep = 2, NDoit = 3 };
enum G4ProcessVectorOrdering { ordInActive = -1, ordDefault = 1000, ordLast = 99999 };

class G4ProcessManager {
 public:
  explicit G4ProcessManager(const G4ParticleDefinition* particle);
  ~G4ProcessManager();
  G4ProcessManager(const G4ProcessManager&) = delete;
  G4ProcessManager& operator=(const G4ProcessManager&) = delete;

  /// Adds `process` (owned from then on) with its ordering in each stage (-1: inactive);
  /// returns its index in the process list, -1 if it was already there.
  G4int AddProcess(G4VProcess* process, G4int ordAtRestDoIt = ordInActive, G4int ordAlongStepDoIt = ordInActive,
                   G4int ordPostStepDoIt = ordInActive);
  G4int AddAtRestProcess(G4VProcess* p, G4int ord = ordDefault) { return AddProcess(p, ord, -1, -1); }
  G4int AddContinuousProcess(G4VProcess* p, G4int ord = ordDefault) { return AddProcess(p, -1, ord, -1); }
  G4int AddDiscreteProcess(G4VProcess* p, G4int ord = ordDefault) { return AddProcess(p, -1, -1, ord); }
  /// The ordering parameter of `process` in stage `idx`, -1 when inactive there or absent.
  G4int GetProcessOrdering(G4VProcess* process, G4ProcessVectorDoItIndex idx) const;
  void SetProcessOrdering(G4VProcess* process, G4ProcessVectorDoItIndex idx, G4int ordDoIt = ordDefault);
  G4ProcessVector* GetProcessList() const { return const_cast<G4ProcessVector*>(&fAll); }
  G4int GetProcessListLength() const { return fAll.size(); }
  /// The active processes of stage `idx` sorted by ordering parameter (ties: order added).
  G4ProcessVector* GetProcessVector(G4ProcessVectorDoItIndex idx) const;
  G4ProcessVector* GetAtRestProcessVector() const { return GetProcessVector(idxAtRest); }
  G4ProcessVector* GetAlongStepProcessVector() const { return GetProcessVector(idxAlongStep); }
  G4ProcessVector* GetPostStepProcessVector() const { return GetProcessVector(idxPostStep); }
  G4VProcess* GetProcess(const G4String& name) const;
  const G4ParticleDefinition* GetParticleType() const { return fParticle; }
  void DumpInfo() const;

 private:
  void Sort();
  const G4ParticleDefinition* fParticle;
  G4ProcessVector fAll;
  std::vector<std::unique_ptr<G4VProcess>> fOwned;
  std::vector<std::array<G4int, 3>> fOrder;
  mutable G4ProcessVector fStage[3];
};
