// The transport engine: processes one event (stacking, tracking, stepping) on a geometry with
// the built-in physics, calling the user actions. Owned by the run manager.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "G4Step.hh"
#include "G4ThreeVector.hh"
#include "G4TrackStatus.hh"
#include "g4lite/EmTables.hh"

class G4Event;
class G4Material;
class G4MaterialCutsCouple;
class G4ParticleDefinition;
class G4StackManager;
class G4SteppingManager;
class G4Track;
class G4TrackingManager;
class G4UserEventAction;
class G4UserStackingAction;
class G4UserSteppingAction;
class G4UserTrackingAction;
class G4VProcess;
class TGeoNavigator;

namespace g4lite {

class Geometry;

/// A named process object standing for one built-in process (the creator of secondaries).
const G4VProcess* BuiltInProcess(const std::string& name);

struct UserActions {
  G4UserEventAction* event = nullptr;
  G4UserStackingAction* stacking = nullptr;
  G4UserTrackingAction* tracking = nullptr;
  G4UserSteppingAction* stepping = nullptr;
};

class Engine {
 public:
  explicit Engine(Geometry* geometry);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Builds the tables of every material of the geometry for the current cuts.
  void BuildTables();
  /// Transports the event's primaries and everything they make. An exception thrown by a
  /// user action (or a fatal G4Exception) ends the event with empty stacks and is passed on.
  void ProcessEvent(G4Event* event, const UserActions& actions);
  Geometry* GetGeometry() const { return fGeometry; }
  /// Steps and tracks of the last event, and tracks killed as stuck.
  long StepsInEvent() const { return fStepsInEvent; }
  long TracksInEvent() const { return fTracksInEvent; }
  int StuckTracksInEvent() const { return fStuckInEvent; }
  /// Energy balance of the last inelastic interaction (MeV): what the projectile brought, the
  /// energy of the secondaries (kinetic for nucleons, total for mesons and gammas), the binding
  /// of the emitted nucleons and the local deposit.
  struct InelasticBalance {
    double available, secondaries, binding, deposit;
  };
  const InelasticBalance& LastInelasticBalance() const { return fLastBalance; }

  // ---- used by the physics parts (EngineEm.cc, EngineDecay.cc, EngineHadronic.cc) ----
  /// A new secondary of the current track, at the post-step point; refused (fatal G4Exception
  /// naming the process) when its energy or direction is not finite.
  void AddSecondary(const G4ParticleDefinition* def, const G4ThreeVector& direction, double kineticEnergy,
                    const G4VProcess* creator, double timeOffset = 0);
  /// Adds energy to the current step's deposit.
  void Deposit(double e) { fStep.AddTotalEnergyDeposit(e); }

 private:
  enum Proc { kPDelta, kPBrem, kPAnnih, kPCompton, kPPair, kPPhoto, kPInelastic, kPElastic, kPCapture, kPDecay, kNumProc };

  void TrackOne(G4Track* track);
  void StartTracking(G4Track* track);
  void DoStep(G4Track* track);
  void DoAtRestStep(G4Track* track);
  /// A step of a particle with registered processes: their step limits, then their actions.
  void DoRegisteredStep(G4Track* track);
  void FinishTrack(G4Track* track);
  double ProcessRate(int proc, const G4Track* track, double T) const;
  void ContinuousLoss(G4Track* track, double stepLength, double& T, double& deposit);
  double SampleFluctuation(const MaterialTables& tables, double mass, double charge, double T, double meanLoss,
                           double stepLength, int emClass) const;
  /// The point from the track; with `location` also its touchable, material and couple (those of
  /// the next volume).
  void FillPoint(G4StepPoint* point, const G4Track* track, bool location = true);
  static const G4MaterialCutsCouple* CoupleOf(const G4TouchableHandle& touchable);
  void MultipleScattering(G4Track* track, double stepLength, double T0, double T1, bool onBoundary,
                          G4ThreeVector& position, G4ThreeVector& direction);
  /// Performs discrete process `proc` at the post-step point; returns the process object.
  const G4VProcess* PostStepInteraction(int proc, G4Track* track);
  void AtRestProcess(G4Track* track);
  void Decay(G4Track* track, bool atRest);
  void ElectronDelta(G4Track* track);
  void Bremsstrahlung(G4Track* track);
  void Annihilation(G4Track* track, bool atRest);
  void Compton(G4Track* track);
  void PairProduction(G4Track* track);
  void Photoelectric(G4Track* track);
  void HadronInelastic(G4Track* track, bool atRestAbsorption);
  /// Nucleons evaporated from a nucleus with excitation `energy`: kinetic energies, binding and
  /// gammas; what is left is deposited.
  void Evaporate(double energy, double Z, double A, const G4VProcess* creator);
  void NeutronElastic(G4Track* track);
  void NeutronCapture(G4Track* track);
  void KillTrack(G4Track* track, bool depositKinetic);
  void CheckFinite(const G4Track* track, const char* what) const;
  G4Track* NewTrack();
  void Recycle(G4Track* track);
  static void RecycleHook(void* engine, G4Track* track);
  void ClearEvent();
  /// Per-material state looked up by material index on every step.
  struct MaterialCache {
    const MaterialTables* tables = nullptr;
    double maxStep = 0;
  };
  const MaterialCache& CacheFor(const G4Material* m);
  std::vector<MaterialCache> fMaterialCache;

  Geometry* fGeometry;
  TGeoNavigator* fNavigator;
  std::unique_ptr<G4StackManager> fStack;
  std::unique_ptr<G4TrackingManager> fTrackingManager;
  std::unique_ptr<G4SteppingManager> fSteppingManager;
  UserActions fActions;
  G4Step fStep;
  std::vector<G4Track*> fSecondaries;
  std::vector<G4Track*> fPool;
  std::vector<std::unique_ptr<G4Track>> fAllTracks;
  int fNextTrackID = 1;
  long fStepsInEvent = 0, fTracksInEvent = 0;
  int fStuckInEvent = 0;

  // State of the track being transported.
  std::array<double, kNumProc> fLeft{};
  double fProperTimeLeft = 0;
  double fMscPath = 0;   // path so far in radiation lengths at the momentum fMscPBeta (scattering)
  double fMscPBeta = 0;  // p beta (MeV/c) when fMscPath was last updated
  int fStalledSteps = 0;
  const MaterialTables* fTables = nullptr;
  double fMaxStep = 0;
  bool fPostStepDone = false;
  InelasticBalance fLastBalance{0, 0, 0, 0};
};

}  // namespace g4lite
