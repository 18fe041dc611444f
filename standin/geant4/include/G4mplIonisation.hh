// G4mplIonisation: ionisation by a magnetic monopole of magnetic charge g = magCharge positron
// charges (the particle definition's MagneticCharge(); one Dirac charge is 0.5 / alpha, about
// 68.5): Ahlen's stopping power
//   dE/dx = 2 pi r_e^2 m_e c^2 n_e g^2 [ln(2 m_e c^2 beta^2 gamma^2 / I) + K(g)/2 - 1/2 - delta/2 - B(g)]
// (K = 0.406 for one Dirac charge, 0.346 above; B = 0.248, 0.672, 1.022, 1.243 for 1-4 Dirac
// charges, n = g * 2 alpha rounded),
// taken at beta*gamma >= 0.1 below which it is held at that value times beta*gamma/0.1.
#pragma once

#include "G4VEnergyLossProcess.hh"

class G4mplIonisation : public G4VEnergyLossProcess {
 public:
  explicit G4mplIonisation(G4double magCharge = 0.0, const G4String& name = "mplIoni")
      : G4VEnergyLossProcess(name), fMagCharge(magCharge) {}
  G4double StoppingPower(const G4Track& track, G4double T) const override;
  G4double GetMagneticCharge() const { return fMagCharge; }

 private:
  G4double fMagCharge;
};
