// G4ProductionCutsTable: the material-cuts couples of the engine (one per material with the
// default cuts, made when the run manager initialises).
#pragma once

#include <memory>
#include <vector>

#include "G4MaterialCutsCouple.hh"
#include "globals.hh"

class G4ProductionCutsTable {
 public:
  static G4ProductionCutsTable* GetProductionCutsTable();
  /// The couple of (material, cuts), nullptr when there is none.
  G4MaterialCutsCouple* GetMaterialCutsCouple(const G4Material* material, const G4ProductionCuts* cuts) const;
  /// The couple of `material` with the default cuts, made on first request.
  G4MaterialCutsCouple* GetOrMakeCouple(const G4Material* material);
  G4ProductionCuts* GetDefaultProductionCuts() { return &fDefaultCuts; }
  size_t GetTableSize() const { return fCouples.size(); }
  const G4MaterialCutsCouple* GetMaterialCutsCouple(G4int i) const { return fCouples.at(static_cast<size_t>(i)).get(); }
  /// Energy threshold (MeV) of cut kind `index` in `material` from the default range cut.
  G4double ConvertRangeToEnergy(G4int index, const G4Material* material, G4double range) const;

 private:
  G4ProductionCuts fDefaultCuts;
  std::vector<std::unique_ptr<G4MaterialCutsCouple>> fCouples;
};
