// G4ClassicalRK4: the fourth-order Runge-Kutta method on 6 or 8 variables; the error estimate
// compares one full step with two half steps.
#pragma once

#include "G4MagIntegratorStepper.hh"

class G4ClassicalRK4 : public G4MagIntegratorStepper {
 public:
  explicit G4ClassicalRK4(G4EquationOfMotion* equation, G4int numberOfVariables = 6);
  void Stepper(const G4double y[], const G4double dydx[], G4double h, G4double yout[], G4double yerr[]) override;
  /// One plain RK4 step.
  void DumbStepper(const G4double y[], const G4double dydx[], G4double h, G4double yout[]);
  G4double DistChord() const override { return fDistChord; }
  G4int IntegratorOrder() const override { return 4; }

 private:
  G4double fDistChord = 0;
};
