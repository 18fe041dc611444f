// Transport for particles with registered processes: the particle change for transport, the
// tracking navigator, the propagator in field, the transportation manager, straight-line
// transportation and the energy-loss processes of registered particles.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "G4ChordFinder.hh"
#include "G4EquationOfMotion.hh"
#include "G4FieldManager.hh"
#include "G4FieldTrack.hh"
#include "G4IonisParamMat.hh"
#include "G4LogicalVolume.hh"
#include "G4MagIntegratorStepper.hh"
#include "G4Material.hh"
#include "G4Navigator.hh"
#include "G4ParticleChangeForTransport.hh"
#include "G4ParticleDefinition.hh"
#include "G4PhysicalConstants.hh"
#include "G4PropagatorInField.hh"
#include "G4SafetyHelper.hh"
#include "G4Step.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4Transportation.hh"
#include "G4TransportationManager.hh"
#include "G4VEnergyLossProcess.hh"
#include "G4VPhysicalVolume.hh"
#include "G4hIonisation.hh"
#include "G4mplIonisation.hh"
#include "g4lite/EmTables.hh"
#include "g4lite/Geometry.hh"
#include "g4lite/Physics.hh"

#include "TGeoManager.h"
#include "TGeoNavigator.h"

void G4ParticleChangeForTransport::Initialize(const G4Track& track) {
  G4VParticleChange::Initialize(track);
  fPosition = track.GetPosition();
  fDirection = track.GetMomentumDirection();
  fEnergy = track.GetKineticEnergy();
  fPolarization = track.GetPolarization();
  fGlobalTime = track.GetGlobalTime();
  fLocalTime = track.GetLocalTime();
  fProperTime = track.GetProperTime();
  fMomentumChanged = false;
  fTouchable = track.GetTouchableHandle();
  fMaterial = track.GetMaterial();
  fAuxiliary = nullptr;
}

G4Step* G4ParticleChangeForTransport::UpdateStepForAlongStep(G4Step* step) {
  G4StepPoint* post = step->GetPostStepPoint();
  post->SetPosition(fPosition);
  post->SetMomentumDirection(fDirection);
  post->SetKineticEnergy(fEnergy);
  post->SetPolarization(fPolarization);
  post->SetGlobalTime(fGlobalTime);
  post->SetLocalTime(fLocalTime);
  post->SetProperTime(fProperTime);
  step->SetStepLength(fTrueStepLength);
  step->AddTotalEnergyDeposit(fLocalDeposit);
  return step;
}

G4Step* G4ParticleChangeForTransport::UpdateStepForPostStep(G4Step* step) {
  G4StepPoint* post = step->GetPostStepPoint();
  post->SetTouchableHandle(fTouchable);
  post->SetMaterial(fMaterial);
  post->SetMaterialCutsCouple(fCouple);
  step->AddTotalEnergyDeposit(fLocalDeposit);
  return step;
}

G4Step* G4ParticleChangeForLoss::UpdateStepForAlongStep(G4Step* step) {
  step->GetPostStepPoint()->SetKineticEnergy(fEnergy);
  step->AddTotalEnergyDeposit(fLocalDeposit);
  return step;
}

// ---------------------------------------------------------------- navigator
void G4Navigator::SetGeometry(g4lite::Geometry* geometry) {
  if (geometry == fGeometry) return;
  fGeometry = geometry;
  fNav = geometry ? geometry->Manager()->AddNavigator() : nullptr;
}

G4VPhysicalVolume* G4Navigator::GetWorldVolume() const { return fGeometry ? fGeometry->World() : nullptr; }

G4double G4Navigator::ComputeStep(const G4ThreeVector& p, const G4ThreeVector& d, G4double proposed, G4double& safety) {
  safety = 0;
  if (!fNav) return proposed;
  // Locate just ahead along the direction, so a start on a face is in the volume being entered.
  const double push = TGeoNavigator::kBoundaryPush;
  fNav->InitTrack(p.x() / cm + push * d.x(), p.y() / cm + push * d.y(), p.z() / cm + push * d.z(), d.x(), d.y(), d.z());
  const double limit = std::min(proposed / cm, 1e29);
  fNav->FindNextBoundary(limit);
  const double step = fNav->GetStep() + push;
  fGeometryLimited = false;
  return step < limit ? step * cm : proposed;
}

