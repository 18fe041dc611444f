// G4ProcessVector: an ordered list of processes (not owning).
#pragma once

#include <vector>

#include "globals.hh"

class G4VProcess;

class G4ProcessVector {
 public:
  G4int size() const { return static_cast<G4int>(fList.size()); }
  G4int entries() const { return size(); }
  G4VProcess* operator[](G4int i) const { return fList.at(static_cast<size_t>(i)); }
  G4VProcess* operator()(G4int i) const { return (*this)[i]; }
  void insert(G4VProcess* p) { fList.push_back(p); }
  void insertAt(G4int i, G4VProcess* p) { fList.insert(fList.begin() + i, p); }
  G4bool contains(const G4VProcess* p) const;
  G4int index(const G4VProcess* p) const;
  void clear() { fList.clear(); }

 private:
  std::vector<G4VProcess*> fList;
};
