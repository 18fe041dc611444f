// Primary particles, vertices, events, the stack manager and the event manager.
#include "G4Event.hh"
#include "G4EventManager.hh"
#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PrimaryParticle.hh"
#include "G4PrimaryVertex.hh"
#include "G4StackManager.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4UserStackingAction.hh"
#include "G4VUserPrimaryParticleInformation.hh"

G4PrimaryParticle::G4PrimaryParticle() = default;
G4PrimaryParticle::G4PrimaryParticle(G4int pdgCode) { SetPDGcode(pdgCode); }
G4PrimaryParticle::G4PrimaryParticle(G4int pdgCode, G4double px, G4double py, G4double pz) : fMomentum(px, py, pz) {
  SetPDGcode(pdgCode);
}
G4PrimaryParticle::G4PrimaryParticle(G4int pdgCode, G4double px, G4double py, G4double pz, G4double E)
    : fMomentum(px, py, pz) {
  SetPDGcode(pdgCode);
  const double m2 = E * E - fMomentum.mag2();
  if (!fDefinition) SetMass(m2 > 0 ? std::sqrt(m2) : 0.0);
}
G4PrimaryParticle::G4PrimaryParticle(const G4ParticleDefinition* definition) { SetParticleDefinition(definition); }
G4PrimaryParticle::G4PrimaryParticle(const G4ParticleDefinition* definition, G4double px, G4double py, G4double pz)
    : fMomentum(px, py, pz) {
  SetParticleDefinition(definition);
}
G4PrimaryParticle::G4PrimaryParticle(const G4ParticleDefinition* definition, G4double px, G4double py, G4double pz,
                                     G4double)
    : fMomentum(px, py, pz) {
  SetParticleDefinition(definition);
}
G4PrimaryParticle::~G4PrimaryParticle() = default;

void G4PrimaryParticle::SetPDGcode(G4int code) {
  fPDG = code;
  fDefinition = G4ParticleTable::GetParticleTable()->FindParticle(code);
}

void G4PrimaryParticle::SetParticleDefinition(const G4ParticleDefinition* def) {
  fDefinition = def;
  fPDG = def ? def->GetPDGEncoding() : 0;
}

G4double G4PrimaryParticle::GetMass() const {
  if (fMassSet) return fMass;
  return fDefinition ? fDefinition->GetPDGMass() : 0.0;
}

G4double G4PrimaryParticle::GetCharge() const {
  if (fChargeSet) return fCharge;
  return fDefinition ? fDefinition->GetPDGCharge() : 0.0;
}

void G4PrimaryParticle::SetUserInformation(G4VUserPrimaryParticleInformation* info) { fUserInfo.reset(info); }

void G4PrimaryParticle::Print() const {
  G4cout << "==== PDGcode " << fPDG << "  Particle name " << (fDefinition ? fDefinition->GetParticleName() : G4String("undefined"))
         << "\n Momentum ( " << fMomentum.x() / GeV << "[GeV/c], " << fMomentum.y() / GeV << "[GeV/c], "
         << fMomentum.z() / GeV << "[GeV/c] )\n Mass : " << GetMass() / GeV << " [GeV]" << G4endl;
  if (fUserInfo) fUserInfo->Print();
}

void G4PrimaryVertex::Print() const {
  G4cout << "Vertex  ( " << fPosition.x() / mm << "[mm], " << fPosition.y() / mm << "[mm], " << fPosition.z() / mm
         << "[mm], " << fT0 / ns << "[ns] )" << G4endl;
  for (const auto& p : fParticles) p->Print();
}

void G4Event::Print() const { G4cout << "G4Event " << fEventID << G4endl; }

G4EventManager* G4EventManager::GetEventManager() {
  static G4EventManager manager;
  return &manager;
}

G4ClassificationOfNewTrack G4StackManager::PushOneTrack(G4Track* track) {
  const G4ClassificationOfNewTrack c = fAction ? fAction->ClassifyNewTrack(track) : fUrgent;
  switch (c) {
    case fUrgent: fUrgentStack.push_back(track); break;
    case fWaiting: fWaitingStack.push_back(track); break;
    case fPostpone:  // tracks are never carried into the next event
    case fKill: Discard(track); break;
  }
  return c;
}

G4Track* G4StackManager::PopNextTrack() {
  while (fUrgentStack.empty() && !fWaitingStack.empty()) {
    // Waiting tracks keep their order: the last one pushed is tracked first, as in the urgent stack.
    fUrgentStack.swap(fWaitingStack);
    if (fAction) fAction->NewStage();
  }
  if (fUrgentStack.empty()) return nullptr;
  G4Track* t = fUrgentStack.back();
  fUrgentStack.pop_back();
  return t;
}

void G4StackManager::ReClassify() {
  std::vector<G4Track*> tracks;
  tracks.swap(fUrgentStack);
  for (G4Track* t : tracks) PushOneTrack(t);
}

void G4StackManager::clear() {
  ClearUrgentStack();
  ClearWaitingStack();
}

void G4StackManager::ClearUrgentStack() {
  for (G4Track* t : fUrgentStack) Discard(t);
  fUrgentStack.clear();
}

void G4StackManager::ClearWaitingStack(G4int) {
  for (G4Track* t : fWaitingStack) Discard(t);
  fWaitingStack.clear();
}

void G4StackManager::Discard(G4Track* t) {
  if (fRecycle) fRecycle(fContext, t);
  else delete t;
}