G4double G4Navigator::ComputeSafety(const G4ThreeVector&, G4double, G4bool) { return 0.0; }

void G4Navigator::LocateGlobalPointAndUpdateTouchableHandle(const G4ThreeVector& point, const G4ThreeVector& direction,
                                                            G4TouchableHandle& handle, G4bool) {
  if (!fNav) {
    handle = G4TouchableHandle();
    return;
  }
  // After a geometry-limited step the point is on the boundary: locate just beyond it.
  const G4ThreeVector p = fGeometryLimited ? point + (TGeoNavigator::kBoundaryPush * cm) * direction : point;
  fNav->InitTrack(p.x() / cm, p.y() / cm, p.z() / cm, direction.x(), direction.y(), direction.z());
  fGeometryLimited = false;
  handle = fGeometry->Touchable(fNav);
}

G4VPhysicalVolume* G4Navigator::LocateGlobalPointAndSetup(const G4ThreeVector& point, const G4ThreeVector* direction,
                                                          G4bool, G4bool) {
  G4TouchableHandle h;
  LocateGlobalPointAndUpdateTouchableHandle(point, direction ? *direction : G4ThreeVector(0, 0, 1), h);
  return h ? h->GetVolume() : nullptr;
}

void G4Navigator::LocateGlobalPointWithinVolume(const G4ThreeVector& point) {
  if (fNav) fNav->SetCurrentPoint(point.x() / cm, point.y() / cm, point.z() / cm);
}

// ---------------------------------------------------------------- propagator in field
G4FieldManager* G4PropagatorInField::FindAndSetFieldManager(G4VPhysicalVolume*) {
  fCurrentFieldMgr = fDetectorFieldMgr;
  return fCurrentFieldMgr;
}

void G4PropagatorInField::SetChargeMomentumMass(G4double magCharge, G4double elCharge, G4double mass) {
  fCharge[0] = magCharge;
  fCharge[1] = elCharge;
  fCharge[2] = mass;
}

G4double G4PropagatorInField::ComputeStep(G4FieldTrack& track, G4double length, G4double& safety, G4VPhysicalVolume*) {
  safety = 0;
  fLooping = false;
  fGeometryLimited = false;
  G4FieldManager* fm = fCurrentFieldMgr;
  G4ChordFinder* chord = fm ? fm->GetChordFinder() : nullptr;
  G4MagIntegratorStepper* stepper = chord ? chord->GetStepper() : nullptr;
  if (!stepper || !fm->DoesFieldExist() || length <= 0) {
    // No field: a straight step to the boundary or the length.
    double s = 0;
    const double d = fNavigator->ComputeStep(track.GetPosition(), track.GetMomentumDir(), length, s);
    fGeometryLimited = d < length;
    track.SetPosition(track.GetPosition() + d * track.GetMomentumDir());
    track.AddCurveLength(d);
    fEndPosition = track.GetPosition();
    fEndDirection = track.GetMomentumDir();
    return d;
  }
  stepper->GetEquationOfMotion()->SetChargeMomentumMass(fCharge[0], fCharge[1], fCharge[2]);
  const int n = stepper->GetNumberOfVariables();
  G4double y[8] = {0}, dydx[8], yout[8], yerr[8];
  const G4ThreeVector p0 = track.GetMomentum();
  y[0] = track.GetPosition().x();
  y[1] = track.GetPosition().y();
  y[2] = track.GetPosition().z();
  y[3] = p0.x();
  y[4] = p0.y();
  y[5] = p0.z();
  y[7] = track.GetLabTimeOfFlight();
  // Integration steps of a quarter of the length, between the chord finder's minimum and 10 cm
  // (boundaries are found on every chord, so long steps miss none).
  const double h = std::clamp(length / 4, chord->GetStepMinimum(), 100.0 * mm);
  double done = 0;
  int steps = 0;
  while (done < length) {
    if (++steps > kMaxIntegrationSteps) {
      fLooping = true;
      break;
    }
    const double hs = std::min(h, length - done);
    stepper->RightHandSide(y, dydx);
    stepper->Stepper(y, dydx, hs, yout, yerr);
    const G4ThreeVector a(y[0], y[1], y[2]), b(yout[0], yout[1], yout[2]);
    const G4ThreeVector c = b - a;
    const double clen = c.mag();
    if (clen > 0) {
      double s = 0;
      const double d = fNavigator->ComputeStep(a, c / clen, clen, s);
      if (d < clen) {
        // The chord crosses a boundary: end there (linear in the fraction of the chord).
        const double f = d / clen;
        for (int i = 0; i < n; ++i) y[i] += f * (yout[i] - y[i]);
        done += f * hs;
        fGeometryLimited = true;
        break;
      }
    }
    for (int i = 0; i < n; ++i) y[i] = yout[i];
    done += hs;
  }
  const G4ThreeVector p1(y[3], y[4], y[5]);
  const double m = track.GetRestMass();
  const double pm = p1.mag();
  track.SetPosition(G4ThreeVector(y[0], y[1], y[2]));
  if (pm > 0) track.SetMomentumDir(p1 / pm);
  track.SetKineticEnergy(std::sqrt(pm * pm + m * m) - m);
  if (n == 8) track.SetLabTimeOfFlight(y[7]);
  track.AddCurveLength(done);
  fEndPosition = track.GetPosition();
  fEndDirection = track.GetMomentumDir();
  return done;
}

