// G4TransportationManager: the navigator for tracking, the propagator in field, the safety
// helper and the global field manager, for transport processes.
#pragma once

#include <memory>

class G4FieldManager;
class G4Navigator;
class G4PropagatorInField;
class G4SafetyHelper;
namespace g4lite {
class Geometry;
}

class G4TransportationManager {
 public:
  static G4TransportationManager* GetTransportationManager();
  G4Navigator* GetNavigatorForTracking() const { return fNavigator.get(); }
  G4PropagatorInField* GetPropagatorInField() const { return fPropagator.get(); }
  G4SafetyHelper* GetSafetyHelper() const { return fSafety.get(); }
  G4FieldManager* GetFieldManager() const { return fFieldManager.get(); }
  /// Engine-internal: the run manager sets the geometry to navigate.
  void SetGeometry(g4lite::Geometry* geometry);

 private:
  G4TransportationManager();
  std::unique_ptr<G4FieldManager> fFieldManager;
  std::unique_ptr<G4Navigator> fNavigator;
  std::unique_ptr<G4PropagatorInField> fPropagator;
  std::unique_ptr<G4SafetyHelper> fSafety;
};
