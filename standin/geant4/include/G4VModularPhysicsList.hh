// G4VModularPhysicsList: a physics list made of physics constructors (owned).
#pragma once

#include <memory>
#include <vector>

#include "G4VPhysicsConstructor.hh"
#include "G4VUserPhysicsList.hh"
#include "globals.hh"

class G4VModularPhysicsList : public G4VUserPhysicsList {
 public:
  G4VModularPhysicsList() = default;
  ~G4VModularPhysicsList() override = default;
  void ConstructParticle() override;
  void ConstructProcess() override;
  /// Adds a constructor (owned); one with the name of a registered one is refused with a warning.
  void RegisterPhysics(G4VPhysicsConstructor* physics);
  const G4VPhysicsConstructor* GetPhysics(G4int index) const;
  const G4VPhysicsConstructor* GetPhysics(const G4String& name) const;
  G4int GetNumberOfPhysics() const { return static_cast<G4int>(fConstructors.size()); }
  void RemovePhysics(const G4String& name);

 private:
  std::vector<std::unique_ptr<G4VPhysicsConstructor>> fConstructors;
};
