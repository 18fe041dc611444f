// G4SafetyHelper: the last safety sphere handed over by the transport process.
#pragma once

#include "G4ThreeVector.hh"
#include "globals.hh"

class G4SafetyHelper {
 public:
  void SetCurrentSafety(G4double safety, const G4ThreeVector& point) {
    fSafety = safety;
    fPoint = point;
  }
  G4double GetCurrentSafety() const { return fSafety; }
  const G4ThreeVector& GetCurrentPoint() const { return fPoint; }

 private:
  G4double fSafety = 0;
  G4ThreeVector fPoint;
};
