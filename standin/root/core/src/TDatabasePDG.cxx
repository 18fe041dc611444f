#include "TDatabasePDG.h"

#include <cstdio>

ClassImp(TParticlePDG)
ClassImp(TDatabasePDG)

namespace {
constexpr Double_t kHbarGeVs = 6.582119569e-25;  // ħ in GeV·s

struct BuiltIn {
  const char* fName;
  Int_t fCode;
  Double_t fMass;    // GeV
  Double_t fWidth;   // GeV
  Double_t fCharge;  // |e|/3
  Bool_t fStable;
  const char* fClass;
  const char* fAntiName;  // nullptr: self-conjugate
};

// Masses and widths from the Review of Particle Physics (2022); widths of weakly decaying
// particles are ħ/τ. Names follow ROOT's table.
const BuiltIn kTable[] = {
    {"e-", 11, 0.51099895000e-3, 0, -3, kTRUE, "Lepton", "e+"},
    {"nu_e", 12, 0, 0, 0, kTRUE, "Lepton", "nu_e_bar"},
    {"mu-", 13, 0.1056583755, 2.9960e-19, -3, kFALSE, "Lepton", "mu+"},
    {"nu_mu", 14, 0, 0, 0, kTRUE, "Lepton", "nu_mu_bar"},
    {"tau-", 15, 1.77686, 2.2674e-12, -3, kFALSE, "Lepton", "tau+"},
    {"nu_tau", 16, 0, 0, 0, kTRUE, "Lepton", "nu_tau_bar"},
    {"gamma", 22, 0, 0, 0, kTRUE, "GaugeBoson", nullptr},
    {"pi0", 111, 0.1349768, 7.8080e-09, 0, kFALSE, "Meson", nullptr},
    {"rho0", 113, 0.77526, 0.1491, 0, kFALSE, "Meson", nullptr},
    {"pi+", 211, 0.13957039, 2.5284e-17, 3, kFALSE, "Meson", "pi-"},
    {"rho+", 213, 0.77511, 0.1491, 3, kFALSE, "Meson", "rho-"},
    {"eta", 221, 0.547862, 1.31e-6, 0, kFALSE, "Meson", nullptr},
    {"omega", 223, 0.78266, 8.68e-3, 0, kFALSE, "Meson", nullptr},
    {"K_L0", 130, 0.497611, 1.2866e-17, 0, kFALSE, "Meson", nullptr},
    {"K_S0", 310, 0.497611, 7.3510e-15, 0, kFALSE, "Meson", nullptr},
    {"K0", 311, 0.497611, 0, 0, kFALSE, "Meson", "K0_bar"},
    {"K+", 321, 0.493677, 5.3167e-17, 3, kFALSE, "Meson", "K-"},
    {"neutron", 2112, 0.93956542052, 7.4933e-28, 0, kFALSE, "Baryon", "antineutron"},
    {"proton", 2212, 0.93827208816, 0, 3, kTRUE, "Baryon", "antiproton"},
    {"Sigma-", 3112, 1.197449, 4.4504e-15, -3, kFALSE, "Baryon", "Sigma_bar+"},
    {"Lambda0", 3122, 1.115683, 2.5008e-15, 0, kFALSE, "Baryon", "Lambda0_bar"},
    {"Sigma0", 3212, 1.192642, 8.9e-6, 0, kFALSE, "Baryon", "Sigma_bar0"},
    {"Sigma+", 3222, 1.18937, 8.2092e-15, 3, kFALSE, "Baryon", "Sigma_bar-"},
    {"Xi-", 3312, 1.32171, 4.0159e-15, -3, kFALSE, "Baryon", "Xi_bar+"},
    {"Xi0", 3322, 1.31486, 2.2697e-15, 0, kFALSE, "Baryon", "Xi_bar0"},
    {"Omega-", 3334, 1.67245, 8.0172e-15, -3, kFALSE, "Baryon", "Omega+"},
    {"Delta-", 1114, 1.232, 0.117, -3, kFALSE, "Baryon", "Delta_bar+"},
    {"Delta0", 2114, 1.232, 0.117, 0, kFALSE, "Baryon", "Delta_bar0"},
    {"Delta+", 2214, 1.232, 0.117, 3, kFALSE, "Baryon", "Delta_bar-"},
    {"Delta++", 2224, 1.232, 0.117, 6, kFALSE, "Baryon", "Delta_bar--"},
    {"Deuteron", 1000010020, 1.87561294257, 0, 3, kTRUE, "Ion", nullptr},
    {"Triton", 1000010030, 2.80892113298, 0, 3, kFALSE, "Ion", nullptr},
    {"HE3", 1000020030, 2.80839160743, 0, 6, kTRUE, "Ion", nullptr},
    {"Alpha", 1000020040, 3.72737941, 0, 6, kTRUE, "Ion", nullptr},
};
}  // namespace

