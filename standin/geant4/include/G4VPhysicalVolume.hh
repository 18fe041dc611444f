// G4VPhysicalVolume: one placement of a logical volume in its mother, one per node of the
// engine's geometry; GetName() is the node name (e.g. "vCellV_7"). The geometry owns it.
#pragma once

#include "G4ThreeVector.hh"
#include "globals.hh"

class G4LogicalVolume;
class TGeoNode;

class G4VPhysicalVolume {
 public:
  G4VPhysicalVolume(const G4String& name, G4LogicalVolume* logical, G4LogicalVolume* mother, G4int copyNo,
                    const G4ThreeVector& translation, const TGeoNode* node = nullptr)
      : fName(name), fLogical(logical), fMother(mother), fCopyNo(copyNo), fTranslation(translation), fNode(node) {}
  virtual ~G4VPhysicalVolume() = default;
  const G4String& GetName() const { return fName; }
  G4LogicalVolume* GetLogicalVolume() const { return fLogical; }
  G4LogicalVolume* GetMotherLogical() const { return fMother; }
  G4int GetCopyNo() const { return fCopyNo; }
  /// Position in the mother's frame (mm).
  const G4ThreeVector& GetTranslation() const { return fTranslation; }
  G4ThreeVector GetObjectTranslation() const { return fTranslation; }
  /// The geometry node behind this one (engine-internal).
  const TGeoNode* GetGeoNode() const { return fNode; }

 private:
  G4String fName;
  G4LogicalVolume* fLogical;
  G4LogicalVolume* fMother;
  G4int fCopyNo;
  G4ThreeVector fTranslation;
  const TGeoNode* fNode;
};
