// The run manager, tracks and step points, and the production-cuts table.
#include "G4RunManager.hh"

#include <cmath>

#include "G4Event.hh"
#include "G4EventManager.hh"
#include "G4Material.hh"
#include "G4MaterialCutsCouple.hh"
#include "G4ParticleTable.hh"
#include "G4PhysicalConstants.hh"
#include "G4ProductionCutsTable.hh"
#include "G4Run.hh"
#include "G4StateManager.hh"
#include "G4StepPoint.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4TransportationManager.hh"
#include "G4UserRunAction.hh"
#include "G4VUserDetectorConstruction.hh"
#include "G4VUserPhysicsList.hh"
#include "G4VUserPrimaryGeneratorAction.hh"
#include "g4lite/Config.hh"
#include "g4lite/EmTables.hh"
#include "g4lite/Engine.hh"
#include "g4lite/Geometry.hh"

namespace {
G4RunManager*& Current() {
  static G4RunManager* current = nullptr;
  return current;
}
G4Event*& CurrentEvent() {
  static G4Event* event = nullptr;
  return event;
}
}  // namespace

G4RunManager* G4RunManager::GetRunManager() { return Current(); }

G4RunManager::G4RunManager() {
  if (Current()) G4Exception("G4RunManager::G4RunManager()", "Run0031", FatalException, "G4RunManager constructed twice.");
  Current() = this;
  G4ParticleTable::GetParticleTable();
  G4StateManager::GetStateManager()->SetNewState(G4State_PreInit);
}

G4RunManager::~G4RunManager() {
  fEngine.reset();
  fPhysics.reset();
  fDetector.reset();
  if (Current() == this) Current() = nullptr;
  G4StateManager::GetStateManager()->SetNewState(G4State_Quit);
}

void G4RunManager::SetUserInitialization(G4VUserDetectorConstruction* detector) {
  fDetector.reset(detector);
  fGeometryBuilt = false;
}
void G4RunManager::SetUserInitialization(G4VUserPhysicsList* physics) {
  fPhysics.reset(physics);
  fPhysicsBuilt = false;
}
void G4RunManager::SetUserAction(G4UserRunAction* a) { fRunAction = a; }
void G4RunManager::SetUserAction(G4VUserPrimaryGeneratorAction* a) { fGenerator = a; }
void G4RunManager::SetUserAction(G4UserEventAction* a) { fEventAction = a; }
void G4RunManager::SetUserAction(G4UserStackingAction* a) { fStackingAction = a; }
void G4RunManager::SetUserAction(G4UserTrackingAction* a) { fTrackingAction = a; }
void G4RunManager::SetUserAction(G4UserSteppingAction* a) { fSteppingAction = a; }

void G4RunManager::Initialize() {
  G4StateManager* state = G4StateManager::GetStateManager();
  if (state->GetCurrentState() != G4State_PreInit && state->GetCurrentState() != G4State_Idle) {
    G4Exception("G4RunManager::Initialize()", "Run0002", FatalException,
                "G4RunManager::Initialize() is called in a wrong state (neither PreInit nor Idle).");
  }
  if (!fDetector)
    G4Exception("G4RunManager::Initialize()", "Run0033", FatalException, "G4VUserDetectorConstruction is not defined!");
  if (!fPhysics) G4Exception("G4RunManager::Initialize()", "Run0034", FatalException, "G4VUserPhysicsList is not defined!");
  state->SetNewState(G4State_Init);
  if (!fGeometryBuilt) {
    fWorld = fDetector->Construct();
    g4lite::Geometry* geometry = g4lite::Geometry::FromWorld(fWorld);
    if (!geometry) {
      state->SetNewState(G4State_PreInit);
      G4Exception("G4RunManager::InitializeGeometry()", "Run0035", FatalException,
                  "the world volume does not come from G4GDMLParser; the engine transports through GDML geometries only");
    }
    fDetector->ConstructSDandField();
    fEngine = std::make_unique<g4lite::Engine>(geometry);
    G4TransportationManager::GetTransportationManager()->SetGeometry(geometry);
    fGeometryBuilt = true;
    fPhysicsBuilt = false;
  }
  if (!fPhysicsBuilt) {
    fPhysics->ConstructParticle();
    fPhysics->ConstructProcess();
    fPhysics->SetCuts();
    G4ProductionCutsTable* cuts = G4ProductionCutsTable::GetProductionCutsTable();
    fEngine->BuildTables();
    for (G4Material* m : fEngine->GetGeometry()->Materials()) {
      G4MaterialCutsCouple* c = cuts->GetOrMakeCouple(m);
      const g4lite::MaterialTables& t = g4lite::TablesFor(m);
      for (int i = 0; i < 4; ++i) c->SetEnergyCut(i, t.Cut(i));
    }
    fEngine->GetGeometry()->AssignCouples();
    fPhysicsBuilt = true;
  }
  state->SetNewState(G4State_Idle);
}

