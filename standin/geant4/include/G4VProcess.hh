// G4VProcess: a physics process. The engine's built-in physics uses process objects only as
// names and types (the creators of secondaries); a particle whose process manager a physics
// constructor filled is transported by calling its processes (the GetPhysicalInteractionLength
// and DoIt methods) in the usual order. The defaults do nothing (no limit, no change).
#pragma once

#include <cfloat>

#include "G4ForceCondition.hh"
#include "G4GPILSelection.hh"
#include "G4ProcessType.hh"
#include "G4VParticleChange.hh"
#include "globals.hh"

class G4ParticleDefinition;
class G4Step;
class G4Track;

class G4VProcess {
 public:
  explicit G4VProcess(const G4String& aName = "NoName", G4ProcessType aType = fNotDefined);
  virtual ~G4VProcess();
  G4VProcess(const G4VProcess&) = delete;
  G4VProcess& operator=(const G4VProcess&) = delete;

  const G4String& GetProcessName() const { return fName; }
  void SetProcessName(const G4String& name) { fName = name; }
  G4ProcessType GetProcessType() const { return fType; }
  void SetProcessType(G4ProcessType type) { fType = type; }
  G4int GetProcessSubType() const { return fSubType; }
  void SetProcessSubType(G4int t) { fSubType = t; }
  static const G4String& GetProcessTypeName(G4ProcessType type);
  G4int GetVerboseLevel() const { return verboseLevel; }
  void SetVerboseLevel(G4int v) { verboseLevel = v; }

  virtual G4double PostStepGetPhysicalInteractionLength(const G4Track& track, G4double previousStepSize,
                                                        G4ForceCondition* condition);
  virtual G4VParticleChange* PostStepDoIt(const G4Track& track, const G4Step& stepData);
  virtual G4double AlongStepGetPhysicalInteractionLength(const G4Track& track, G4double previousStepSize,
                                                         G4double currentMinimumStep, G4double& proposedSafety,
                                                         G4GPILSelection* selection);
  virtual G4VParticleChange* AlongStepDoIt(const G4Track& track, const G4Step& stepData);
  virtual G4double AtRestGetPhysicalInteractionLength(const G4Track& track, G4ForceCondition* condition);
  virtual G4VParticleChange* AtRestDoIt(const G4Track& track, const G4Step& stepData);

  virtual G4bool IsApplicable(const G4ParticleDefinition&) { return true; }
  virtual void BuildPhysicsTable(const G4ParticleDefinition&) {}
  virtual void PreparePhysicsTable(const G4ParticleDefinition&) {}
  virtual void StartTracking(G4Track*) {}
  virtual void EndTracking() {}
  virtual void DumpInfo() const;

 protected:
  G4VParticleChange* pParticleChange = nullptr;
  G4VParticleChange aParticleChange;
  G4int verboseLevel = 0;

 private:
  G4String fName;
  G4ProcessType fType;
  G4int fSubType = -1;
};
