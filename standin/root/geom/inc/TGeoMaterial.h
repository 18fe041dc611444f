// TGeoMaterial (one element or an effective A, Z) and TGeoMixture (mass fractions of
// elements). Densities in g/cm3, lengths in cm. Owned by the geometry manager.
#pragma once

#include <vector>

#include "TNamed.h"

class TGeoElement;

class TGeoMaterial : public TNamed {
 public:
  TGeoMaterial() = default;
  /// Material of one element: molar mass a (g/mole), atomic number z, density rho (g/cm3).
  /// The radiation and interaction lengths are computed from them.
  TGeoMaterial(const char* name, Double_t a, Double_t z, Double_t rho);
  ~TGeoMaterial() override = default;

  Double_t GetA() const { return fA; }
  Double_t GetZ() const { return fZ; }
  /// g/cm3.
  Double_t GetDensity() const { return fDensity; }
  /// Radiation length in cm.
  Double_t GetRadLen() const { return fRadLen; }
  /// Nuclear interaction length in cm.
  Double_t GetIntLen() const { return fIntLen; }
  /// Mean excitation energy in eV: the file's value when given, else from the composition.
  Double_t GetMeanExcitationEnergy() const { return fMeanExcitation; }
  /// Sets the mean excitation energy (eV), as a file's <MEE> does.
  void SetMeanExcitationEnergy(Double_t ev) { fMeanExcitation = ev; }
  virtual Bool_t IsMixture() const { return kFALSE; }
  /// Index of the material in its manager.
  Int_t GetIndex() const { return fIndex; }
  void SetIndex(Int_t i) { fIndex = i; }

 protected:
  Double_t fA = 0;
  Double_t fZ = 0;
  Double_t fDensity = 0;
  Double_t fRadLen = 0;
  Double_t fIntLen = 0;
  Double_t fMeanExcitation = 0;
  Int_t fIndex = -1;

  ClassDefOverride(TGeoMaterial, 1)
};

class TGeoMixture : public TGeoMaterial {
 public:
  TGeoMixture() = default;
  /// An empty mixture of density rho (g/cm3); add elements, then call ComputeDerivedQuantities.
  TGeoMixture(const char* name, Int_t nel, Double_t rho);
  ~TGeoMixture() override = default;

  /// Adds an element (not owned) with its mass fraction.
  void AddElement(TGeoElement* elem, Double_t weight);
  /// Normalises the fractions and computes A, Z, X0, interaction length and mean excitation
  /// energy (unless one was set) from them.
  void ComputeDerivedQuantities();

  Bool_t IsMixture() const override { return kTRUE; }
  Int_t GetNelements() const { return static_cast<Int_t>(fElements.size()); }
  /// Element i (0 <= i < GetNelements()), nullptr otherwise.
  TGeoElement* GetElement(Int_t i = 0) const;
  /// Mass fractions (GetNelements() doubles).
  Double_t* GetWmixt() const { return const_cast<Double_t*>(fWeights.data()); }
  Double_t* GetZmixt() const { return const_cast<Double_t*>(fZmixture.data()); }
  Double_t* GetAmixt() const { return const_cast<Double_t*>(fAmixture.data()); }

 private:
  std::vector<TGeoElement*> fElements;
  std::vector<Double_t> fWeights;
  std::vector<Double_t> fZmixture;
  std::vector<Double_t> fAmixture;

  ClassDefOverride(TGeoMixture, 1)
};