void G4RunManager::BeamOn(G4int n_event, const char*, G4int) {
  if (!IsInitialized()) Initialize();
  if (n_event <= 0) return;
  if (!fGenerator)
    G4Exception("G4RunManager::BeamOn()", "Run0035", FatalException, "G4VUserPrimaryGeneratorAction is not defined!");
  G4StateManager* state = G4StateManager::GetStateManager();
  state->SetNewState(G4State_GeomClosed);
  fRun = std::make_unique<G4Run>();
  fRun->SetRunID(fRunID++);
  fRun->SetNumberOfEventToBeProcessed(n_event);
  fAbortRun = false;
  if (fRunAction) fRunAction->BeginOfRunAction(fRun.get());
  const g4lite::UserActions actions{fEventAction, fStackingAction, fTrackingAction, fSteppingAction};
  try {
    for (int i = 0; i < n_event && !fAbortRun; ++i) {
      auto event = std::make_unique<G4Event>(i);
      CurrentEvent() = event.get();
      state->SetNewState(G4State_EventProc);
      fGenerator->GeneratePrimaries(event.get());
      fEngine->ProcessEvent(event.get(), actions);
      state->SetNewState(G4State_GeomClosed);
      fRun->EventProcessed();
      CurrentEvent() = nullptr;
    }
  } catch (...) {
    CurrentEvent() = nullptr;
    state->SetNewState(G4State_Idle);
    throw;
  }
  if (fRunAction) fRunAction->EndOfRunAction(fRun.get());
  state->SetNewState(G4State_Idle);
}

void G4RunManager::AbortEvent() { G4EventManager::GetEventManager()->AbortCurrentEvent(); }

void G4RunManager::AbortRun(G4bool) {
  fAbortRun = true;
  AbortEvent();
}

const G4Event* G4RunManager::GetCurrentEvent() const { return CurrentEvent(); }

G4Track::G4Track(G4DynamicParticle* particle, G4double time, const G4ThreeVector& position)
    : fPosition(position), fGlobalTime(time) {
  if (particle) {
    fParticle = *particle;
    delete particle;
  }
}

G4double G4Track::GetVelocity() const {
  const double m = fParticle.GetMass();
  if (m <= 0) return c_light;
  const double T = fParticle.GetKineticEnergy();
  return c_light * std::sqrt(T * (T + 2 * m)) / (T + m);
}

void G4Track::Reset() {
  fTrackID = fParentID = fStepNumber = 0;
  fParticle = G4DynamicParticle();
  fCreator = nullptr;
  fPosition = G4ThreeVector();
  fGlobalTime = fLocalTime = fProperTime = fStepLength = fTrackLength = 0;
  fTouchable = fNextTouchable = G4TouchableHandle();
  fMaterial = fNextMaterial = nullptr;
  fCouple = nullptr;
  fVertexPosition = fVertexDirection = G4ThreeVector();
  fVertexEnergy = 0;
  fStatus = fAlive;
  fStep = nullptr;
  fUserInfo = nullptr;
}

G4double G4StepPoint::GetVelocity() const {
  if (fMass <= 0) return c_light;
  return c_light * std::sqrt(fKineticEnergy * (fKineticEnergy + 2 * fMass)) / (fKineticEnergy + fMass);
}

G4ProductionCutsTable* G4ProductionCutsTable::GetProductionCutsTable() {
  static G4ProductionCutsTable table;
  return &table;
}

G4MaterialCutsCouple* G4ProductionCutsTable::GetMaterialCutsCouple(const G4Material* material,
                                                                   const G4ProductionCuts* cuts) const {
  for (const auto& c : fCouples)
    if (c->GetMaterial() == material && (cuts == nullptr || c->GetProductionCuts() == cuts)) return c.get();
  return nullptr;
}

G4MaterialCutsCouple* G4ProductionCutsTable::GetOrMakeCouple(const G4Material* material) {
  if (G4MaterialCutsCouple* c = GetMaterialCutsCouple(material, &fDefaultCuts)) return c;
  fCouples.push_back(std::make_unique<G4MaterialCutsCouple>(material, &fDefaultCuts));
  fCouples.back()->SetIndex(static_cast<G4int>(fCouples.size()) - 1);
  return fCouples.back().get();
}

G4double G4ProductionCutsTable::ConvertRangeToEnergy(G4int index, const G4Material* material, G4double range) const {
  const g4lite::MaterialTables& t = g4lite::TablesFor(material);
  if (index == idxG4ProtonCut) return 100 * keV * range / (0.7 * mm);
  return std::max(990 * eV, t.EnergyFromCSDARange(g4lite::kSpElectron, range));
}
