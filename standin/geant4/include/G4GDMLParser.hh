// G4GDMLParser: reads a GDML file into the engine's geometry through the project's GDML
// reader (always strict, so `validate` changes nothing). The geometry (volumes, materials,
// touchables) lives until the end of the process, so its volumes outlive the parser.
#pragma once

#include "globals.hh"

class G4LogicalVolume;
class G4VPhysicalVolume;
namespace g4lite {
class Geometry;
}

class G4GDMLParser {
 public:
  G4GDMLParser() = default;
  /// Reads `filename`; a file that cannot be read is a fatal G4Exception naming it and the
  /// reader's message. With the overlap check on, siblings whose boxes overlap are reported
  /// as warnings naming both nodes.
  void Read(const G4String& filename, G4bool validate = true);
  /// The world of the last file read (nullptr before).
  G4VPhysicalVolume* GetWorldVolume(const G4String& setupName = "Default") const;
  G4LogicalVolume* GetVolume(const G4String& name) const;
  void SetOverlapCheck(G4bool check) { fOverlapCheck = check; }
  /// Number of overlaps the last check reported.
  G4int GetOverlapCount() const { return fOverlaps; }

 private:
  g4lite::Geometry* fGeometry = nullptr;
  G4bool fOverlapCheck = false;
  G4int fOverlaps = 0;
};
