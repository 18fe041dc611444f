// TGeoElement: a chemical element of the geometry's materials (owned by the geometry manager).
#pragma once

#include "TNamed.h"

class TGeoElement : public TNamed {
 public:
  TGeoElement() = default;
  /// Element `name` (title = formula) of atomic number z and molar mass a (g/mole).
  TGeoElement(const char* name, const char* title, Int_t z, Double_t a);
  ~TGeoElement() override = default;

  Int_t GetZ() const { return fZ; }
  /// Number of nucleons: the molar mass rounded.
  Int_t GetN() const { return fN; }
  /// Molar mass in g/mole.
  Double_t GetA() const { return fA; }
  /// Radiation length in g/cm2 (Tsai's formula, as the transport codes use).
  Double_t GetRadiationLength() const;
  /// Mean excitation energy in eV (empirical formula of the atomic number).
  Double_t GetMeanExcitationEnergy() const;

 private:
  Int_t fZ = 0;
  Int_t fN = 0;
  Double_t fA = 0;

  ClassDefOverride(TGeoElement, 1)
};
