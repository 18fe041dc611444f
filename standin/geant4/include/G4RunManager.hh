// G4RunManager: the engine's driver. One may be alive at a time (a second is a fatal
// G4Exception); after it is destroyed a new one may be made. It owns the detector construction
// and the physics list handed to it; user actions are not owned (one object may serve as
// several kinds, and the caller keeps it).
#pragma once

#include <memory>

#include "globals.hh"

class G4Event;
class G4Run;
class G4UserEventAction;
class G4UserRunAction;
class G4UserStackingAction;
class G4UserSteppingAction;
class G4UserTrackingAction;
class G4VPhysicalVolume;
class G4VUserDetectorConstruction;
class G4VUserPhysicsList;
class G4VUserPrimaryGeneratorAction;
namespace g4lite {
class Engine;
}

class G4RunManager {
 public:
  static G4RunManager* GetRunManager();
  G4RunManager();
  virtual ~G4RunManager();
  G4RunManager(const G4RunManager&) = delete;
  G4RunManager& operator=(const G4RunManager&) = delete;

  void SetUserInitialization(G4VUserDetectorConstruction* detector);
  void SetUserInitialization(G4VUserPhysicsList* physics);
  void SetUserAction(G4UserRunAction* action);
  void SetUserAction(G4VUserPrimaryGeneratorAction* action);
  void SetUserAction(G4UserEventAction* action);
  void SetUserAction(G4UserStackingAction* action);
  void SetUserAction(G4UserTrackingAction* action);
  void SetUserAction(G4UserSteppingAction* action);
  const G4VUserDetectorConstruction* GetUserDetectorConstruction() const { return fDetector.get(); }
  const G4VUserPhysicsList* GetUserPhysicsList() const { return fPhysics.get(); }
  const G4UserRunAction* GetUserRunAction() const { return fRunAction; }
  const G4VUserPrimaryGeneratorAction* GetUserPrimaryGeneratorAction() const { return fGenerator; }
  const G4UserEventAction* GetUserEventAction() const { return fEventAction; }
  const G4UserStackingAction* GetUserStackingAction() const { return fStackingAction; }
  const G4UserTrackingAction* GetUserTrackingAction() const { return fTrackingAction; }
  const G4UserSteppingAction* GetUserSteppingAction() const { return fSteppingAction; }

  /// Builds the geometry (the detector construction's world), runs the physics list's
  /// ConstructParticle, ConstructProcess and SetCuts, and builds the engine's tables. A second
  /// call rebuilds only after GeometryHasBeenModified or PhysicsHasBeenModified.
  virtual void Initialize();
  /// Processes n events (initialising first when needed). An exception from a user action
  /// ends the event cleanly and is passed on.
  virtual void BeamOn(G4int n_event, const char* macroFile = nullptr, G4int n_select = -1);
  void GeometryHasBeenModified() { fGeometryBuilt = false; }
  void PhysicsHasBeenModified() { fPhysicsBuilt = false; }
  void AbortEvent();
  void AbortRun(G4bool softAbort = false);
  const G4Event* GetCurrentEvent() const;
  const G4Run* GetCurrentRun() const { return fRun.get(); }
  void SetVerboseLevel(G4int v) { fVerbose = v; }
  G4int GetVerboseLevel() const { return fVerbose; }
  void SetNumberOfEventsToBeStored(G4int) {}
  G4bool IsInitialized() const { return fGeometryBuilt && fPhysicsBuilt; }
  /// Engine-internal: the transport engine (exists after Initialize).
  g4lite::Engine* GetEngine() const { return fEngine.get(); }

 private:
  std::unique_ptr<G4VUserDetectorConstruction> fDetector;
  std::unique_ptr<G4VUserPhysicsList> fPhysics;
  G4UserRunAction* fRunAction = nullptr;
  G4VUserPrimaryGeneratorAction* fGenerator = nullptr;
  G4UserEventAction* fEventAction = nullptr;
  G4UserStackingAction* fStackingAction = nullptr;
  G4UserTrackingAction* fTrackingAction = nullptr;
  G4UserSteppingAction* fSteppingAction = nullptr;
  std::unique_ptr<g4lite::Engine> fEngine;
  std::unique_ptr<G4Run> fRun;
  G4VPhysicalVolume* fWorld = nullptr;
  G4bool fGeometryBuilt = false, fPhysicsBuilt = false, fAbortRun = false;
  G4int fVerbose = 0, fRunID = 0;
};
