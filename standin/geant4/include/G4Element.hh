// G4Element: a chemical element (Z, molar mass A in the engine's units, g/mole = CLHEP::g/mole).
// Elements live for the whole process in a static table.
#pragma once

#include <vector>

#include "globals.hh"

class G4Element {
 public:
  G4Element(const G4String& name, const G4String& symbol, G4double zeff, G4double aeff);
  const G4String& GetName() const { return fName; }
  const G4String& GetSymbol() const { return fSymbol; }
  G4double GetZ() const { return fZ; }
  G4int GetZasInt() const { return static_cast<G4int>(std::lround(fZ)); }
  /// Molar mass (g/mole in CLHEP units).
  G4double GetA() const { return fA; }
  /// Atomic mass number (nucleons), the rounded molar mass in g/mole.
  G4double GetN() const;
  size_t GetIndex() const { return fIndex; }
  static const std::vector<G4Element*>& GetElementTable();
  /// The first element named `name`, nullptr (with a warning when asked) if none.
  static G4Element* GetElement(const G4String& name, G4bool warning = true);

 private:
  G4String fName, fSymbol;
  G4double fZ, fA;
  size_t fIndex;
};
