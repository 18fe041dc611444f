// G4StepLimiter: the user step limit (none is set in this engine, so it never limits).
#pragma once

#include "G4VProcess.hh"

class G4StepLimiter : public G4VProcess {
 public:
  explicit G4StepLimiter(const G4String& name = "StepLimiter") : G4VProcess(name, fGeneral) {}
};
