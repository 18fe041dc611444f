// G4UImessenger: the owner of user-interface commands; the manager calls SetNewValue when one
// of its commands is applied with valid parameters.
#pragma once

#include "globals.hh"

class G4UIcommand;

class G4UImessenger {
 public:
  G4UImessenger() = default;
  virtual ~G4UImessenger() = default;
  virtual void SetNewValue(G4UIcommand* command, G4String newValue);
  virtual G4String GetCurrentValue(G4UIcommand* command);
};
