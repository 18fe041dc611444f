// G4UIcmdWithADoubleAndUnit: a command with a double and its unit ("1 tesla", "500 GeV"); the
// unit must be of the command's category. GetNewDoubleValue gives the value in the engine's
// units.
#pragma once

#include "G4UIcommand.hh"

class G4UIcmdWithADoubleAndUnit : public G4UIcommand {
 public:
  G4UIcmdWithADoubleAndUnit(const char* path, G4UImessenger* messenger);
  void SetParameterName(const char* name, G4bool omittable, G4bool currentAsDefault = false);
  void SetDefaultValue(G4double v);
  void SetUnitCategory(const char* category);
  void SetDefaultUnit(const char* unit);
  void SetUnitCandidates(const char* candidates) { GetParameter(1)->SetParameterCandidates(candidates); }
  /// The value of "<number> <unit>" in the engine's units (a missing unit counts as 1).
  static G4double GetNewDoubleValue(const char* paramString);
  static G4double GetNewUnitValue(const char* paramString);
};
