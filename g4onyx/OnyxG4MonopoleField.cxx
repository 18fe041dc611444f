#include "g4onyx/OnyxG4MonopoleField.h"

#include <cmath>

#include "G4ApplicationState.hh"
#include "G4ChordFinder.hh"
#include "G4ClassicalRK4.hh"
#include "G4Exception.hh"
#include "G4FieldManager.hh"
#include "G4Mag_UsualEqRhs.hh"
#include "G4SystemOfUnits.hh"
#include "G4TransportationManager.hh"
#include "G4UIcmdWithADoubleAndUnit.hh"
#include "G4UIdirectory.hh"
#include "G4UniformMagField.hh"
#include "G4ios.hh"

namespace g4ox {

namespace {
constexpr G4double kLightSpeed = 299.792458;  // mm/ns
}

OnyxG4MonopoleEquation::OnyxG4MonopoleEquation(G4MagneticField* field) : G4EquationOfMotion(field) {}

void OnyxG4MonopoleEquation::SetChargeMomentumMass(G4double magneticCharge, G4double electricCharge, G4double mass) {
  fElCharge = electricCharge * kLightSpeed;
  fMagCharge = magneticCharge * kLightSpeed;
  fMassCof = mass * mass;
}

void OnyxG4MonopoleEquation::EvaluateRhsGivenB(const G4double y[], const G4double B[3], G4double dydx[]) const {
  const G4double p = std::sqrt(y[3] * y[3] + y[4] * y[4] + y[5] * y[5]);
  const G4double e = std::sqrt(p * p + fMassCof);
  const G4double inv = p > 0 ? 1.0 / p : 0.0;
  const G4double cofEl = fElCharge * inv;
  const G4double cofMag = fMagCharge * e * inv;
  dydx[0] = y[3] * inv;
  dydx[1] = y[4] * inv;
  dydx[2] = y[5] * inv;
  dydx[3] = cofEl * (y[4] * B[2] - y[5] * B[1]) + cofMag * B[0];
  dydx[4] = cofEl * (y[5] * B[0] - y[3] * B[2]) + cofMag * B[1];
  dydx[5] = cofEl * (y[3] * B[1] - y[4] * B[0]) + cofMag * B[2];
  dydx[6] = 0;
  dydx[7] = p > 0 ? e / (p * kLightSpeed) : 0;
}

OnyxG4MonopoleFieldSetup* OnyxG4MonopoleFieldSetup::fMonopoleFieldSetup = nullptr;

OnyxG4MonopoleFieldSetup* OnyxG4MonopoleFieldSetup::GetMonopoleFieldSetup() {
  if (!fMonopoleFieldSetup) new OnyxG4MonopoleFieldSetup();
  return fMonopoleFieldSetup;
}

OnyxG4MonopoleFieldSetup::OnyxG4MonopoleFieldSetup() {
  if (fMonopoleFieldSetup) {
    G4cerr << "Only ONE instance of OnyxG4MonopoleFieldSetup is allowed!" << G4endl;
    G4Exception("OnyxG4MonopoleFieldSetup::OnyxG4MonopoleFieldSetup()", "InvalidSetup", FatalException,
                "Only ONE instance of MagneticFieldSetup is allowed!");
  }
  fMonopoleFieldSetup = this;
  fMonopoleFieldMessenger = std::make_unique<OnyxG4MonopoleFieldMessenger>(this);
}

OnyxG4MonopoleFieldSetup::~OnyxG4MonopoleFieldSetup() {
  if (fFieldManager && fFieldManager->GetChordFinder() == fChordFinder.get()) fFieldManager->SetChordFinder(nullptr);
  if (fFieldManager && fMagneticField && fFieldManager->GetDetectorField() == fMagneticField.get())
    fFieldManager->SetDetectorField(nullptr);
  if (fMonopoleFieldSetup == this) fMonopoleFieldSetup = nullptr;
}

G4FieldManager* OnyxG4MonopoleFieldSetup::GetGlobalFieldManager() {
  return G4TransportationManager::GetTransportationManager()->GetFieldManager();
}

void OnyxG4MonopoleFieldSetup::SetMagField(G4double fieldValue) {
  G4FieldManager* manager = GetGlobalFieldManager();
  // The chord finders and equations hold the old field: detach them first.
  if (manager->GetChordFinder() == fChordFinder.get()) manager->SetChordFinder(nullptr);
  manager->SetDetectorField(nullptr);
  fChordFinder.reset();
  fMagneticField.reset();
  if (fieldValue != 0) {
    fMagneticField = std::make_unique<G4UniformMagField>(G4ThreeVector(0, 0, fieldValue));
    InitialiseAll();
  }
}

void OnyxG4MonopoleFieldSetup::InitialiseAll() {
  fFieldManager = GetGlobalFieldManager();
  fEquation = std::make_unique<G4Mag_UsualEqRhs>(fMagneticField.get());
  fMonopoleEquation = std::make_unique<OnyxG4MonopoleEquation>(fMagneticField.get());
  fMinStep = 0.01 * mm;
  fMonopoleStepper = std::make_unique<G4ClassicalRK4>(fMonopoleEquation.get(), 8);
  fStepper = std::make_unique<G4ClassicalRK4>(fEquation.get(), 6);
  SetStepperAndChordFinder(0);
}

void OnyxG4MonopoleFieldSetup::SetStepperAndChordFinder(G4int choice) {
  if (!fMagneticField) return;
  fFieldManager = GetGlobalFieldManager();
  fFieldManager->SetDetectorField(fMagneticField.get());
  fFieldManager->SetChordFinder(nullptr);
  fChordFinder = std::make_unique<G4ChordFinder>(fMagneticField.get(), fMinStep,
                                                 choice == 1 ? fMonopoleStepper.get() : fStepper.get());
  fFieldManager->SetChordFinder(fChordFinder.get());
}

OnyxG4MonopoleFieldMessenger::OnyxG4MonopoleFieldMessenger(OnyxG4MonopoleFieldSetup* setup) : Field(setup) {
  fieldDir = std::make_unique<G4UIdirectory>("/onyx/fld/");
  fieldDir->SetGuidance("field setup commands");
  SetFieldCmd = std::make_unique<G4UIcmdWithADoubleAndUnit>("/onyx/fld/setField", this);
  SetFieldCmd->SetGuidance("Define magnetic field.");
  SetFieldCmd->SetGuidance("Magnetic field will be in Z direction.");
  SetFieldCmd->SetParameterName("Bz", false);
  SetFieldCmd->SetUnitCategory("Magnetic flux density");
  SetFieldCmd->AvailableForStates(G4State_PreInit, G4State_Idle);
}

OnyxG4MonopoleFieldMessenger::~OnyxG4MonopoleFieldMessenger() = default;

void OnyxG4MonopoleFieldMessenger::SetNewValue(G4UIcommand* command, G4String newValue) {
  if (command == SetFieldCmd.get()) Field->SetMagField(G4UIcmdWithADoubleAndUnit::GetNewDoubleValue(newValue.c_str()));
}

}  // namespace g4ox
