// G4mplIonisationWithDeltaModel: the monopole ionisation model object (energy loss and
// fluctuation model in one; the loss itself is G4mplIonisation's).
#pragma once

#include "G4VEmFluctuationModel.hh"
#include "G4VEmModel.hh"

class G4mplIonisationWithDeltaModel : public G4VEmModel, public G4VEmFluctuationModel {
 public:
  explicit G4mplIonisationWithDeltaModel(G4double magCharge, const G4String& name = "mplIonisationWithDelta")
      : G4VEmModel(name), G4VEmFluctuationModel(name), fMagCharge(magCharge) {}
  G4double GetMagneticCharge() const { return fMagCharge; }

 private:
  G4double fMagCharge;
};
