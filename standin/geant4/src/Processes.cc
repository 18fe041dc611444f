// Processes, particle changes and process managers.
#include <algorithm>

#include "G4ParticleDefinition.hh"
#include "G4ProcessManager.hh"
#include "G4Step.hh"
#include "G4Track.hh"
#include "G4VParticleChange.hh"
#include "G4VProcess.hh"

G4VParticleChange::~G4VParticleChange() {
  for (G4Track* t : fSecondaries) delete t;
}

void G4VParticleChange::Initialize(const G4Track& track) {
  fStatus = track.GetTrackStatus();
  fLocalDeposit = 0;
  fTrueStepLength = track.GetStepLength();
  Clear();
}

G4Step* G4VParticleChange::UpdateStepForAlongStep(G4Step* step) {
  step->AddTotalEnergyDeposit(fLocalDeposit);
  step->SetStepLength(fTrueStepLength);
  return step;
}

G4Step* G4VParticleChange::UpdateStepForPostStep(G4Step* step) {
  step->AddTotalEnergyDeposit(fLocalDeposit);
  return step;
}

G4Step* G4VParticleChange::UpdateStepForAtRest(G4Step* step) {
  step->AddTotalEnergyDeposit(fLocalDeposit);
  return step;
}

std::vector<G4Track*> G4VParticleChange::TakeSecondaries() {
  std::vector<G4Track*> out;
  out.swap(fSecondaries);
  return out;
}

void G4VParticleChange::Clear() {
  for (G4Track* t : fSecondaries) delete t;
  fSecondaries.clear();
}

G4VProcess::G4VProcess(const G4String& aName, G4ProcessType aType) : pParticleChange(&aParticleChange), fName(aName), fType(aType) {}
G4VProcess::~G4VProcess() = default;

const G4String& G4VProcess::GetProcessTypeName(G4ProcessType type) {
  static const G4String kNames[] = {"NotDefined", "Transportation", "Electromagnetic", "Optical",
                                    "Hadronic",   "Photolepton_hadron", "Decay", "General",
                                    "Parameterisation", "UserDefined", "Parallel"};
  return kNames[static_cast<int>(type)];
}

G4double G4VProcess::PostStepGetPhysicalInteractionLength(const G4Track&, G4double, G4ForceCondition* condition) {
  if (condition) *condition = NotForced;
  return DBL_MAX;
}
G4VParticleChange* G4VProcess::PostStepDoIt(const G4Track& track, const G4Step&) {
  pParticleChange->Initialize(track);
  return pParticleChange;
}
G4double G4VProcess::AlongStepGetPhysicalInteractionLength(const G4Track&, G4double, G4double, G4double&,
                                                           G4GPILSelection* selection) {
  if (selection) *selection = NotCandidateForSelection;
  return DBL_MAX;
}
G4VParticleChange* G4VProcess::AlongStepDoIt(const G4Track& track, const G4Step&) {
  pParticleChange->Initialize(track);
  return pParticleChange;
}
G4double G4VProcess::AtRestGetPhysicalInteractionLength(const G4Track&, G4ForceCondition* condition) {
  if (condition) *condition = NotForced;
  return DBL_MAX;
}
G4VParticleChange* G4VProcess::AtRestDoIt(const G4Track& track, const G4Step&) {
  pParticleChange->Initialize(track);
  return pParticleChange;
}
void G4VProcess::DumpInfo() const { G4cout << "Process Name " << fName << " : Type[" << GetProcessTypeName(fType) << "]" << G4endl; }

G4bool G4ProcessVector::contains(const G4VProcess* p) const { return index(p) >= 0; }
G4int G4ProcessVector::index(const G4VProcess* p) const {
  auto it = std::find(fList.begin(), fList.end(), p);
  return it == fList.end() ? -1 : static_cast<G4int>(it - fList.begin());
}

G4ProcessManager::G4ProcessManager(const G4ParticleDefinition* particle) : fParticle(particle) {}
G4ProcessManager::~G4ProcessManager() = default;

G4int G4ProcessManager::AddProcess(G4VProcess* process, G4int ordAtRest, G4int ordAlong, G4int ordPost) {
  if (!process) return -1;
  if (fAll.contains(process)) {
    G4ExceptionDescription d;
    d << "the process " << process->GetProcessName() << " is already registered for "
      << (fParticle ? fParticle->GetParticleName() : G4String("?"));
    G4Exception("G4ProcessManager::AddProcess", "ProcMan012", JustWarning, d);
    return -1;
  }
  fAll.insert(process);
  fOwned.emplace_back(process);
  fOrder.push_back({ordAtRest, ordAlong, ordPost});
  Sort();
  return fAll.size() - 1;
}

G4int G4ProcessManager::GetProcessOrdering(G4VProcess* process, G4ProcessVectorDoItIndex idx) const {
  const int i = fAll.index(process);
  if (i < 0 || idx < 0 || idx > 2) return ordInActive;
  return fOrder[static_cast<size_t>(i)][static_cast<size_t>(idx)];
}

void G4ProcessManager::SetProcessOrdering(G4VProcess* process, G4ProcessVectorDoItIndex idx, G4int ord) {
  const int i = fAll.index(process);
  if (i < 0 || idx < 0 || idx > 2) return;
  fOrder[static_cast<size_t>(i)][static_cast<size_t>(idx)] = ord;
  Sort();
}

void G4ProcessManager::Sort() {
  for (int s = 0; s < 3; ++s) {
    std::vector<int> active;
    for (int i = 0; i < fAll.size(); ++i)
      if (fOrder[static_cast<size_t>(i)][static_cast<size_t>(s)] >= 0) active.push_back(i);
    std::stable_sort(active.begin(), active.end(), [&](int a, int b) {
      return fOrder[static_cast<size_t>(a)][static_cast<size_t>(s)] < fOrder[static_cast<size_t>(b)][static_cast<size_t>(s)];
    });
    fStage[s].clear();
    for (int i : active) fStage[s].insert(fAll[i]);
  }
}

G4ProcessVector* G4ProcessManager::GetProcessVector(G4ProcessVectorDoItIndex idx) const {
  if (idx < 0 || idx > 2) return GetProcessList();
  return &fStage[idx];
}

G4VProcess* G4ProcessManager::GetProcess(const G4String& name) const {
  for (int i = 0; i < fAll.size(); ++i)
    if (fAll[i]->GetProcessName() == name) return fAll[i];
  return nullptr;
}

void G4ProcessManager::DumpInfo() const {
  G4cout << "G4ProcessManager: particle[" << (fParticle ? fParticle->GetParticleName() : G4String("?")) << "]\n";
  for (int i = 0; i < fAll.size(); ++i) {
    const auto& o = fOrder[static_cast<size_t>(i)];
    G4cout << "[" << i << "]=== process[" << fAll[i]->GetProcessName() << " :" << G4VProcess::GetProcessTypeName(fAll[i]->GetProcessType())
           << "] Ordering: AtRest " << o[0] << " AlongStep " << o[1] << " PostStep " << o[2] << "\n";
  }
  G4cout << std::flush;
}
