// Hadronic physics of the engine: inelastic interactions with a simple final state (leading
// particle, pions, knock-on and evaporated nucleons, de-excitation gammas, local deposit) that
// conserves energy exactly; neutron elastic scattering, thermalisation and capture.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <CLHEP/Vector/LorentzVector.h>

#include "G4Element.hh"
#include "G4IonTable.hh"
#include "G4Material.hh"
#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PhysicalConstants.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4TrackingManager.hh"
#include "g4lite/Engine.hh"
#include "g4lite/Hadronic.hh"
#include "g4lite/ParticleKind.hh"
#include "g4lite/Physics.hh"

#include "TGeoNavigator.h"

namespace g4lite {

namespace {
const double kBinding = 8 * MeV;         // per emitted nucleon
const double kThermal = 0.0253 * eV;     // kT at room temperature
const double kThermalLimit = 1 * eV;     // below, scattering leaves the neutron thermal
double Flat() { return G4UniformRand(); }

G4ThreeVector Isotropic() {
  const double c = 2 * Flat() - 1, phi = twopi * Flat(), s = std::sqrt(std::max(0.0, 1 - c * c));
  return G4ThreeVector(s * std::cos(phi), s * std::sin(phi), c);
}

G4ThreeVector AroundAxis(const G4ThreeVector& d, double theta) {
  G4ThreeVector u = std::abs(d.z()) < 0.9 ? d.cross(G4ThreeVector(0, 0, 1)).unit() : d.cross(G4ThreeVector(1, 0, 0)).unit();
  G4ThreeVector v = d.cross(u);
  const double phi = twopi * Flat();
  return (std::cos(theta) * d + std::sin(theta) * (std::cos(phi) * u + std::sin(phi) * v)).unit();
}

// Direction of a particle of momentum p with transverse momentum from exp(-pT / 0.3 GeV).
G4ThreeVector Forward(const G4ThreeVector& axis, double p) {
  const double pt = -0.3 * GeV * std::log(1 - Flat());
  return AroundAxis(axis, p > 0 ? std::atan2(pt, p) : pi * Flat());
}

struct CaptureData {
  int z;
  double sigma0;  // barn at 2200 m/s
  double gamma;   // MeV
};
// Thermal capture cross sections and (summed) capture gamma energies.
const CaptureData kCapture[] = {{1, 0.3326, 2.2246}, {6, 0.00353, 4.946}, {7, 0.075, 10.83}, {8, 0.00019, 4.143},
                                {11, 0.53, 6.96},    {13, 0.231, 7.725},  {14, 0.171, 8.474}, {17, 33.5, 8.58},
                                {19, 2.1, 7.8},      {20, 0.43, 8.36},    {22, 6.09, 8.26},   {25, 13.3, 7.27},
                                {26, 2.56, 7.646}};
const CaptureData* CaptureOf(double Z) {
  const int z = static_cast<int>(std::lround(Z));
  for (const auto& c : kCapture)
    if (c.z == z) return &c;
  return nullptr;
}

struct MaterialHadronic {
  double inelastic[5] = {0, 0, 0, 0, 0};
};
const MaterialHadronic& HadronicOf(const G4Material* m) {
  static std::unordered_map<const G4Material*, MaterialHadronic> cache;
  auto it = cache.find(m);
  if (it != cache.end()) return it->second;
  MaterialHadronic h;
  const double* n = m->GetVecNbOfAtomsPerVolume();
  for (int had = 1; had < 4; ++had)
    for (size_t i = 0; i < m->GetNumberOfElements(); ++i) {
      const G4Element* e = m->GetElement(static_cast<int>(i));
      h.inelastic[had] += n[i] * InelasticCrossSection(static_cast<HadClass>(had), e->GetZ(), e->GetN());
    }
  return cache[m] = h;
}

// An element of `m` chosen with weights n_i * sigma_i.
template <class Sigma>
const G4Element* ChooseElement(const G4Material* m, Sigma sigma) {
  const double* n = m->GetVecNbOfAtomsPerVolume();
  double total = 0;
  for (size_t i = 0; i < m->GetNumberOfElements(); ++i) total += n[i] * sigma(m->GetElement(static_cast<int>(i)));
  double r = Flat() * total;
  for (size_t i = 0; i < m->GetNumberOfElements(); ++i) {
    const G4Element* e = m->GetElement(static_cast<int>(i));
    r -= n[i] * sigma(e);
    if (r <= 0) return e;
  }
  return m->GetElement(static_cast<int>(m->GetNumberOfElements() - 1));
}
}  // namespace

double InelasticCrossSection(HadClass had, double Z, double A) {
  (void)Z;
  const bool hydrogen = A < 1.5;
  switch (had) {
    case kHadNucleon:
    case kHadNeutron: return hydrogen ? 32.2 * millibarn : 38.7 * millibarn * std::pow(A, 0.72);
    case kHadPion: return hydrogen ? 21.0 * millibarn : 0.80 * 38.7 * millibarn * std::pow(A, 0.72);
    case kHadKaon: return hydrogen ? 18.0 * millibarn : 0.70 * 38.7 * millibarn * std::pow(A, 0.72);
    default: return 0.0;
  }
}

double InelasticEnergyFactor(double T) { return std::clamp((T - 10 * MeV) / (40 * MeV), 0.0, 1.0); }

double InelasticRate(const G4Material* m, HadClass had, double T) {
  if (had <= kHadNone || had > kHadKaon) return 0.0;
  return HadronicOf(m).inelastic[had] * InelasticEnergyFactor(T);
}

double NeutronElasticCrossSection(double Z, double A, double T) {
  if (A < 1.5 && Z < 1.5) {
    // n-p elastic scattering (empirical two-term form, E in MeV, barn).
    const double E = std::max(T / MeV, 1e-9);
    const double a = -1.86 + 0.09415 * E + 0.0001306 * E * E, b = 0.4223 + 0.13 * E;
    return (3 * pi / (1.206 * E + a * a) + pi / (1.206 * E + b * b)) * barn;
  }
  const double scale = std::pow(A / 12.0, 2.0 / 3);
  return (4.0 * scale / (1 + std::pow(T / (1.6 * MeV), 1.2)) + 0.75 * scale) * barn;
}

double NeutronCaptureCrossSection(double Z, double, double T) {
  const CaptureData* c = CaptureOf(Z);
  const double s0 = c ? c->sigma0 : 1.0;
  return s0 * barn * std::sqrt(kThermal / std::max(T, 1e-6 * eV));
}

double CaptureGammaEnergy(double Z, double) {
  const CaptureData* c = CaptureOf(Z);
  return c ? c->gamma * MeV : 7.0 * MeV;
}

double NeutronElasticRate(const G4Material* m, double T) {
  const double* n = m->GetVecNbOfAtomsPerVolume();
  double rate = 0;
  for (size_t i = 0; i < m->GetNumberOfElements(); ++i) {
    const G4Element* e = m->GetElement(static_cast<int>(i));
    rate += n[i] * NeutronElasticCrossSection(e->GetZ(), e->GetN(), T);
  }
  return rate;
}

double NeutronCaptureRate(const G4Material* m, double T) {
  if (T > 1 * MeV) return 0.0;
  const double* n = m->GetVecNbOfAtomsPerVolume();
  double rate = 0;
  for (size_t i = 0; i < m->GetNumberOfElements(); ++i) {
    const G4Element* e = m->GetElement(static_cast<int>(i));
    rate += n[i] * NeutronCaptureCrossSection(e->GetZ(), e->GetN(), T);
  }
  return rate;
}

void Engine::Evaporate(double energy, double Z, double A, const G4VProcess* creator) {
  G4ParticleTable* table = G4ParticleTable::GetParticleTable();
  const G4ParticleDefinition* proton = table->FindParticle(2212);
  const G4ParticleDefinition* neutron = table->FindParticle(2112);
  const G4ParticleDefinition* gamma = table->FindParticle(22);
  double left = energy;
  int emitted = 0;
  const int maxNucleons = std::max(1, static_cast<int>(A) - 1);
  auto emit = [&](double T, bool forward) {
    const bool isProton = Flat() < Z / A && T > 3 * MeV;
    const G4ThreeVector d = forward ? AroundAxis(fTrackingManager->GetTrack()->GetMomentumDirection(), std::acos(Flat())) : Isotropic();
    AddSecondary(isProton ? proton : neutron, d, T, creator);
    fLastBalance.secondaries += T;
    fLastBalance.binding += kBinding;
    left -= T + kBinding;
    ++emitted;
  };
  // Knock-on nucleons of the intranuclear cascade while much energy is left.
  while (left > 120 * MeV && emitted < maxNucleons) emit(20 * MeV + Flat() * (std::min(0.5 * left, 400 * MeV) - 20 * MeV), true);
  // Evaporation: Maxwellian nucleons at a temperature of a few MeV.
  while (left > kBinding + 1 * MeV && emitted < maxNucleons) {
    const double temp = std::max(1.5 * MeV, std::sqrt(8 * MeV * left / A));
    const double T = std::min(left - kBinding, -temp * std::log((1 - Flat()) * (1 - Flat())));
    emit(T, false);
  }
  // De-excitation gammas of 1-5 MeV, then the rest (recoil, unresolved levels) stays local.
  while (left > 1 * MeV && Flat() < 0.7) {
    const double e = std::min(left, (1 + 4 * Flat()) * MeV);
    AddSecondary(gamma, Isotropic(), e, creator);
    fLastBalance.secondaries += e;
    left -= e;
  }
  if (left > 0) {
    Deposit(left);
    fLastBalance.deposit += left;
  }
}

void Engine::HadronInelastic(G4Track* track, bool atRest) {
  const G4ParticleDefinition* def = track->GetDefinition();
  const HadClass had = HadClassOf(def);
  G4ParticleTable* table = G4ParticleTable::GetParticleTable();
  const G4Material* mat = track->GetMaterial();
  const G4Element* target = ChooseElement(mat, [&](const G4Element* e) {
    return InelasticCrossSection(had == kHadNone || had == kHadNeutron ? kHadNucleon : had, e->GetZ(), e->GetN());
  });
  const double Z = target->GetZ(), A = std::max(1.0, target->GetN());
  const std::string name = atRest ? "hBertiniCaptureAtRest" : def->GetParticleName() + "Inelastic";
  const G4VProcess* creator = BuiltInProcess(name);
  const double T = track->GetKineticEnergy(), M = track->GetDynamicParticle()->GetMass();
  const bool baryon = def->GetBaryonNumber() != 0;
  // Energy brought in: kinetic energy for baryons (their mass stays in a nucleon), total
  // energy for mesons; an antiproton at rest annihilates with a nucleon.
  double available = baryon ? T : T + M;
  if (def->GetPDGEncoding() == -2212) available = T + 2 * M;
  fLastBalance = {available, 0, 0, 0};
  double left = available;
  const G4ThreeVector axis = track->GetMomentumDirection();
  if (!atRest && available > 300 * MeV) {
    // Leading particle.
    if (baryon && def->GetPDGEncoding() > 0) {
      int code = def->GetPDGEncoding();
      if ((code == 2212 || code == 2112) && Flat() < 0.25) code = code == 2212 ? 2112 : 2212;
      const double Tl = (0.3 + 0.4 * Flat()) * T;
      const G4ParticleDefinition* ld = table->FindParticle(code);
      AddSecondary(ld, Forward(axis, std::sqrt(Tl * (Tl + 2 * ld->GetPDGMass()))), Tl, creator);
      fLastBalance.secondaries += Tl;
      left -= Tl;
    } else if (!baryon && Flat() < 0.5) {
      const double El = std::max(M + 1 * MeV, (0.3 + 0.4 * Flat()) * available);
      AddSecondary(def, Forward(axis, std::sqrt(El * El - M * M)), El - M, creator);
      fLastBalance.secondaries += El;
      left -= El;
    }
    // Produced pions share 70 % of the rest.
    const double mean = std::max(0.0, 1.2 * std::log(left / (200 * MeV)) + 0.5);
    const long npi = CLHEP::RandPoissonQ::shoot(mean);
    if (npi > 0) {
      std::vector<double> w(static_cast<size_t>(npi));
      double wsum = 0;
      for (double& x : w) wsum += (x = -std::log(1 - Flat()));
      const double share = 0.7 * left;
      static const int kPions[] = {211, -211, 111};
      for (double x : w) {
        const double E = share * x / wsum;
        const G4ParticleDefinition* pd = table->FindParticle(kPions[static_cast<int>(3 * Flat()) % 3]);
        if (E < pd->GetPDGMass() + 10 * MeV) continue;
        AddSecondary(pd, Forward(axis, std::sqrt(E * E - sqr(pd->GetPDGMass()))), E - pd->GetPDGMass(), creator);
        fLastBalance.secondaries += E;
        left -= E;
      }
    }
  }
  Evaporate(left, Z, A, creator);
  track->SetKineticEnergy(0);
  track->SetTrackStatus(fStopAndKill);
}

void Engine::NeutronElastic(G4Track* track) {
  const double T = track->GetKineticEnergy();
  const G4Element* target = ChooseElement(track->GetMaterial(), [&](const G4Element* e) {
    return NeutronElasticCrossSection(e->GetZ(), e->GetN(), T);
  });
  if (T < kThermalLimit) {
    // Thermal: the neutron leaves in equilibrium with the material (Maxwellian, isotropic).
    const double c = std::cos(halfpi * Flat());
    const double e = kThermal * (-std::log(1 - Flat()) - std::log(1 - Flat()) * c * c);
    track->SetKineticEnergy(e);
    track->SetMomentumDirection(Isotropic());
  } else {
    const double mn = track->GetDynamicParticle()->GetMass();
    const int Z = target->GetZasInt(), A = static_cast<int>(target->GetN());
    const double Mt = A <= 1 ? proton_mass_c2 : G4IonTable::GetNucleusMass(Z, A);
    const double p = std::sqrt(T * (T + 2 * mn));
    CLHEP::HepLorentzVector n4(p * track->GetMomentumDirection(), T + mn), t4(0, 0, 0, Mt);
    CLHEP::HepLorentzVector total = n4 + t4;
    const G4ThreeVector b = total.boostVector();
    n4.boost(-b);
    const double pcm = n4.vect().mag();
    const G4ThreeVector d = Isotropic();
    CLHEP::HepLorentzVector n1(pcm * d, std::sqrt(pcm * pcm + mn * mn)), r1(-pcm * d, std::sqrt(pcm * pcm + Mt * Mt));
    n1.boost(b);
    r1.boost(b);
    const double Tn = std::max(0.0, n1.e() - mn), Tr = std::max(0.0, r1.e() - Mt);
    track->SetKineticEnergy(Tn);
    if (n1.vect().mag2() > 0) track->SetMomentumDirection(n1.vect().unit());
    if (Z == 1 && A == 1 && Tr > 1 * keV)
      AddSecondary(G4ParticleTable::GetParticleTable()->FindParticle(2212), r1.vect(), Tr, BuiltInProcess("hadElastic"));
    else
      Deposit(Tr);
  }
  const G4ThreeVector& d = track->GetMomentumDirection();
  fNavigator->SetCurrentDirection(d.x(), d.y(), d.z());
}

void Engine::NeutronCapture(G4Track* track) {
  const double T = track->GetKineticEnergy();
  const G4Element* target = ChooseElement(track->GetMaterial(), [&](const G4Element* e) {
    return NeutronCaptureCrossSection(e->GetZ(), e->GetN(), T);
  });
  AddSecondary(G4ParticleTable::GetParticleTable()->FindParticle(22), Isotropic(),
               CaptureGammaEnergy(target->GetZ(), target->GetN()) + T, BuiltInProcess("nCapture"));
  track->SetKineticEnergy(0);
  track->SetTrackStatus(fStopAndKill);
}

}  // namespace g4lite
