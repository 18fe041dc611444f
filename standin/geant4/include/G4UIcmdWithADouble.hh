// G4UIcmdWithADouble: a command with one double parameter.
#pragma once

#include "G4UIcommand.hh"

class G4UIcmdWithADouble : public G4UIcommand {
 public:
  G4UIcmdWithADouble(const char* path, G4UImessenger* messenger);
  void SetParameterName(const char* name, G4bool omittable, G4bool currentAsDefault = false);
  void SetDefaultValue(G4double v);
  static G4double GetNewDoubleValue(const char* paramString) { return ConvertToDouble(paramString); }
};
