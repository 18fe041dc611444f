// G4UIparameter: one parameter of a command: name, type ('d' double, 'i' integer, 'b' boolean,
// 's' string), omittable with a default, an optional range ("mass>0.") and candidates.
#pragma once

#include "globals.hh"

class G4UIparameter {
 public:
  G4UIparameter() = default;
  G4UIparameter(const char* name, char type, G4bool omittable) : fName(name), fType(type), fOmittable(omittable) {}
  explicit G4UIparameter(char type) : fType(type) {}
  void SetParameterName(const char* name) { fName = name; }
  const G4String& GetParameterName() const { return fName; }
  char GetParameterType() const { return fType; }
  void SetParameterType(char t) { fType = t; }
  void SetGuidance(const char* g) { fGuidance = g; }
  const G4String& GetParameterGuidance() const { return fGuidance; }
  void SetOmittable(G4bool o) { fOmittable = o; }
  G4bool IsOmittable() const { return fOmittable; }
  void SetDefaultValue(const char* v) { fDefault = v; }
  void SetDefaultValue(G4int v) { fDefault = std::to_string(v); }
  void SetDefaultValue(G4double v);
  const G4String& GetDefaultValue() const { return fDefault; }
  void SetParameterRange(const char* range) { fRange = range; }
  const G4String& GetParameterRange() const { return fRange; }
  /// Space-separated allowed values.
  void SetParameterCandidates(const char* c) { fCandidates = c; }
  const G4String& GetParameterCandidates() const { return fCandidates; }
  void SetCurrentAsDefault(G4bool) {}

 private:
  G4String fName, fGuidance, fDefault, fRange, fCandidates;
  char fType = 's';
  G4bool fOmittable = false;
};
