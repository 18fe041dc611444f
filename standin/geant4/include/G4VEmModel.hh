// G4VEmModel: an electromagnetic model attached to an energy-loss process (kept by name only;
// the engine's processes use their own formulas).
#pragma once

#include "globals.hh"

class G4VEmModel {
 public:
  explicit G4VEmModel(const G4String& name) : fName(name) {}
  virtual ~G4VEmModel() = default;
  const G4String& GetName() const { return fName; }

 private:
  G4String fName;
};
