#pragma once

#include "globals.hh"

class G4VEmFluctuationModel {
 public:
  explicit G4VEmFluctuationModel(const G4String& name) : fName(name) {}
  virtual ~G4VEmFluctuationModel() = default;
  const G4String& GetName() const { return fName; }

 private:
  G4String fName;
};