TParticlePDG::TParticlePDG(const char* name, const char* title, Double_t mass, Bool_t stable, Double_t width,
                           Double_t charge, const char* particleClass, Int_t pdgCode, Int_t, Int_t trackingCode)
    : TNamed(name, title),
      fPdgCode(pdgCode),
      fMass(mass),
      fCharge(charge),
      fLifetime(width > 0 ? kHbarGeVs / width : 0),
      fWidth(width),
      fStable(stable ? 1 : 0),
      fParticleClass(particleClass),
      fTrackingCode(trackingCode) {}

void TParticlePDG::Print(Option_t*) const {
  std::printf("%-20s  %6d\tMass:%9.4f Width (GeV):%11.4e\tCharge: %5.1f\n", GetName(), fPdgCode, fMass, fWidth,
              fCharge);
}

TDatabasePDG* TDatabasePDG::Instance() {
  static TDatabasePDG* const instance = new TDatabasePDG;
  return instance;
}

TDatabasePDG::TDatabasePDG() : TNamed("PDGDB", "The PDG particle data base") { AddBuiltInTable(); }

void TDatabasePDG::AddBuiltInTable() {
  for (const BuiltIn& p : kTable) {
    TParticlePDG* particle = AddParticle(p.fName, p.fName, p.fMass, p.fStable, p.fWidth, p.fCharge, p.fClass, p.fCode);
    if (!p.fAntiName) {
      particle->SetAntiParticle(particle);
      continue;
    }
    TParticlePDG* anti =
        AddParticle(p.fAntiName, p.fAntiName, p.fMass, p.fStable, p.fWidth, -p.fCharge, p.fClass, -p.fCode, p.fCode);
    particle->SetAntiParticle(anti);
    anti->SetAntiParticle(particle);
  }
}

TParticlePDG* TDatabasePDG::AddParticle(const char* name, const char* title, Double_t mass, Bool_t stable,
                                        Double_t width, Double_t charge, const char* particleClass, Int_t pdgCode,
                                        Int_t anti, Int_t trackingCode) {
  if (fByCode.count(pdgCode)) {
    Warning("AddParticle", "Particle with PDGcode=%d already defined", pdgCode);
    return nullptr;
  }
  auto particle = std::make_unique<TParticlePDG>(name, title, mass, stable, width, charge, particleClass, pdgCode,
                                                 anti, trackingCode);
  TParticlePDG* raw = particle.get();
  fByCode.emplace(pdgCode, std::move(particle));
  fByName.emplace(name, raw);
  fOrder.push_back(raw);
  return raw;
}

TParticlePDG* TDatabasePDG::GetParticle(Int_t pdgCode) const {
  auto found = fByCode.find(pdgCode);
  return found == fByCode.end() ? nullptr : found->second.get();
}

TParticlePDG* TDatabasePDG::GetParticle(const char* name) const {
  if (!name) return nullptr;
  auto found = fByName.find(std::string_view(name));
  return found == fByName.end() ? nullptr : found->second;
}

void TDatabasePDG::Print(Option_t* option) const {
  for (const TParticlePDG* p : fOrder) p->Print(option);
}
