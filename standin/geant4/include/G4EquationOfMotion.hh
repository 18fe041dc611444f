// G4EquationOfMotion: dy/ds of a particle state in a field. The state y holds position (mm) and
// momentum (MeV/c) in y[0..5]; 8-variable steppers also carry y[6], y[7] (derivative of the
// laboratory time with path length in y[7] by convention).
#pragma once

#include "G4Field.hh"
#include "globals.hh"

class G4EquationOfMotion {
 public:
  explicit G4EquationOfMotion(G4Field* field) : itsField(field) {}
  virtual ~G4EquationOfMotion() = default;
  virtual void EvaluateRhsGivenB(const G4double y[], const G4double B[3], G4double dydx[]) const = 0;
  virtual void SetChargeMomentumMass(G4double particleCharge, G4double MomentumXc, G4double MassXc2) = 0;
  /// Evaluates the field at y's position (and time y[7] is not used) and the derivatives.
  void RightHandSide(const G4double y[], G4double dydx[]) const {
    G4double B[3];
    GetFieldValue(y, B);
    EvaluateRhsGivenB(y, B, dydx);
  }
  void GetFieldValue(const G4double y[], G4double field[]) const {
    const G4double point[4] = {y[0], y[1], y[2], 0.0};
    itsField->GetFieldValue(point, field);
  }
  G4Field* GetFieldObj() const { return itsField; }
  void SetFieldObj(G4Field* f) { itsField = f; }

 private:
  G4Field* itsField;
};
