// G4Field: a field given at a point (x, y, z, t).
#pragma once

#include "globals.hh"

class G4Field {
 public:
  virtual ~G4Field() = default;
  /// Field value at Point[0..3] = (x, y, z, t) into fieldArr (Bx, By, Bz for magnetic fields).
  virtual void GetFieldValue(const G4double Point[4], G4double* fieldArr) const = 0;
  virtual G4bool DoesFieldChangeEnergy() const = 0;
};
