// G4UIdirectory: a command directory ("/monopole/") with its guidance.
#pragma once

#include "G4UIcommand.hh"

class G4UIdirectory : public G4UIcommand {
 public:
  explicit G4UIdirectory(const char* path, G4bool commandsToBeBroadcasted = true)
      : G4UIcommand(path, nullptr, commandsToBeBroadcasted) {}
  G4int DoIt(G4String) override { return fCommandNotFound; }
};
