// The engine's event loop: primaries to tracks, the stacks, tracking and stepping.
#include "g4lite/Engine.hh"

#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <unordered_map>

#include "G4Event.hh"
#include "G4EventManager.hh"
#include "G4Material.hh"
#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PhysicalConstants.hh"
#include "G4PrimaryParticle.hh"
#include "G4PrimaryVertex.hh"
#include "G4ProcessManager.hh"
#include "G4ProcessVector.hh"
#include "G4StackManager.hh"
#include "G4SteppingManager.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4TrackingManager.hh"
#include "G4UserEventAction.hh"
#include "G4UserStackingAction.hh"
#include "G4UserSteppingAction.hh"
#include "G4UserTrackingAction.hh"
#include "G4LogicalVolume.hh"
#include "G4VPhysicalVolume.hh"
#include "G4VProcess.hh"
#include "g4lite/Config.hh"
#include "g4lite/Geometry.hh"
#include "g4lite/Hadronic.hh"
#include "g4lite/ParticleKind.hh"
#include "g4lite/Physics.hh"

#include "TGeoNavigator.h"

namespace g4lite {

namespace {
// Hard cap on the steps of one track. TrackOne kills the track on reaching it and counts it in
// fStuckInEvent, which becomes one warning at the end of the event.
constexpr long kMaxStepsPerTrack = 1000000;
// Steps in a row shorter than kNoProgressStep before the track is given up. A single longer step
// resets the count, so short steps scattered along a path do not add up.
constexpr int kMaxStalledSteps = 1000;
// A step shorter than this makes no progress: near a boundary met at a grazing angle the
// navigator's push past it can be lost in the rounding of a large coordinate, and the track
// crawls on the spot with steps of a few picometres until the step limit.
const double kNoProgressStep = 10 * nanometer;
const double kLowestEnergy = 1 * keV;  // e+-, gamma: below, the energy is deposited

// A process that carries a name and a type but no physics: the engine computes the interaction
// itself and uses these objects as labels for the creator of a secondary or the definer of a step.
struct BuiltInProcessObject : G4VProcess {
  BuiltInProcessObject(const G4String& name, G4ProcessType type) : G4VProcess(name, type) {}
};

// Matches by exact name or by substring, so "protonInelastic" is hadronic. A name that fits no
// test falls through to electromagnetic, so a new hadronic or decay name has to be added here.
G4ProcessType TypeOfProcess(const std::string& name) {
  if (name == "Decay") return fDecay;
  if (name == "Transportation") return fTransportation;
  if (name.find("Inelastic") != std::string::npos || name == "hadElastic" || name == "nCapture" ||
      name.find("CaptureAtRest") != std::string::npos)
    return fHadronic;
  return fElectromagnetic;
}
}  // namespace

// Creates the process on first request and returns the same pointer for that name afterwards, so
// callers may compare processes by address. The map keeps ownership.
const G4VProcess* BuiltInProcess(const std::string& name) {
  static std::map<std::string, std::unique_ptr<G4VProcess>> processes;
  auto& p = processes[name];
  if (!p) p = std::make_unique<BuiltInProcessObject>(name, TypeOfProcess(name));
  return p.get();
}

namespace {
// The process of one of the few fixed names every step ends with, looked up by the name's
// address (string literals) so the step does not search the name table.
const G4VProcess* StepProcess(const char* name) {
  // Slots fill from the front and a null name marks the first free one. An equal string at another
  // address just takes a second slot with the same process. Once the eight slots are taken,
  // further names go through the map.
  static thread_local std::array<std::pair<const char*, const G4VProcess*>, 8> cache{};
  for (auto& [n, p] : cache) {
    if (n == name) return p;
    if (!n) {
      n = name;
      p = BuiltInProcess(name);
      return p;
    }
  }
  return BuiltInProcess(name);
}
}  // namespace

Engine::Engine(Geometry* geometry)
    : fGeometry(geometry),
      fNavigator(geometry->Navigator()),
      fStack(std::make_unique<G4StackManager>()),
      fTrackingManager(std::make_unique<G4TrackingManager>()),
      fSteppingManager(std::make_unique<G4SteppingManager>()) {
  // The stack gets a plain function and this object's address, so that tracks it discards return
  // to the pool. The engine must therefore stay at the same address while the stack exists.
  fStack->SetRecycler(&Engine::RecycleHook, this);
  fSecondaries.reserve(256);
  fStep.SecondariesInStep().reserve(64);
}

// Defined here, where the manager types are complete, as deleting them through their unique_ptr
// members requires.
Engine::~Engine() = default;

// Refills the cache from scratch, indexed by material index. It must run again when the materials
// or what their tables depend on change, because CacheFor does not notice an outdated entry.
void Engine::BuildTables() {
  ResetTables();
  fMaterialCache.clear();
  for (G4Material* m : fGeometry->Materials()) {
    if (fMaterialCache.size() <= m->GetIndex()) fMaterialCache.resize(m->GetIndex() + 1);
    fMaterialCache[m->GetIndex()] = {&TablesFor(m), MaxStepIn(m)};
  }
}

// Fills a missing entry on demand, so a material added after BuildTables still works. The
// reference points into a vector: a later call that enlarges the vector invalidates it, so don't
// hold it across a call for another material.
const Engine::MaterialCache& Engine::CacheFor(const G4Material* m) {
  if (m->GetIndex() >= fMaterialCache.size() || !fMaterialCache[m->GetIndex()].tables) {
    if (fMaterialCache.size() <= m->GetIndex()) fMaterialCache.resize(m->GetIndex() + 1);
    fMaterialCache[m->GetIndex()] = {&TablesFor(m), MaxStepIn(m)};
  }
  return fMaterialCache[m->GetIndex()];
}

void Engine::RecycleHook(void* engine, G4Track* track) { static_cast<Engine*>(engine)->Recycle(track); }

// Takes a used track from the pool before allocating. fAllTracks owns the objects made here, while
// the pool, the stack and the secondary list hold bare pointers that must not be deleted.
G4Track* Engine::NewTrack() {
  if (fPool.empty()) {
    fAllTracks.push_back(std::make_unique<G4Track>());
    return fAllTracks.back().get();
  }
  G4Track* t = fPool.back();
  fPool.pop_back();
  return t;
}

// Resets the track before pooling it, so NewTrack hands out a blank one. Recycling the same track
// twice would put it in the pool twice and give two particles one object.
void Engine::Recycle(G4Track* track) {
  track->Reset();
  fPool.push_back(track);
}

// Empties the stack and returns secondaries not yet handed to it. After normal tracking
// fSecondaries is already empty; it matters when an exception leaves TrackOne before FinishTrack.
void Engine::ClearEvent() {
  fStack->clear();
  for (G4Track* t : fSecondaries) Recycle(t);
  fSecondaries.clear();
}

// Runs one event: connects the managers, turns primaries into stacked tracks, then pops and
// follows tracks until the stack is empty or an abort is requested. Secondaries pushed by
// FinishTrack are picked up by the same loop.
void Engine::ProcessEvent(G4Event* event, const UserActions& actions) {
  fActions = actions;
  fNextTrackID = 1;
  fStepsInEvent = fTracksInEvent = 0;
  fStuckInEvent = 0;
  G4EventManager* em = G4EventManager::GetEventManager();
  em->SetCurrentEvent(event);
  em->SetManagers(fStack.get(), fTrackingManager.get());
  em->ClearAbort();
  // The actions receive their manager pointers before the first callback, so they can already use
  // them in BeginOfEventAction and PrepareNewEvent.
  fStack->SetUserStackingAction(actions.stacking);
  if (actions.stacking) actions.stacking->SetStackManager(fStack.get());
  if (actions.event) actions.event->SetEventManager(em);
  if (actions.tracking) actions.tracking->SetTrackingManagerPointer(fTrackingManager.get());
  if (actions.stepping) actions.stepping->SetSteppingManagerPointer(fSteppingManager.get());
  try {
    if (actions.event) actions.event->BeginOfEventAction(event);
    if (actions.stacking) actions.stacking->PrepareNewEvent();
    // Primaries become tracks 1 ... N in the order they were added.
    for (int iv = 0; iv < event->GetNumberOfPrimaryVertex(); ++iv) {
      const G4PrimaryVertex* v = event->GetPrimaryVertex(iv);
      for (int ip = 0; ip < v->GetNumberOfParticle(); ++ip) {
        G4PrimaryParticle* p = v->GetPrimary(ip);
        const G4ThreeVector& x = v->GetPosition();
        const G4ThreeVector& mom = p->GetMomentum();
        const bool finite = std::isfinite(x.x()) && std::isfinite(x.y()) && std::isfinite(x.z()) &&
                            std::isfinite(v->GetT0()) && std::isfinite(mom.x()) && std::isfinite(mom.y()) &&
                            std::isfinite(mom.z()) && std::isfinite(p->GetMass()) && p->GetMass() >= 0 &&
                            std::isfinite(p->GetKineticEnergy()) && p->GetKineticEnergy() >= 0;
        if (!finite) {
          G4ExceptionDescription d;
          d << "primary " << ip << " (PDG " << p->GetPDGcode() << ") of vertex " << iv << " at (" << x.x() << ", "
            << x.y() << ", " << x.z() << ") mm, t = " << v->GetT0() << " ns, momentum (" << mom.x() << ", " << mom.y()
            << ", " << mom.z() << ") MeV/c: non-finite or negative energy, momentum or position";
          G4Exception("G4PrimaryTransformer::GenerateSingleTrack", "InvalidPrimary", FatalErrorInArgument, d);
        }
        if (!p->GetG4code()) {
          G4ExceptionDescription d;
          d << "primary " << ip << " of vertex " << iv << ": PDG code " << p->GetPDGcode()
            << " is not in the particle table; it is not transported";
          G4Exception("G4PrimaryTransformer::GenerateSingleTrack", "UnknownParticle", JustWarning, d);
          continue;
        }
        // Used to locate the point; the direction is arbitrary. The navigator works in centimetres
        // and the engine in millimetres, so x = 25 mm is passed as 2.5.
        fNavigator->InitTrack(x.x() / cm, x.y() / cm, x.z() / cm, 0, 0, 1);
        if (fNavigator->IsOutside()) {
          G4ExceptionDescription d;
          d << "primary " << p->GetG4code()->GetParticleName() << " at (" << x.x() << ", " << x.y() << ", " << x.z()
            << ") mm is outside the world volume; it is not transported";
          G4Exception("G4PrimaryTransformer::GenerateSingleTrack", "OutsideWorld", JustWarning, d);
          continue;
        }
        G4Track* t = NewTrack();
        G4DynamicParticle* dp = t->DynamicParticle();
        dp->SetDefinition(p->GetG4code());
        dp->SetMass(p->GetMass());
        dp->SetCharge(p->GetCharge());
        dp->SetMomentumDirection(p->GetMomentumDirection());
        dp->SetKineticEnergy(p->GetKineticEnergy());
        dp->SetPolarization(p->GetPolarization());
        dp->SetPrimaryParticle(p);
        t->SetPosition(x);
        t->SetGlobalTime(v->GetT0());
        t->SetProperTime(p->GetProperTime());
        // The number is taken after the checks above, so skipped primaries leave no gap: if the
        // second of three has an unknown code, the others become tracks 1 and 2.
        t->SetTrackID(fNextTrackID++);
        t->SetParentID(0);
        p->SetTrackID(t->GetTrackID());
        t->SetVertex(x, p->GetMomentumDirection(), p->GetKineticEnergy());
        fStack->PushOneTrack(t);
      }
    }
    while (G4Track* t = fStack->PopNextTrack()) {
      TrackOne(t);
      // The abort is tested between tracks, so the track under way is finished first. The tracks
      // still stacked are dropped by ClearEvent, and EndOfEventAction is still called.
      if (em->AbortRequested()) {
        event->SetEventAborted();
        break;
      }
    }
    ClearEvent();
    if (fStuckInEvent > 0) {
      G4ExceptionDescription d;
      d << fStuckInEvent << " stuck track(s) killed in event " << event->GetEventID()
        << " (more than " << kMaxStepsPerTrack << " steps or " << kMaxStalledSteps
        << " steps in a row shorter than 10 nm)";
      G4Exception("G4SteppingManager::Stepping", "StuckTrack", JustWarning, d);
    }
    if (actions.event) actions.event->EndOfEventAction(event);
  } catch (...) {
    ClearEvent();
    fTrackingManager->SetTrack(nullptr);
    em->SetCurrentEvent(nullptr);
    throw;
  }
  em->SetCurrentEvent(nullptr);
}

// Prepares the per-track state that the steps use up: the sampled interaction lengths, the
// remaining proper time, the scattering history, and the navigator's place and direction.
void Engine::StartTracking(G4Track* track) {
  // Draws the distance to each interaction as a number of mean free paths, exponentially
  // distributed with mean 1. With 1 - u a random number of 0 gives 0 instead of an infinite
  // logarithm; u = 0.5 gives 0.69.
  for (double& n : fLeft) n = -std::log(1.0 - G4UniformRand());
  const G4ParticleDefinition* def = track->GetDefinition();
  const double tau = def->GetPDGLifeTime();
  // DBL_MAX means no decay in flight. An unstable particle with zero lifetime also gets it, but
  // DoStep decays that one at once, before this value is used.
  fProperTimeLeft = (!def->GetPDGStable() && tau > 0) ? -std::log(1.0 - G4UniformRand()) * tau : DBL_MAX;
  // These values belong to one track and would otherwise carry over from the track followed
  // before.
  fMscPath = 0;
  fMscPBeta = 0;
  fStalledSteps = 0;
  fNavigator->InitTrack(track->GetPosition().x() / cm, track->GetPosition().y() / cm, track->GetPosition().z() / cm,
                        track->GetMomentumDirection().x(), track->GetMomentumDirection().y(),
                        track->GetMomentumDirection().z());
  G4TouchableHistory* touch = fGeometry->Touchable(fNavigator);
  track->SetTouchableHandle(touch);
  // At the start, current and next volume are the same. DoAtRestStep relies on this, because
  // FillPoint reads the next volume.
  track->SetNextTouchableHandle(touch);
  G4Material* mat = fGeometry->CurrentMaterial(fNavigator);
  track->SetMaterial(mat, CoupleOf(track->GetTouchableHandle()));
  track->SetNextMaterial(mat);
  fTables = mat ? CacheFor(mat).tables : nullptr;
  if (const G4ProcessManager* pm = track->GetDefinition()->GetProcessManager()) {
    G4ProcessVector* all = pm->GetProcessList();
    for (int i = 0; i < all->size(); ++i) (*all)[i]->StartTracking(track);
  }
}

// Follows one track to its end. The loop picks an at-rest or a moving step by the status, lets the
// user action see the result, then makes the post-step volume current. FinishTrack then stacks the
// secondaries and recycles the track.
void Engine::TrackOne(G4Track* track) {
  ++fTracksInEvent;
  fSecondaries.clear();
  fTrackingManager->SetTrack(track);
  fTrackingManager->SetSecondaries(&fSecondaries);
  // A track already killed takes no steps, but it still counts as a track and still gets both
  // tracking actions.
  const bool killedAtStacking = track->GetTrackStatus() == fStopAndKill;
  if (!killedAtStacking) {
    StartTracking(track);
    // A particle without kinetic energy cannot move, so it goes straight to the at-rest step,
    // where it can still decay or be captured.
    if (track->GetKineticEnergy() <= 0 && track->GetTrackStatus() == fAlive) track->SetTrackStatus(fStopButAlive);
  }
  if (fActions.tracking) fActions.tracking->PreUserTrackingAction(track);
  long steps = 0;
  while (!killedAtStacking && (track->GetTrackStatus() == fAlive || track->GetTrackStatus() == fStopButAlive)) {
    if (track->GetTrackStatus() == fStopButAlive) DoAtRestStep(track);
    else DoStep(track);
    ++steps;
    ++fStepsInEvent;
    fSteppingManager->Set(&fStep, track);
    if (fActions.stepping) fActions.stepping->UserSteppingAction(&fStep);
    // The post-step point becomes the current point.
    track->SetTouchableHandle(track->GetNextTouchableHandle());
    track->SetMaterial(track->GetNextMaterial(), CoupleOf(track->GetTouchableHandle()));
    fStalledSteps = fStep.GetStepLength() >= kNoProgressStep ? 0 : fStalledSteps + 1;
    // Tracks that have already ended are left out, so one finishing on its last permitted step is
    // not reported as stuck. The remaining energy of a killed track is not deposited.
    if ((steps >= kMaxStepsPerTrack || fStalledSteps >= kMaxStalledSteps) &&
        (track->GetTrackStatus() == fAlive || track->GetTrackStatus() == fStopButAlive)) {
      track->SetTrackStatus(fStopAndKill);
      ++fStuckInEvent;
    }
  }
  if (fActions.tracking) fActions.tracking->PostUserTrackingAction(track);
  FinishTrack(track);
}

// The step for particles that have processes registered in their process manager. It asks the
// processes for limits, takes the shortest, applies the along-step actions, copies the result to
// the track, then applies the chosen and the forced post-step actions.
void Engine::DoRegisteredStep(G4Track* track) {
  const G4ProcessManager* pm = track->GetDefinition()->GetProcessManager();
  G4ProcessVector* along = pm->GetAlongStepProcessVector();
  G4ProcessVector* post = pm->GetPostStepProcessVector();
  G4StepPoint* pre = fStep.GetPreStepPoint();
  G4StepPoint* postPoint = fStep.GetPostStepPoint();
  pre->SetTouchableHandle(track->GetTouchableHandle());
  pre->SetMaterial(track->GetMaterial());
  pre->SetMaterialCutsCouple(track->GetMaterialCutsCouple());
  const double previous = track->GetStepLength();
  // Post-step limits: the shortest proposes the step; forced processes act anyway.
  double length = DBL_MAX;
  int selected = -1;
  std::array<bool, 64> forced{};
  for (int i = 0; i < post->size() && i < 64; ++i) {
    G4ForceCondition condition = NotForced;
    const double l = (*post)[i]->PostStepGetPhysicalInteractionLength(*track, previous, &condition);
    // A forced process is marked to act but does not compete for the step length. The strict
    // comparison gives a tie to the earlier process: limits of 5, 3 and 3 mm select the second.
    if (condition == Forced || condition == StronglyForced || condition == ExclusivelyForced) forced[static_cast<size_t>(i)] = true;
    else if (l < length) { length = l; selected = i; }
  }
  // Along-step limits; a transport candidate (or any shorter limit) replaces the discrete one.
  const G4VProcess* limiter = selected >= 0 ? (*post)[selected] : nullptr;
  double safety = 0;
  // As in Geant4 the limits are asked in the reverse of the action order, so the transport
  // (ordering 0) answers last, within the others' limits.
  for (int i = along->size() - 1; i >= 0; --i) {
    G4GPILSelection selection = NotCandidateForSelection;
    const double l = (*along)[i]->AlongStepGetPhysicalInteractionLength(*track, previous, length, safety, &selection);
    // An equal length wins only if the process declares itself a candidate. Clearing selected
    // cancels the discrete interaction: if it proposed 3 mm and the transport stops at 2 mm, its
    // PostStepDoIt is not called unless it is forced.
    if (l < length || (selection == CandidateForSelection && l <= length)) {
      length = l;
      limiter = (*along)[i];
      selected = -1;
    }
  }
  if (!(length < DBL_MAX)) {  // nothing moves it: it would never end
    KillTrack(track, false);
    FillPoint(postPoint, track);
    fStep.SetStepLength(0);
    return;
  }
  fStep.SetStepLength(length);
  track->SetStepLength(length);
  // The post-step point starts as a copy of the state before the step; the along-step changes are
  // then applied on top of it.
  FillPoint(postPoint, track);
  postPoint->SetTouchableHandle(track->GetTouchableHandle());
  postPoint->SetMaterial(track->GetMaterial());
  // Moves the secondaries out of a process's result into both lists: fSecondaries lasts for the
  // whole track, the step's own list for this step. A status other than fAlive replaces that of
  // the track.
  auto take = [&](G4VParticleChange* change) {
    if (!change) return;
    for (G4Track* s : change->TakeSecondaries()) {
      CheckFinite(s, "a registered process");
      s->SetPosition(track->GetPosition());
      fSecondaries.push_back(s);
      fStep.SecondariesInStep().push_back(s);
    }
    if (change->GetTrackStatus() != fAlive) track->SetTrackStatus(change->GetTrackStatus());
  };
  for (int i = 0; i < along->size(); ++i) {
    G4VParticleChange* change = (*along)[i]->AlongStepDoIt(*track, fStep);
    if (change) change->UpdateStepForAlongStep(&fStep);
    take(change);
  }
  // The post-step point becomes the track's state before the post-step actions.
  track->SetPosition(postPoint->GetPosition());
  track->SetMomentumDirection(postPoint->GetMomentumDirection());
  track->SetKineticEnergy(std::max(0.0, postPoint->GetKineticEnergy()));
  track->SetGlobalTime(postPoint->GetGlobalTime());
  track->SetLocalTime(postPoint->GetLocalTime());
  track->SetProperTime(postPoint->GetProperTime());
  track->SetPolarization(postPoint->GetPolarization());
  track->AddTrackLength(fStep.GetStepLength());
  for (int i = 0; i < post->size(); ++i) {
    if (i != selected && !(i < 64 && forced[static_cast<size_t>(i)])) continue;
    G4VParticleChange* change = (*post)[i]->PostStepDoIt(*track, fStep);
    if (change) change->UpdateStepForPostStep(&fStep);
    take(change);
  }
  const G4TouchableHandle next = postPoint->GetTouchableHandle();
  track->SetNextTouchableHandle(next);
  track->SetNextMaterial(next ? next->GetVolume()->GetLogicalVolume()->GetMaterial() : nullptr);
  G4StepStatus status = limiter && limiter->GetProcessType() == fTransportation ? fGeomBoundary : fPostStepDoItProc;
  // No next volume means the track has left the world, and it is killed. If the transport set the
  // length but the volume is unchanged, no boundary was crossed and the status is corrected.
  if (!next) {
    status = fWorldBoundary;
    track->SetTrackStatus(fStopAndKill);
  } else if (status == fGeomBoundary && next == track->GetTouchableHandle()) {
    status = fAlongStepDoItProc;
  }
  if (track->GetKineticEnergy() <= 0 && track->GetTrackStatus() == fAlive) track->SetTrackStatus(fStopAndKill);
  postPoint->SetStepStatus(status);
  postPoint->SetProcessDefinedStep(limiter);
  postPoint->SetKineticEnergy(track->GetKineticEnergy());
  track->IncrementCurrentStepNumber();
}

// Closes the track. The secondaries get their numbers here, in order of creation, so
// PostUserTrackingAction runs before they are numbered. With fKillTrackAndSecondaries they go back
// to the pool and use up no numbers.
void Engine::FinishTrack(G4Track* track) {
  if (const G4ProcessManager* pm = track->GetDefinition()->GetProcessManager()) {
    G4ProcessVector* all = pm->GetProcessList();
    for (int i = 0; i < all->size(); ++i) (*all)[i]->EndTracking();
  }
  if (track->GetTrackStatus() == fKillTrackAndSecondaries) {
    for (G4Track* s : fSecondaries) Recycle(s);
  } else {
    for (G4Track* s : fSecondaries) {
      s->SetTrackID(fNextTrackID++);
      s->SetParentID(track->GetTrackID());
      fStack->PushOneTrack(s);
    }
  }
  fSecondaries.clear();
  fTrackingManager->SetTrack(nullptr);
  // Must come last: the secondaries read the parent's track number above, and Recycle resets the
  // track.
  Recycle(track);
}

// Catches a bad result where it arises, with the process named, before it enters the stack. Zero
// energy passes; NaN, infinity and negative energy do not.
void Engine::CheckFinite(const G4Track* t, const char* what) const {
  const G4ThreeVector& d = t->GetMomentumDirection();
  if (std::isfinite(t->GetKineticEnergy()) && t->GetKineticEnergy() >= 0 && std::isfinite(d.x()) &&
      std::isfinite(d.y()) && std::isfinite(d.z()))
    return;
  G4ExceptionDescription e;
  e << "the process " << what << " made a " << t->GetDefinition()->GetParticleName()
    << " with non-finite kinetic energy or direction (T = " << t->GetKineticEnergy() << " MeV)";
  G4Exception("G4SteppingManager::InvokePSDIP", "NonFiniteSecondary", FatalException, e);
}

// Creates a secondary at the parent's present position and time, so the parent must be moved to
// the end of the step before an interaction is sampled. The creator must not be null, since its
// name is read.
void Engine::AddSecondary(const G4ParticleDefinition* def, const G4ThreeVector& direction, double T,
                          const G4VProcess* creator, double timeOffset) {
  G4Track* parent = fTrackingManager->GetTrack();
  G4Track* t = NewTrack();
  G4DynamicParticle* dp = t->DynamicParticle();
  dp->SetDefinition(def);
  dp->SetKineticEnergy(T);
  const double mag = direction.mag();
  // Callers may pass an unnormalised vector: (0, 0, 5) becomes (0, 0, 1). A zero vector is kept,
  // which avoids dividing by zero.
  dp->SetMomentumDirection(mag > 0 ? direction / mag : direction);
  t->SetCreatorProcess(creator);
  CheckFinite(t, creator->GetProcessName().c_str());
  t->SetPosition(parent->GetPosition());
  t->SetGlobalTime(parent->GetGlobalTime() + timeOffset);
  t->SetVertex(parent->GetPosition(), dp->GetMomentumDirection(), T);
  fSecondaries.push_back(t);
  fStep.SecondariesInStep().push_back(t);
}

// Pass true when the kinetic energy stays in the material, false when it must not count in this
// step's deposit. The deposit has to be read before the energy is zeroed.
void Engine::KillTrack(G4Track* track, bool depositKinetic) {
  if (depositKinetic) Deposit(track->GetKineticEnergy());
  track->SetKineticEnergy(0);
  track->SetTrackStatus(fStopAndKill);
}

// The single step of a stopped particle, of zero length. The deposit and the step's secondaries
// are cleared first, because AtRestProcess adds to them.
void Engine::DoAtRestStep(G4Track* track) {
  fStep.SetTrack(track);
  track->SetStep(&fStep);
  fStep.SecondariesInStep().clear();
  fStep.SetTotalEnergyDeposit(0);
  fStep.SetStepLength(0);
  G4StepPoint* pre = fStep.GetPreStepPoint();
  G4StepPoint* post = fStep.GetPostStepPoint();
  FillPoint(pre, track);
  track->SetStepLength(0);
  track->SetKineticEnergy(0);
  AtRestProcess(track);
  FillPoint(post, track);
  post->SetStepStatus(fAtRestDoItProc);
  // If the process left the track alive, it is ended here. Otherwise TrackOne would repeat the
  // at-rest step.
  if (track->GetTrackStatus() == fStopButAlive || track->GetTrackStatus() == fAlive) track->SetTrackStatus(fStopAndKill);
  track->IncrementCurrentStepNumber();
}

// Copies the track's state into a step point. With location set it takes the next volume, which
// suits the end of a step; DoStep passes false for the pre-step point and sets the current volume
// itself.
void Engine::FillPoint(G4StepPoint* p, const G4Track* track, bool location) {
  p->SetPosition(track->GetPosition());
  p->SetGlobalTime(track->GetGlobalTime());
  p->SetLocalTime(track->GetLocalTime());
  p->SetProperTime(track->GetProperTime());
  p->SetKineticEnergy(track->GetKineticEnergy());
  p->SetMomentumDirection(track->GetMomentumDirection());
  p->SetMass(track->GetDynamicParticle()->GetMass());
  p->SetCharge(track->GetDynamicParticle()->GetCharge());
  p->SetPolarization(track->GetPolarization());
  if (!location) return;
  p->SetTouchableHandle(track->GetNextTouchableHandle());
  p->SetMaterial(track->GetNextMaterial());
  p->SetMaterialCutsCouple(CoupleOf(track->GetNextTouchableHandle()));
}

const G4MaterialCutsCouple* Engine::CoupleOf(const G4TouchableHandle& t) {
  return t ? t->GetVolume()->GetLogicalVolume()->GetMaterialCutsCouple() : nullptr;
}

// One step of a moving particle using the built-in physics. The shortest of the interaction,
// decay, energy-loss and material limits is compared with the distance to the boundary. The track
// is then moved, loses energy, scatters and ages, and interacts only if a physics limit ended the
// step.
void Engine::DoStep(G4Track* track) {
  fStep.SetTrack(track);
  track->SetStep(&fStep);
  fStep.SecondariesInStep().clear();
  fStep.SetTotalEnergyDeposit(0);
  G4StepPoint* pre = fStep.GetPreStepPoint();
  G4StepPoint* post = fStep.GetPostStepPoint();
  FillPoint(pre, track, false);
  pre->SetTouchableHandle(track->GetTouchableHandle());
  pre->SetMaterial(track->GetMaterial());
  pre->SetMaterialCutsCouple(track->GetMaterialCutsCouple());

  const G4ParticleDefinition* def = track->GetDefinition();
  // Registered processes take precedence: a particle that has some does not reach the built-in
  // physics below.
  if (def->GetProcessManager() && def->GetProcessManager()->GetProcessListLength() > 0) {
    DoRegisteredStep(track);
    return;
  }
  const G4Material* mat = track->GetMaterial();
  if (!mat) {  // outside the world
    KillTrack(track, false);
    FillPoint(post, track);
    post->SetStepStatus(fWorldBoundary);
    fStep.SetStepLength(0);
    return;
  }
  const MaterialCache& cache = CacheFor(mat);
  fTables = cache.tables;
  const double T = track->GetKineticEnergy();
  const double mass = track->GetDynamicParticle()->GetMass();
  const double charge = track->GetDynamicParticle()->GetCharge() / eplus;
  const EmClass em = EmClassOf(def);

  // Short-lived particles (pi0, eta, resonances) decay where they are made.
  if (!def->GetPDGStable() && def->GetPDGLifeTime() >= 0 && def->GetPDGLifeTime() < 1e-3 * ns) {
    fStep.SetStepLength(0);
    track->SetStepLength(0);
    Decay(track, false);
    FillPoint(post, track);
    post->SetStepStatus(fPostStepDoItProc);
    post->SetProcessDefinedStep(BuiltInProcess("Decay"));
    track->IncrementCurrentStepNumber();
    return;
  }

  // Physics step limits.
  const PhysicsView phys = View(track, *fTables);
  double sLimit = DBL_MAX;
  int limiter = -1;  // process index, or -2 continuous, -3 user step limit, -4 decay
  std::array<double, kNumProc> rates{};
  for (int p = 0; p < kNumProc; ++p) {
    // Decay is limited by proper time below. Its rate stays 0, so the subtraction after the move
    // leaves its entry unchanged.
    if (p == kPDecay) continue;
    const double rate = rates[static_cast<size_t>(p)] = ProcessRate(p, track, T);
    if (rate > 0) {
      // Mean free paths left divided by the rate per length give a distance: 0.5 left at 0.1 per
      // mm is 5 mm.
      const double s = fLeft[static_cast<size_t>(p)] / rate;
      if (s < sLimit) { sLimit = s; limiter = p; }
    }
  }
  if (fProperTimeLeft < DBL_MAX && mass > 0) {
    // This is momentum over mass, or beta times gamma, which turns proper time into path. For T
    // equal to the mass it is 1.73, so 1 ns of remaining proper time is about 519 mm.
    const double bg = std::sqrt(T * (T + 2 * mass)) / mass;
    const double s = fProperTimeLeft * bg * c_light;
    if (s < sLimit) { sLimit = s; limiter = -4; }
  }
  double range = DBL_MAX;
  if (phys.charged) {
    range = phys.range;
    const Config& cfg = Config::Instance();
    const double finalRange = (em == kEmElectron || em == kEmPositron) ? cfg.finalRangeElectrons : cfg.finalRange;
    // Limits the energy lost per step while the range is long, then lets the particle stop in one
    // step. With a fraction of 0.2 and a final range of 1 mm, ranges of 10, 3 and 0.8 mm give
    // steps of 2, 1 and 0.8 mm.
    double s = range <= finalRange ? range : std::max(cfg.rangeFraction * range, finalRange);
    if (s < sLimit) { sLimit = s; limiter = -2; }
    const double ms = cache.maxStep;
    if (ms < sLimit) { sLimit = ms; limiter = -3; }
  }

  // Geometry limit.
  const double limitCm = std::min(sLimit / cm, 1e29);
  fNavigator->FindNextBoundary(limitCm);
  const double geomCm = fNavigator->GetStep();
  const bool boundary = geomCm < limitCm;
  double s;
  if (boundary) {
    s = geomCm * cm;
    // The second argument makes the navigator cross into the next volume, so the volume looked up
    // later is the new one. In the other branch it moves without crossing.
    fNavigator->Step(kTRUE, kTRUE);
  } else {
    s = sLimit;
    fNavigator->SetStep(s / cm);
    fNavigator->Step(kTRUE, kFALSE);
  }
  const double* np = fNavigator->GetCurrentPoint();
  G4ThreeVector position(np[0] * cm, np[1] * cm, np[2] * cm);
  G4ThreeVector direction = track->GetMomentumDirection();

  // Continuous energy loss and scattering.
  double T1 = T;
  if (phys.charged) {
    // The full range was covered, so the whole energy is deposited exactly. If a boundary cut the
    // step short, the loss is computed from the length really travelled.
    if (limiter == -2 && !boundary && s >= range) {
      T1 = 0;
      Deposit(T);
    } else {
      double loss = MeanLoss(phys.scaling, *fTables, T, s, range);
      loss = SampleFluctuation(*fTables, mass, charge, T, loss, s, em);
      // Fluctuations can push the sampled loss above the energy available; it is then cut to T and
      // the particle stops.
      if (loss >= T) {
        Deposit(T);
        T1 = 0;
      } else {
        Deposit(loss);
        T1 = T - loss;
      }
    }
    if (em != kEmMonopole && s > 0) MultipleScattering(track, s, T, T1, boundary, position, direction);
  }
  // Uses up the mean free paths travelled: 0.5 left, a rate of 0.1 per mm and a 2 mm step leave
  // 0.3. What remains stays valid across a boundary, where only the rate changes.
  for (int p = 0; p < kNumProc; ++p) fLeft[static_cast<size_t>(p)] -= rates[static_cast<size_t>(p)] * s;

  // Time and proper time from the velocity at the mean kinetic energy.
  const double Tmid = 0.5 * (T + T1);
  double dt, dtau = 0;
  if (mass > 0) {
    const double gamma = (Tmid + mass) / mass;
    const double beta = std::sqrt(1 - 1 / (gamma * gamma));
    dt = beta > 0 ? s / (beta * c_light) : 0;
    dtau = dt / gamma;
  } else {
    dt = s / c_light;
  }
  // Set to exactly zero, since subtracting dtau could leave a small remainder from rounding.
  if (limiter == -4 && !boundary) fProperTimeLeft = 0;
  else if (fProperTimeLeft < DBL_MAX) fProperTimeLeft = std::max(0.0, fProperTimeLeft - dtau);

  track->SetPosition(position);
  track->SetMomentumDirection(direction);
  track->SetKineticEnergy(T1);
  track->SetGlobalTime(track->GetGlobalTime() + dt);
  track->SetLocalTime(track->GetLocalTime() + dt);
  track->SetProperTime(track->GetProperTime() + dtau);
  track->SetStepLength(s);
  track->AddTrackLength(s);
  fStep.SetStepLength(s);
  G4StepStatus status = fAlongStepDoItProc;
  const G4VProcess* definedBy = StepProcess(phys.ioniName);
  if (boundary) {
    G4TouchableHistory* next = fGeometry->Touchable(fNavigator);
    track->SetNextTouchableHandle(next);
    track->SetNextMaterial(next ? next->GetVolume()->GetLogicalVolume()->GetMaterial() : nullptr);
    status = next ? fGeomBoundary : fWorldBoundary;
    definedBy = StepProcess("Transportation");
    // The killed status also makes the block below skip decay and interactions outside the world.
    if (!next) track->SetTrackStatus(fStopAndKill);
  } else {
    track->SetNextTouchableHandle(track->GetTouchableHandle());
    track->SetNextMaterial(track->GetMaterial());
    if (limiter == -3) { status = fUserDefinedLimit; definedBy = BuiltInProcess("StepLimiter"); }
  }

  if (track->GetTrackStatus() == fAlive) {
    // Stopping comes before decay or interaction, which need a moving particle. With an at-rest
    // process the track stays alive for one more step; otherwise it ends here.
    if (T1 <= 0) {
      track->SetKineticEnergy(0);
      track->SetTrackStatus(HasAtRestProcess(def) ? fStopButAlive : fStopAndKill);
    } else if (!boundary && limiter == -4) {
      Decay(track, false);
      status = fPostStepDoItProc;
      definedBy = BuiltInProcess("Decay");
    } else if (!boundary && limiter >= 0) {
      // The used-up length is redrawn for the next interaction of this kind; the other processes
      // keep what they have left. Without it the next step would have length zero.
      fLeft[static_cast<size_t>(limiter)] = -std::log(1.0 - G4UniformRand());
      definedBy = PostStepInteraction(limiter, track);
      status = fPostStepDoItProc;
    }
    // Tracking thresholds of electrons and photons.
    if (track->GetTrackStatus() == fAlive && (em == kEmElectron || em == kEmPositron || em == kEmGamma) &&
        track->GetKineticEnergy() < kLowestEnergy) {
      Deposit(track->GetKineticEnergy());
      track->SetKineticEnergy(0);
      // A positron is stopped but kept alive so that its at-rest step still follows; electrons and
      // photons end here.
      track->SetTrackStatus(em == kEmPositron ? fStopButAlive : fStopAndKill);
    }
  }
  // Filled after the interaction, so the post-step point shows the energy and direction that
  // remain afterwards.
  FillPoint(post, track);
  post->SetStepStatus(status);
  post->SetProcessDefinedStep(definedBy);
  if (status == fWorldBoundary) post->SetTouchableHandle(G4TouchableHandle());
  track->IncrementCurrentStepNumber();
}

}  // namespace g4lite
