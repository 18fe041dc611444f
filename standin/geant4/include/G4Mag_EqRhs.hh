// G4Mag_EqRhs: the equations of a charged particle in a magnetic field; FCof() = charge (eplus)
// times c_light, so dp/ds = FCof / p (p x B).
#pragma once

#include "G4EquationOfMotion.hh"
#include "G4MagneticField.hh"
#include "G4PhysicalConstants.hh"

class G4Mag_EqRhs : public G4EquationOfMotion {
 public:
  explicit G4Mag_EqRhs(G4MagneticField* field) : G4EquationOfMotion(field) {}
  void SetChargeMomentumMass(G4double particleCharge, G4double, G4double) override {
    fCof = particleCharge * CLHEP::eplus * CLHEP::c_light;
  }
  G4double FCof() const { return fCof; }

 private:
  G4double fCof = 0;
};
