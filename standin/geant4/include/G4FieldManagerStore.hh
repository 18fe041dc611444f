// G4FieldManagerStore: every field manager of the process.
#pragma once

#include <vector>

class G4FieldManager;

class G4FieldManagerStore {
 public:
  static G4FieldManagerStore* GetInstance();
  /// Forgets the state of every chord finder (start of a track).
  void ClearAllChordFindersState();
  void Register(G4FieldManager* m) { fManagers.push_back(m); }
  void DeRegister(G4FieldManager* m);
  size_t size() const { return fManagers.size(); }

 private:
  std::vector<G4FieldManager*> fManagers;
};
