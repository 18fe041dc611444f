// G4LogicalVolume: one per volume of the engine's geometry (same names), with its material.
// The engine's geometry owns it.
#pragma once

#include <vector>

#include "globals.hh"

class G4Material;
class G4MaterialCutsCouple;
class G4VPhysicalVolume;
class G4VSensitiveDetector;
class TGeoVolume;

class G4LogicalVolume {
 public:
  G4LogicalVolume(const G4String& name, G4Material* material, const TGeoVolume* volume = nullptr)
      : fName(name), fMaterial(material), fVolume(volume) {}
  const G4String& GetName() const { return fName; }
  G4Material* GetMaterial() const { return fMaterial; }
  G4VSensitiveDetector* GetSensitiveDetector() const { return nullptr; }
  const G4MaterialCutsCouple* GetMaterialCutsCouple() const { return fCouple; }
  void SetMaterialCutsCouple(const G4MaterialCutsCouple* couple) { fCouple = couple; }
  size_t GetNoDaughters() const { return fDaughters.size(); }
  G4VPhysicalVolume* GetDaughter(G4int i) const { return fDaughters.at(static_cast<size_t>(i)); }
  void AddDaughter(G4VPhysicalVolume* pv) { fDaughters.push_back(pv); }
  /// The geometry volume behind this one (engine-internal).
  const TGeoVolume* GetGeoVolume() const { return fVolume; }

 private:
  G4String fName;
  G4Material* fMaterial;
  const TGeoVolume* fVolume;
  const G4MaterialCutsCouple* fCouple = nullptr;
  std::vector<G4VPhysicalVolume*> fDaughters;
};
