// G4MagIntegratorStepper: one integration step of an equation of motion.
#pragma once

#include "G4EquationOfMotion.hh"
#include "globals.hh"

class G4MagIntegratorStepper {
 public:
  G4MagIntegratorStepper(G4EquationOfMotion* equation, G4int numberOfVariables = 6, G4int numStateVariables = 12)
      : fEquation(equation), fNvar(numberOfVariables), fNstate(std::max(numStateVariables, numberOfVariables)) {}
  virtual ~G4MagIntegratorStepper() = default;
  /// Advances y (with derivatives dydx) by path length h into yout; yerr estimates the error.
  virtual void Stepper(const G4double y[], const G4double dydx[], G4double h, G4double yout[], G4double yerr[]) = 0;
  virtual G4double DistChord() const = 0;
  virtual G4int IntegratorOrder() const = 0;
  void RightHandSide(const G4double y[], G4double dydx[]) const { fEquation->RightHandSide(y, dydx); }
  G4EquationOfMotion* GetEquationOfMotion() const { return fEquation; }
  void SetEquationOfMotion(G4EquationOfMotion* e) { fEquation = e; }
  G4int GetNumberOfVariables() const { return fNvar; }
  G4int GetNumberOfStateVariables() const { return fNstate; }

 private:
  G4EquationOfMotion* fEquation;
  G4int fNvar, fNstate;
};