// ---------------------------------------------------------------- transportation manager
G4TransportationManager* G4TransportationManager::GetTransportationManager() {
  static G4TransportationManager* manager = new G4TransportationManager;  // used by statics' destructors
  return manager;
}

G4TransportationManager::G4TransportationManager()
    : fFieldManager(std::make_unique<G4FieldManager>()),
      fNavigator(std::make_unique<G4Navigator>()),
      fSafety(std::make_unique<G4SafetyHelper>()) {
  fPropagator = std::make_unique<G4PropagatorInField>(fNavigator.get(), fFieldManager.get());
}

void G4TransportationManager::SetGeometry(g4lite::Geometry* geometry) { fNavigator->SetGeometry(geometry); }

// ---------------------------------------------------------------- straight transportation
G4Transportation::G4Transportation(G4int verbose) : G4VProcess("Transportation", fTransportation) {
  verboseLevel = verbose;
  pParticleChange = &fParticleChange;
  fNavigator = G4TransportationManager::GetTransportationManager()->GetNavigatorForTracking();
}

G4double G4Transportation::AlongStepGetPhysicalInteractionLength(const G4Track& track, G4double, G4double currentMinimumStep,
                                                                 G4double& currentSafety, G4GPILSelection* selection) {
  if (selection) *selection = CandidateForSelection;
  double safety = 0;
  const double d = fNavigator->ComputeStep(track.GetPosition(), track.GetMomentumDirection(), currentMinimumStep, safety);
  currentSafety = safety;
  fGeometryLimited = d < currentMinimumStep || currentMinimumStep == DBL_MAX;
  const double step = std::min(d, currentMinimumStep);
  fEndPosition = track.GetPosition() + step * track.GetMomentumDirection();
  fParticleChange.ProposeTrueStepLength(step);
  return step;
}

G4VParticleChange* G4Transportation::AlongStepDoIt(const G4Track& track, const G4Step& step) {
  fParticleChange.Initialize(track);
  fParticleChange.ProposeTrueStepLength(step.GetStepLength());
  fParticleChange.ProposePosition(fEndPosition);
  const double v = step.GetPreStepPoint()->GetVelocity();
  const double dt = v > 0 ? step.GetStepLength() / v : 0.0;
  fParticleChange.ProposeGlobalTime(track.GetGlobalTime() + dt);
  fParticleChange.ProposeLocalTime(track.GetLocalTime() + dt);
  const double m = track.GetDynamicParticle()->GetMass();
  fParticleChange.ProposeProperTime(track.GetProperTime() + (m > 0 ? dt * m / track.GetTotalEnergy() : 0.0));
  return &fParticleChange;
}

G4double G4Transportation::PostStepGetPhysicalInteractionLength(const G4Track&, G4double, G4ForceCondition* condition) {
  if (condition) *condition = Forced;
  return DBL_MAX;
}

