// The engine's geometry: its own TGeoManager read from the GDML file (never gGeoManager), its
// own navigator, and the Geant4-side objects made once per geometry node, volume and material.
// Geometries live until the end of the process, so volumes and touchables handed out stay valid.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "G4TouchableHistory.hh"

class G4LogicalVolume;
class G4Material;
class G4VPhysicalVolume;
class TGeoManager;
class TGeoMaterial;
class TGeoNavigator;
class TGeoNode;
class TGeoVolume;

namespace g4lite {

class Geometry {
 public:
  /// Reads `file`; nullptr and `error` set on failure.
  static Geometry* Load(const std::string& file, std::string& error);
  /// The geometry whose world volume is `world`, nullptr if none.
  static Geometry* FromWorld(const G4VPhysicalVolume* world);
  ~Geometry();

  const std::string& FileName() const { return fFile; }
  TGeoManager* Manager() const { return fManager.get(); }
  /// The engine's navigator (not the manager's current one).
  TGeoNavigator* Navigator() const { return fNavigator; }
  G4VPhysicalVolume* World() const { return fWorld; }
  G4VPhysicalVolume* PhysicalVolume(const TGeoNode* node) const;
  G4LogicalVolume* LogicalVolume(const std::string& name) const;
  /// The touchable of the navigator's current location (made once per distinct path);
  /// nullptr when the navigator is outside the world.
  G4TouchableHistory* Touchable(const TGeoNavigator* nav);
  /// Material of the navigator's current volume.
  G4Material* CurrentMaterial(const TGeoNavigator* nav) const;
  /// Reports every pair of sibling placements whose bounding boxes overlap by more than
  /// `tolerance` (cm), as warnings naming both nodes; returns the count.
  int CheckOverlaps(double tolerance = 1e-7) const;
  const std::vector<G4Material*>& Materials() const { return fMaterials; }
  /// Gives every logical volume the couple of its material with the default cuts.
  void AssignCouples();

 private:
  Geometry() = default;
  void Build();

  std::string fFile;
  std::unique_ptr<TGeoManager> fManager;
  TGeoNavigator* fNavigator = nullptr;
  G4VPhysicalVolume* fWorld = nullptr;
  std::vector<std::unique_ptr<G4LogicalVolume>> fLogical;
  std::vector<std::unique_ptr<G4VPhysicalVolume>> fPhysical;
  std::unordered_map<const TGeoNode*, G4VPhysicalVolume*> fNodeMap;
  std::unordered_map<const TGeoVolume*, G4LogicalVolume*> fVolumeMap;
  std::unordered_map<std::string, G4LogicalVolume*> fVolumeByName;
  std::vector<G4Material*> fMaterials;
  // Touchables in a tree of the located paths: one node per path, its daughters indexed by the
  // placement's position in its mother volume. A look-up starts from the path found last (on a
  // boundary crossing the track's own volume), climbs to the deepest level both paths share and
  // descends the levels that differ, so it touches only nodes just used.
  struct PathNode {
    const TGeoNode* node;
    PathNode* mother;
    int level;
    G4TouchableHistory* touchable;      // made when the path is first located
    std::vector<PathNode*> daughters;   // by TGeoNode::GetIndex(), sized on first descent
  };
  PathNode* Daughter(PathNode* mother, const TGeoNode* node);
  std::deque<PathNode> fPathNodes;
  PathNode* fLastPath = nullptr;
  std::vector<std::unique_ptr<G4TouchableHistory>> fTouchables;
};

}  // namespace g4lite
