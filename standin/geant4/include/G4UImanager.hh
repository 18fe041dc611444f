// G4UImanager: applies user-interface commands and macro files. Built-in commands:
// /control/verbose, /control/execute, /run/verbose, /event/verbose, /tracking/verbose,
// /run/setCut <value> <unit>, /run/initialize; further commands exist while their messengers do.
// Macro files are input: they are found on FW_SEARCH_PATH only, nest at most 8 deep, and
// lines and files are size-capped; /control/shell, /control/getEnv, /control/macroPath and
// any unknown or failing command stop the macro with a fatal G4Exception naming the file,
// the line and the reason.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "globals.hh"

class G4UIcommand;

class G4UImanager {
 public:
  static G4UImanager* GetUIpointer();
  /// Applies one command line; returns 0 on success or Geant4's failure code (100 not found,
  /// 200 wrong state, 300 out of range, 400 unreadable, 500 not a candidate), printing why.
  G4int ApplyCommand(const G4String& aCommand);
  G4int ApplyCommand(const char* aCommand) { return ApplyCommand(G4String(aCommand)); }
  /// Runs a macro file found on FW_SEARCH_PATH (see above).
  void ExecuteMacroFile(const char* fileName);
  G4String GetCurrentValues(const char* aCommand);
  void SetVerboseLevel(G4int v) { fVerbose = v; }
  G4int GetVerboseLevel() const { return fVerbose; }
  /// Why the last ApplyCommand failed (empty after success).
  const G4String& GetLastFailure() const { return fLastFailure; }
  G4UIcommand* FindCommand(const G4String& path) const;

  // Called by G4UIcommand's constructor and destructor.
  void AddNewCommand(G4UIcommand* command);
  void RemoveCommand(G4UIcommand* command);

  static constexpr int kMaxMacroDepth = 8;
  static constexpr size_t kMaxLineLength = 4096;
  static constexpr size_t kMaxMacroBytes = 1u << 20;

 private:
  G4UImanager();
  ~G4UImanager();
  G4int BuiltIn(const G4String& path, const G4String& parameters, bool& handled);
  std::string ResolveMacro(const std::string& name, std::string& error) const;
  std::map<std::string, G4UIcommand*> fCommands;
  G4int fVerbose = 0;
  int fDepth = 0;
  G4String fLastFailure;
};
