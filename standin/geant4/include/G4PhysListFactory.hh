// G4PhysListFactory: the engine's one physics under the reference-list names it answers to
// ("QGSP_BERT" and the aliases of docs/transport-engine.md).
#pragma once

#include <vector>

#include "globals.hh"

class G4VModularPhysicsList;

class G4PhysListFactory {
 public:
  G4PhysListFactory() = default;
  /// A new list (owned by the caller, usually handed to the run manager); nullptr (with a
  /// message) for a name the engine does not answer to.
  G4VModularPhysicsList* GetReferencePhysList(const G4String& name);
  G4bool IsReferencePhysList(const G4String& name) const;
  const std::vector<G4String>& AvailablePhysLists() const;
  void SetVerbose(G4int v) { fVerbose = v; }

 private:
  G4int fVerbose = 0;
};
