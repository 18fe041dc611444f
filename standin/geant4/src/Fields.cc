// Field managers, chord finders and the fourth-order Runge-Kutta stepper.
#include <algorithm>
#include <vector>

#include "G4ChordFinder.hh"
#include "G4ClassicalRK4.hh"
#include "G4Field.hh"
#include "G4FieldManager.hh"
#include "G4FieldManagerStore.hh"
#include "G4Mag_UsualEqRhs.hh"
#include "G4MagneticField.hh"

G4ClassicalRK4::G4ClassicalRK4(G4EquationOfMotion* equation, G4int numberOfVariables)
    : G4MagIntegratorStepper(equation, numberOfVariables) {
  if (numberOfVariables != 6 && numberOfVariables != 8) {
    G4ExceptionDescription d;
    d << "G4ClassicalRK4 integrates 6 or 8 variables, not " << numberOfVariables;
    G4Exception("G4ClassicalRK4::G4ClassicalRK4", "GeomField0001", FatalErrorInArgument, d);
  }
}

void G4ClassicalRK4::DumbStepper(const G4double y[], const G4double dydx[], G4double h, G4double yout[]) {
  const int n = GetNumberOfVariables();
  G4double yt[8], k2[8], k3[8], k4[8];
  for (int i = 0; i < n; ++i) yt[i] = y[i] + 0.5 * h * dydx[i];
  RightHandSide(yt, k2);
  for (int i = 0; i < n; ++i) yt[i] = y[i] + 0.5 * h * k2[i];
  RightHandSide(yt, k3);
  for (int i = 0; i < n; ++i) yt[i] = y[i] + h * k3[i];
  RightHandSide(yt, k4);
  for (int i = 0; i < n; ++i) yout[i] = y[i] + h / 6.0 * (dydx[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
}

void G4ClassicalRK4::Stepper(const G4double y[], const G4double dydx[], G4double h, G4double yout[], G4double yerr[]) {
  const int n = GetNumberOfVariables();
  G4double ymid[8], dmid[8], yfull[8];
  DumbStepper(y, dydx, 0.5 * h, ymid);
  RightHandSide(ymid, dmid);
  DumbStepper(ymid, dmid, 0.5 * h, yout);
  DumbStepper(y, dydx, h, yfull);
  for (int i = 0; i < n; ++i) yerr[i] = yout[i] - yfull[i];
  // Distance of the mid point from the chord.
  const G4ThreeVector a(y[0], y[1], y[2]), b(yout[0], yout[1], yout[2]), m(ymid[0], ymid[1], ymid[2]);
  const G4ThreeVector chord = b - a;
  fDistChord = chord.mag2() > 0 ? ((m - a) - ((m - a).dot(chord) / chord.mag2()) * chord).mag() : (m - a).mag();
}

G4ChordFinder::G4ChordFinder(G4MagneticField* itsMagField, G4double stepMinimum, G4MagIntegratorStepper* pItsStepper)
    : fField(itsMagField), fStepMinimum(stepMinimum), fStepper(pItsStepper) {
  if (!fStepper) {
    fStepper = new G4ClassicalRK4(new G4Mag_UsualEqRhs(itsMagField));
    fOwnsStepper = true;
  }
}

G4ChordFinder::~G4ChordFinder() {
  if (fOwnsStepper) {
    delete fStepper->GetEquationOfMotion();
    delete fStepper;
  }
}

G4FieldManager::G4FieldManager(G4Field* detectorField, G4ChordFinder* pChordFinder, G4bool)
    : fField(detectorField), fChordFinder(pChordFinder) {
  G4FieldManagerStore::GetInstance()->Register(this);
}

G4FieldManager::~G4FieldManager() { G4FieldManagerStore::GetInstance()->DeRegister(this); }

G4bool G4FieldManager::SetDetectorField(G4Field* detectorField) {
  fField = detectorField;
  return true;
}

G4bool G4FieldManager::DoesFieldChangeEnergy() const { return fField && fField->DoesFieldChangeEnergy(); }

G4FieldManagerStore* G4FieldManagerStore::GetInstance() {
  static G4FieldManagerStore* store = new G4FieldManagerStore;  // field managers may outlive statics
  return store;
}

void G4FieldManagerStore::ClearAllChordFindersState() {
  for (G4FieldManager* m : fManagers)
    if (m->GetChordFinder()) m->GetChordFinder()->ResetStepEstimate();
}

void G4FieldManagerStore::DeRegister(G4FieldManager* m) {
  fManagers.erase(std::remove(fManagers.begin(), fManagers.end(), m), fManagers.end());
}
