// The magnetic monopole's particle definition ("monopole", PDG 42): made once per process with
// the requested mass and charges; the magnetic charge is n Dirac charges (n × 0.5 / α positron
// charges).
#pragma once

#include "G4ParticleDefinition.hh"

namespace g4ox {

class OnyxG4Monopole : public G4ParticleDefinition {
public:
  /// The definition; made on the first call (mass in MeV, magnetic charge number, electric
  /// charge in positron charges), later calls return it unchanged.
  static OnyxG4Monopole* MonopoleDefinition(G4double mass, G4double mCharge, G4double eCharge);
  /// The definition, made as 100 GeV, one Dirac charge, no electric charge when none exists.
  static OnyxG4Monopole* Monopole();
  /// Magnetic charge in positron charges.
  static G4double MagneticCharge() { return magCharge; }

  static constexpr G4double kFineStructure = 0.007297352536796449;

private:
  OnyxG4Monopole(const G4String& name, G4double mass, G4double width, G4double charge, G4int iSpin, G4int iParity,
                 G4int iConjugation, G4int iIsospin, G4int iIsospin3, G4int gParity, const G4String& pType,
                 G4int lepton, G4int baryon, G4int encoding, G4bool stable, G4double lifetime);
  ~OnyxG4Monopole() override = default;

  static OnyxG4Monopole* theMonopole;
  static G4double magCharge;
};

}  // namespace g4ox
