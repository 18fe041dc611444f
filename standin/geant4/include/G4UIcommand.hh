// G4UIcommand: a user-interface command "/dir/name" with its parameters, ranges and the
// application states in which it may run. It registers itself with G4UImanager while it
// exists. DoIt checks the parameter values (types, ranges, candidates) and calls the
// messenger; it returns Geant4's codes (0 done, 200 wrong state, 300 out of range, 400 unreadable,
// 500 not a candidate).
#pragma once

#include <memory>
#include <vector>

#include "G4ApplicationState.hh"
#include "G4UIparameter.hh"
#include "globals.hh"

class G4UImessenger;

enum G4UIcommandStatus {
  fCommandSucceeded = 0,
  fCommandNotFound = 100,
  fIllegalApplicationState = 200,
  fParameterOutOfRange = 300,
  fParameterUnreadable = 400,
  fParameterOutOfCandidates = 500,
  fAliasNotFound = 600
};

class G4UIcommand {
 public:
  G4UIcommand(const char* commandPath, G4UImessenger* messenger, G4bool tBB = true);
  virtual ~G4UIcommand();
  G4UIcommand(const G4UIcommand&) = delete;
  G4UIcommand& operator=(const G4UIcommand&) = delete;

  /// Applies the command to `parameterList` (space separated; quoted strings kept whole).
  virtual G4int DoIt(G4String parameterList);
  const G4String& GetCommandPath() const { return fPath; }
  const G4String& GetCommandName() const { return fName; }
  void SetGuidance(const char* g) { fGuidance.push_back(g); }
  const G4String& GetGuidanceLine(G4int i) const { return fGuidance.at(static_cast<size_t>(i)); }
  G4int GetGuidanceEntries() const { return static_cast<G4int>(fGuidance.size()); }
  /// Adds a parameter (owned).
  void SetParameter(G4UIparameter* p) { fParameters.emplace_back(p); }
  G4int GetParameterEntries() const { return static_cast<G4int>(fParameters.size()); }
  G4UIparameter* GetParameter(G4int i) const { return fParameters.at(static_cast<size_t>(i)).get(); }
  /// A range over the parameter names ("x>0 && y<=10").
  void SetRange(const char* rs) { fRange = rs; }
  const G4String& GetRange() const { return fRange; }
  void AvailableForStates(G4ApplicationState s1);
  void AvailableForStates(G4ApplicationState s1, G4ApplicationState s2);
  void AvailableForStates(G4ApplicationState s1, G4ApplicationState s2, G4ApplicationState s3);
  void AvailableForStates(G4ApplicationState s1, G4ApplicationState s2, G4ApplicationState s3, G4ApplicationState s4);
  void AvailableForStates(G4ApplicationState s1, G4ApplicationState s2, G4ApplicationState s3, G4ApplicationState s4,
                          G4ApplicationState s5);
  G4bool IsAvailable() const;
  G4UImessenger* GetMessenger() const { return fMessenger; }
  /// Why the last DoIt failed (empty after success).
  const G4String& GetFailureReason() const { return fFailure; }

  static G4double ConvertToDouble(const char* st);
  static G4int ConvertToInt(const char* st);
  static G4bool ConvertToBool(const char* st);
  static G4ThreeVector ConvertTo3Vector(const char* st);
  static G4double ValueOf(const char* unitName);
  static G4String ConvertToString(G4double value);
  static G4String ConvertToString(G4int value);
  static G4String ConvertToString(G4bool value);

 protected:
  /// Unit category of a trailing unit parameter ("" when none), checked by DoIt.
  G4String fUnitCategory;
  /// Parameter values after defaults are applied (for subclasses).
  std::vector<G4String> fValues;
  G4int fFailureCode = 0;
  G4String fFailure;

 private:
  G4int Check(std::vector<G4String>& tokens);
  G4String fPath, fName, fRange;
  std::vector<G4String> fGuidance;
  std::vector<std::unique_ptr<G4UIparameter>> fParameters;
  std::vector<G4ApplicationState> fStates;
  G4UImessenger* fMessenger;
};