G4VParticleChange* G4Transportation::PostStepDoIt(const G4Track& track, const G4Step&) {
  fParticleChange.Initialize(track);
  if (fGeometryLimited) {
    fNavigator->SetGeometricallyLimitedStep();
    G4TouchableHandle handle;
    fNavigator->LocateGlobalPointAndUpdateTouchableHandle(track.GetPosition(), track.GetMomentumDirection(), handle, true);
    fParticleChange.SetTouchableHandle(handle);
    if (!handle) {
      fParticleChange.ProposeTrackStatus(fStopAndKill);
      fParticleChange.SetMaterialInTouchable(nullptr);
    } else {
      fParticleChange.SetMaterialInTouchable(handle->GetVolume()->GetLogicalVolume()->GetMaterial());
    }
  } else {
    fNavigator->LocateGlobalPointWithinVolume(track.GetPosition());
  }
  return &fParticleChange;
}

void G4Transportation::StartTracking(G4Track*) { fGeometryLimited = false; }

// ---------------------------------------------------------------- energy loss
void G4VEnergyLossProcess::AddEmModel(G4int, G4VEmModel* model, G4VEmFluctuationModel* fluc, const G4Region*) {
  if (model) fModels.push_back(model);
  if (fluc) fFluct = fluc;
}

G4double G4VEnergyLossProcess::AlongStepGetPhysicalInteractionLength(const G4Track& track, G4double, G4double, G4double&,
                                                                     G4GPILSelection* selection) {
  if (selection) *selection = NotCandidateForSelection;
  const double T = track.GetKineticEnergy();
  const double S = StoppingPower(track, T);
  return S > 0 ? std::max(0.2 * T / S, 1e-3 * mm) : DBL_MAX;
}

G4VParticleChange* G4VEnergyLossProcess::AlongStepDoIt(const G4Track& track, const G4Step& step) {
  fChange.Initialize(track);
  const double T = step.GetPostStepPoint()->GetKineticEnergy();
  double loss = StoppingPower(track, step.GetPreStepPoint()->GetKineticEnergy()) * step.GetStepLength();
  if (loss >= T || T - loss < fMinKinEnergy) loss = T;
  fChange.ProposeEnergy(T - loss);
  fChange.ProposeLocalEnergyDeposit(loss);
  return &fChange;
}

G4double G4hIonisation::StoppingPower(const G4Track& track, G4double T) const {
  const G4Material* m = track.GetMaterial();
  if (!m || T <= 0) return 0.0;
  const double q = track.GetDynamicParticle()->GetCharge() / eplus;
  if (q == 0) return 0.0;
  const g4lite::Scaling s = g4lite::ScalingOf(track.GetDefinition(), track.GetDynamicParticle()->GetMass(), q);
  return g4lite::ScaledDEDX(g4lite::TablesFor(m), s, T);
}

G4double G4mplIonisation::StoppingPower(const G4Track& track, G4double T) const {
  const G4Material* mat = track.GetMaterial();
  if (!mat || T <= 0 || fMagCharge == 0) return 0.0;
  const double mass = track.GetDynamicParticle()->GetMass();
  const double gamma = 1 + T / mass;
  double bg = std::sqrt(gamma * gamma - 1);
  const double scale = bg < 0.1 ? bg / 0.1 : 1.0;
  bg = std::max(bg, 0.1);
  // The charge comes in positron units (one Dirac charge is 0.5 / alpha, about 68.5), as the
  // particle definition carries it; the Dirac number picks Ahlen's K and B corrections.
  const double g = std::abs(fMagCharge);
  const double n = g * 2 * fine_structure_const;
  static const double kB[] = {0.248, 0.672, 1.022, 1.243};
  const double K = n > 1.5 ? 0.346 : 0.406;
  const double B = kB[std::min(3, std::max(0, static_cast<int>(std::lround(n)) - 1))];
  const double I = mat->GetIonisation()->GetMeanExcitationEnergy();
  const double delta = mat->GetIonisation()->DensityCorrection(std::log10(bg));
  const double bracket = std::log(2 * electron_mass_c2 * bg * bg / I) + 0.5 * K - 0.5 - 0.5 * delta - B;
  return std::max(0.0, scale * twopi_mc2_rcl2 * mat->GetElectronDensity() * g * g * bracket);
}
