// G4IonisParamMat: ionisation parameters of one material: mean excitation energy, the
// Sternheimer density-effect parameters derived from the composition, and Birks' constant.
#pragma once

#include "globals.hh"

class G4Material;

class G4IonisParamMat {
 public:
  explicit G4IonisParamMat(const G4Material* material);
  /// Mean excitation energy (MeV units).
  G4double GetMeanExcitationEnergy() const { return fMeanExcitation; }
  void SetMeanExcitationEnergy(G4double value);
  /// Birks' constant kB (length/energy, e.g. 0.1 * mm/MeV); 0 by default.
  G4double GetBirksConstant() const { return fBirks; }
  void SetBirksConstant(G4double value) { fBirks = value; }
  /// Sternheimer parameters: x = log10(beta*gamma); delta(x) = 2 ln10 x - C + a (x1 - x)^m;
  /// from the composition by Sternheimer and Peierls' rules, or tabulated for a few metals.
  G4double GetX0density() const { return fX0; }
  G4double GetX1density() const { return fX1; }
  G4double GetCdensity() const { return fCbar; }
  G4double GetAdensity() const { return fA; }
  G4double GetMdensity() const { return fM; }
  G4double GetPlasmaEnergy() const { return fPlasma; }
  /// Density-effect correction delta at x = log10(beta*gamma).
  G4double DensityCorrection(G4double x) const;

 private:
  void ComputeDensityEffect();
  const G4Material* fMaterial;
  G4double fMeanExcitation;
  G4double fBirks = 0;
  G4double fX0 = 0, fX1 = 0, fCbar = 0, fA = 0, fM = 3, fPlasma = 0, fDelta0 = 0;
};
