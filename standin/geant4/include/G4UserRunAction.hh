#pragma once

class G4Run;

class G4UserRunAction {
 public:
  G4UserRunAction() = default;
  virtual ~G4UserRunAction() = default;
  virtual G4Run* GenerateRun() { return nullptr; }
  virtual void BeginOfRunAction(const G4Run*) {}
  virtual void EndOfRunAction(const G4Run*) {}
};
