// Registry of extra physics constructors by name ("g4ox::OnyxG4MonopolePhysics"): libraries
// register a creator when they load (PHYSICSREG3); the driver adds the constructors a physics-list
// name asks for ("QGSP_BERT+g4ox::OnyxG4MonopolePhysics").
#pragma once

#include <string>
#include <utility>
#include <vector>

class G4VPhysicsConstructor;

namespace g4b {

using PhysProcCtorFuncPtr_t = G4VPhysicsConstructor* (*)();

class G4PhysicsProcessFactorySingleton {
public:
  static G4PhysicsProcessFactorySingleton& Instance();
  /// Registers `creator` under `name`; a name already registered is refused (logged, false).
  bool RegisterCreator(std::string name, PhysProcCtorFuncPtr_t creator, bool* status);
  /// A new constructor (owned by the caller), nullptr when unknown.
  G4VPhysicsConstructor* GetPhysicsProcess(std::string const& name);
  /// Registered names in registration order.
  const std::vector<std::string>& AvailablePhysicsProcesses() const { return fNames; }

private:
  G4PhysicsProcessFactorySingleton() = default;
  std::vector<std::string> fNames;
  std::vector<std::pair<std::string, PhysProcCtorFuncPtr_t>> fCreators;
};

}  // namespace g4b

/// Registers physics constructor nspace::clss under "nspace::clss" when its library loads.
#define PHYSICSREG3(nspace, clss, fqname)                                                            \
  namespace {                                                                                          \
  G4VPhysicsConstructor* fqname##_physics_ctor() { return new nspace::clss(); }                        \
  bool fqname##_physics_registered = false;                                                            \
  const bool fqname##_physics_reg = g4b::G4PhysicsProcessFactorySingleton::Instance().RegisterCreator( \
      #nspace "::" #clss, &fqname##_physics_ctor, &fqname##_physics_registered);                        \
  }
