// G4ParticleDefinition: one particle species (mass, charge, lifetime, quantum numbers). A
// constructed definition registers itself in the particle table, which owns it. Units: MeV,
// eplus, ns. The lifetime is read each time a decay time is sampled, so SetPDGLifeTime acts
// on the next decays.
#pragma once

#include "globals.hh"

class G4DecayTable;
class G4ProcessManager;

class G4ParticleDefinition {
 public:
  G4ParticleDefinition(const G4String& aName, G4double mass, G4double width, G4double charge, G4int iSpin,
                       G4int iParity, G4int iConjugation, G4int iIsospin, G4int iIsospinZ, G4int gParity,
                       const G4String& pType, G4int lepton, G4int baryon, G4int encoding, G4bool stable,
                       G4double lifetime, G4DecayTable* decaytable, G4bool shortlived = false,
                       const G4String& subType = "", G4int anti_encoding = 0, G4double magneticMoment = 0.0);
  virtual ~G4ParticleDefinition();
  G4ParticleDefinition(const G4ParticleDefinition&) = delete;
  G4ParticleDefinition& operator=(const G4ParticleDefinition&) = delete;

  const G4String& GetParticleName() const { return fName; }
  G4double GetPDGMass() const { return fMass; }
  G4double GetPDGWidth() const { return fWidth; }
  G4double GetPDGCharge() const { return fCharge; }
  G4int GetPDGSpin() const { return fSpin2; }
  G4int GetPDGiSpin() const { return fSpin2; }
  G4int GetPDGEncoding() const { return fEncoding; }
  G4int GetAntiPDGEncoding() const { return fAntiEncoding; }
  const G4String& GetParticleType() const { return fType; }
  const G4String& GetParticleSubType() const { return fSubType; }
  G4int GetLeptonNumber() const { return fLepton; }
  G4int GetBaryonNumber() const { return fBaryon; }
  G4bool GetPDGStable() const { return fStable; }
  G4bool IsShortLived() const { return fShortLived; }
  /// Mean life (ns); negative or zero for a particle that never decays.
  G4double GetPDGLifeTime() const { return fLifeTime; }
  void SetPDGLifeTime(G4double lifetime) { fLifeTime = lifetime; }
  void SetPDGStable(G4bool stable) { fStable = stable; }
  G4double GetPDGMagneticMoment() const { return fMagneticMoment; }
  G4DecayTable* GetDecayTable() const { return fDecayTable; }
  G4int GetAtomicNumber() const { return fAtomicNumber; }
  G4int GetAtomicMass() const { return fAtomicMass; }
  void SetAtomicNumber(G4int z) { fAtomicNumber = z; }
  void SetAtomicMass(G4int a) { fAtomicMass = a; }

  G4ProcessManager* GetProcessManager() const { return fProcessManager; }
  /// Sets the particle's process manager (owned by the particle from then on).
  void SetProcessManager(G4ProcessManager* manager);

  void DumpTable() const;

  /// Engine-internal: how the built-in physics treats this species (set from the code).
  int EngineKind() const { return fEngineKind; }
  void SetEngineKind(int kind) { fEngineKind = kind; }

 private:
  G4String fName;
  G4double fMass, fWidth, fCharge;
  G4int fSpin2, fParity, fConjugation, fIsospin2, fIsospin3, fGParity;
  G4String fType, fSubType;
  G4int fLepton, fBaryon, fEncoding, fAntiEncoding;
  G4bool fStable, fShortLived;
  G4double fLifeTime, fMagneticMoment;
  G4DecayTable* fDecayTable;
  G4int fAtomicNumber = 0, fAtomicMass = 0;
  G4ProcessManager* fProcessManager = nullptr;
  int fEngineKind = 0;
};
