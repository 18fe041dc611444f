// TParticlePDG: one entry of the particle table (name, PDG code, mass, width, charge).
#pragma once

#include "TNamed.h"
#include "TString.h"

class TParticlePDG : public TNamed {
 public:
  TParticlePDG() = default;
  /// `mass` and `width` in GeV, `charge` in units of |e|/3.
  TParticlePDG(const char* name, const char* title, Double_t mass, Bool_t stable, Double_t width, Double_t charge,
               const char* particleClass, Int_t pdgCode, Int_t anti = -1, Int_t trackingCode = 0);

  Int_t PdgCode() const { return fPdgCode; }
  /// Mass in GeV.
  Double_t Mass() const { return fMass; }
  /// Charge in units of |e|/3 (the electron has −3).
  Double_t Charge() const { return fCharge; }
  /// Total width in GeV.
  Double_t Width() const { return fWidth; }
  /// Mean lifetime in seconds: ħ/width, 0 when the width is 0.
  Double_t Lifetime() const { return fLifetime; }
  Int_t Stable() const { return fStable; }
  const char* ParticleClass() const { return fParticleClass.Data(); }
  Int_t TrackingCode() const { return fTrackingCode; }
  /// The antiparticle's entry; the particle itself for self-conjugate ones; may be nullptr.
  TParticlePDG* AntiParticle() const { return fAntiParticle; }
  void SetAntiParticle(TParticlePDG* p) { fAntiParticle = p; }
  void Print(Option_t* option = "") const override;

 private:
  Int_t fPdgCode = 0;
  Double_t fMass = 0;
  Double_t fCharge = 0;
  Double_t fLifetime = 0;
  Double_t fWidth = 0;
  Int_t fStable = 0;
  TString fParticleClass;
  Int_t fTrackingCode = 0;
  TParticlePDG* fAntiParticle = nullptr;

  ClassDefOverride(TParticlePDG, 2)
};
