// G4Navigator: straight-line navigation for transport processes, on its own navigator of the
// engine's geometry. There is no safety estimate: ComputeStep and ComputeSafety give a safety
// of 0, which callers treat as "the next boundary may be anywhere".
#pragma once

#include "G4ThreeVector.hh"
#include "G4TouchableHandle.hh"
#include <cfloat>

#include "globals.hh"

class G4VPhysicalVolume;
class TGeoNavigator;
namespace g4lite {
class Geometry;
}

class G4Navigator {
 public:
  G4Navigator() = default;
  void SetGeometry(g4lite::Geometry* geometry);
  G4VPhysicalVolume* GetWorldVolume() const;
  /// Distance along `direction` from `point` to the next boundary; when that is beyond
  /// currentProposedStepLength, the proposed length itself (Geant4 returns kInfinity).
  G4double ComputeStep(const G4ThreeVector& point, const G4ThreeVector& direction, G4double currentProposedStepLength,
                       G4double& newSafety);
  G4double ComputeSafety(const G4ThreeVector& point, G4double maxLength = DBL_MAX, G4bool keepState = true);
  void SetGeometricallyLimitedStep() { fGeometryLimited = true; }
  /// Locates `point` (pushed past the boundary along `direction` after a geometry-limited step)
  /// and makes `handle` its touchable (null outside the world).
  void LocateGlobalPointAndUpdateTouchableHandle(const G4ThreeVector& point, const G4ThreeVector& direction,
                                                 G4TouchableHandle& handle, G4bool relativeSearch = true);
  G4VPhysicalVolume* LocateGlobalPointAndSetup(const G4ThreeVector& point, const G4ThreeVector* direction = nullptr,
                                               G4bool relativeSearch = true, G4bool ignoreDirection = true);
  void LocateGlobalPointWithinVolume(const G4ThreeVector& point);
  TGeoNavigator* GeoNavigator() const { return fNav; }

 private:
  g4lite::Geometry* fGeometry = nullptr;
  TGeoNavigator* fNav = nullptr;
  G4bool fGeometryLimited = false;
};
