// G4Mag_UsualEqRhs: Lorentz force on a charged particle: dx/ds = p/|p|, dp/ds = FCof/|p| (p x B).
#pragma once

#include <cmath>

#include "G4Mag_EqRhs.hh"

class G4Mag_UsualEqRhs : public G4Mag_EqRhs {
 public:
  explicit G4Mag_UsualEqRhs(G4MagneticField* field) : G4Mag_EqRhs(field) {}
  void EvaluateRhsGivenB(const G4double y[], const G4double B[3], G4double dydx[]) const override {
    const G4double p = std::sqrt(y[3] * y[3] + y[4] * y[4] + y[5] * y[5]);
    const G4double inv = p > 0 ? 1.0 / p : 0.0, cof = FCof() * inv;
    dydx[0] = y[3] * inv;
    dydx[1] = y[4] * inv;
    dydx[2] = y[5] * inv;
    dydx[3] = cof * (y[4] * B[2] - y[5] * B[1]);
    dydx[4] = cof * (y[5] * B[0] - y[3] * B[2]);
    dydx[5] = cof * (y[3] * B[1] - y[4] * B[0]);
  }
};
