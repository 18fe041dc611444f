// G4TouchableHistory: the engine's touchable: the path of physical volumes from the world to
// the located volume (owned by the engine's geometry, shared between steps in the same place).
#pragma once

#include <vector>

#include "G4VTouchable.hh"

class G4TouchableHistory : public G4VTouchable {
 public:
  G4TouchableHistory() = default;
  /// `path` runs from the world (index 0) to the located volume; `translation` is the
  /// located volume's world position.
  G4TouchableHistory(std::vector<G4VPhysicalVolume*> path, const G4ThreeVector& translation)
      : fPath(std::move(path)), fTranslation(translation) {}
  G4VPhysicalVolume* GetVolume(G4int depth = 0) const override;
  G4int GetCopyNumber(G4int depth = 0) const override;
  G4int GetHistoryDepth() const override { return fPath.empty() ? 0 : static_cast<G4int>(fPath.size()) - 1; }
  const G4ThreeVector& GetTranslation(G4int depth = 0) const override;
  const std::vector<G4VPhysicalVolume*>& Path() const { return fPath; }

 private:
  std::vector<G4VPhysicalVolume*> fPath;
  G4ThreeVector fTranslation;
};
