#include "g4onyx/OnyxG4Monopole.h"

#include "G4ios.hh"

namespace g4ox {

OnyxG4Monopole* OnyxG4Monopole::theMonopole = nullptr;
G4double OnyxG4Monopole::magCharge = 0.0;

OnyxG4Monopole::OnyxG4Monopole(const G4String& name, G4double mass, G4double width, G4double charge, G4int iSpin,
                               G4int iParity, G4int iConjugation, G4int iIsospin, G4int iIsospin3, G4int gParity,
                               const G4String& pType, G4int lepton, G4int baryon, G4int encoding, G4bool stable,
                               G4double lifetime)
    : G4ParticleDefinition(name, mass, width, charge, iSpin, iParity, iConjugation, iIsospin, iIsospin3, gParity, pType,
                           lepton, baryon, encoding, stable, lifetime, nullptr) {}

OnyxG4Monopole* OnyxG4Monopole::MonopoleDefinition(G4double mass, G4double mCharge, G4double eCharge) {
  if (theMonopole) return theMonopole;
  magCharge = mCharge * 0.5 / kFineStructure;
  // The particle table keeps the definition for the rest of the process.
  theMonopole = new OnyxG4Monopole("monopole", mass, 0.0, eCharge, 0, 0, 0, 0, 0, 0, "boson", 0, 0, 42, true, -1.0);
  G4cout << "Monopole is created: m(GeV)= " << theMonopole->GetPDGMass() / 1000
         << " Qel= " << theMonopole->GetPDGCharge() << " Qmag= " << magCharge << " PDG=" << 42 << G4endl;
  return theMonopole;
}

OnyxG4Monopole* OnyxG4Monopole::Monopole() {
  if (!theMonopole) MonopoleDefinition(100000.0, 1.0, 0.0);
  return theMonopole;
}

}  // namespace g4ox
