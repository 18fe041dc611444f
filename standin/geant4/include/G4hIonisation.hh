// G4hIonisation: ionisation by a registered charged particle: the engine's restricted Bethe
// stopping power scaled by mass and charge.
#pragma once

#include "G4VEnergyLossProcess.hh"

class G4hIonisation : public G4VEnergyLossProcess {
 public:
  explicit G4hIonisation(const G4String& name = "hIoni") : G4VEnergyLossProcess(name) {}
  G4double StoppingPower(const G4Track& track, G4double T) const override;
};
