// G4UnitDefinition: unit names and symbols by category, for macro commands with units.
#pragma once

#include <string>

#include "globals.hh"

class G4UnitDefinition {
 public:
  /// Value of a unit by name or symbol ("MeV", "megaelectronvolt", "tesla", "T", "cm" ...);
  /// a G4Exception (FatalErrorInArgument) for an unknown name.
  static G4double GetValueOf(const G4String& name);
  /// Category of a unit ("Energy", "Length", "Magnetic flux density", ...), "None" if unknown.
  static G4String GetCategory(const G4String& name);
  /// True when the unit is known.
  static G4bool IsUnit(const G4String& name);
};
