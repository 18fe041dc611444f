// G4VTouchable: a located volume with its full history of mothers. Depth 0 is the volume
// itself, depth 1 its mother, ..., GetHistoryDepth() the world.
#pragma once

#include "G4ThreeVector.hh"
#include "globals.hh"

class G4VPhysicalVolume;

class G4VTouchable {
 public:
  virtual ~G4VTouchable() = default;
  virtual G4VPhysicalVolume* GetVolume(G4int depth = 0) const = 0;
  virtual G4int GetCopyNumber(G4int depth = 0) const = 0;
  virtual G4int GetReplicaNumber(G4int depth = 0) const { return GetCopyNumber(depth); }
  virtual G4int GetHistoryDepth() const = 0;
  /// World position of the volume at `depth` (mm).
  virtual const G4ThreeVector& GetTranslation(G4int depth = 0) const = 0;
};
