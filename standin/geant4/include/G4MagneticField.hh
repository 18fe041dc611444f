#pragma once

#include "G4Field.hh"

class G4MagneticField : public G4Field {
 public:
  G4bool DoesFieldChangeEnergy() const override { return false; }
};
