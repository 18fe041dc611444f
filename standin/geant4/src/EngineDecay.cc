// Decays: the main channels of the Review of Particle Physics, V-A Michel spectrum for muons,
// phase space for the others; in flight and at rest.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <CLHEP/Vector/LorentzVector.h>

#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PhysicalConstants.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "g4lite/Decays.hh"
#include "g4lite/Engine.hh"

namespace g4lite {

namespace {
double Flat() { return G4UniformRand(); }

G4ThreeVector Isotropic() {
  const double c = 2 * Flat() - 1, phi = twopi * Flat(), s = std::sqrt(std::max(0.0, 1 - c * c));
  return G4ThreeVector(s * std::cos(phi), s * std::sin(phi), c);
}

double TwoBodyMomentum(double M, double m1, double m2) {
  const double a = (M * M - sqr(m1 + m2)) * (M * M - sqr(m1 - m2));
  return a > 0 ? std::sqrt(a) / (2 * M) : 0.0;
}

// Channels by PDG code of the particle; the antiparticle uses the conjugated daughters.
const std::map<int, std::vector<DecayChannel>>& Channels() {
  static const std::map<int, std::vector<DecayChannel>> table = {
      {13, {{1.0, {11, -12, 14}}}},
      {15, {{0.178, {11, -12, 16}}, {0.174, {13, -14, 16}}, {0.108, {-211, 16}}, {0.255, {-211, 111, 16}},
            {0.093, {-211, 111, 111, 16}}, {0.090, {-211, -211, 211, 16}}, {0.007, {-321, 16}}}},
      {211, {{0.999877, {-13, 14}}, {0.000123, {-11, 12}}}},
      {321, {{0.6356, {-13, 14}}, {0.2067, {211, 111}}, {0.0558, {211, 211, -211}}, {0.0507, {111, -11, 12}},
             {0.0335, {111, -13, 14}}, {0.0176, {211, 111, 111}}}},
      {130, {{0.20275, {211, 11, -12}}, {0.20275, {-211, -11, 12}}, {0.1352, {211, 13, -14}},
             {0.1352, {-211, -13, 14}}, {0.1952, {111, 111, 111}}, {0.1254, {211, -211, 111}}}},
      {310, {{0.692, {211, -211}}, {0.3069, {111, 111}}}},
      {311, {{0.5, {130}}, {0.5, {310}}}},
      {111, {{0.98823, {22, 22}}, {0.01174, {11, -11, 22}}}},
      {221, {{0.3936, {22, 22}}, {0.3257, {111, 111, 111}}, {0.2292, {211, -211, 111}}, {0.0422, {211, -211, 22}},
             {0.0069, {11, -11, 22}}}},
      {113, {{1.0, {211, -211}}}},
      {213, {{1.0, {211, 111}}}},
      {223, {{0.892, {211, -211, 111}}, {0.0835, {111, 22}}, {0.0153, {211, -211}}}},
      {2112, {{1.0, {2212, 11, -12}}}},
      {3122, {{0.639, {2212, -211}}, {0.358, {2112, 111}}}},
      {3222, {{0.5157, {2212, 111}}, {0.4831, {2112, 211}}}},
      {3212, {{1.0, {3122, 22}}}},
      {3112, {{1.0, {2112, -211}}}},
      {3322, {{1.0, {3122, 111}}}},
      {3312, {{1.0, {3122, -211}}}},
      {3334, {{0.678, {3122, -321}}, {0.236, {3322, -211}}, {0.086, {3312, 111}}}},
      {2224, {{1.0, {2212, 211}}}},
      {2214, {{2.0 / 3, {2212, 111}}, {1.0 / 3, {2112, 211}}}},
      {2114, {{2.0 / 3, {2112, 111}}, {1.0 / 3, {2212, -211}}}},
      {1114, {{1.0, {2112, -211}}}},
  };
  return table;
}
}  // namespace

const std::vector<DecayChannel>* DecayChannelsOf(int pdg) {
  auto it = Channels().find(std::abs(pdg));
  return it == Channels().end() ? nullptr : &it->second;
}

int Conjugate(int code) {
  G4ParticleTable* t = G4ParticleTable::GetParticleTable();
  return t->FindParticle(-code) ? -code : code;
}

std::vector<int> ChooseChannel(int pdg) {
  const std::vector<DecayChannel>* channels = DecayChannelsOf(pdg);
  if (!channels) return {};
  double total = 0;
  for (const auto& c : *channels) total += c.branching;
  double r = Flat() * total;
  const DecayChannel* chosen = &channels->back();
  for (const auto& c : *channels) {
    if (r < c.branching) { chosen = &c; break; }
    r -= c.branching;
  }
  std::vector<int> out = chosen->daughters;
  if (pdg < 0)
    for (int& d : out) d = Conjugate(d);
  return out;
}

std::vector<CLHEP::HepLorentzVector> PhaseSpace(double M, const std::vector<double>& masses) {
  const size_t n = masses.size();
  std::vector<CLHEP::HepLorentzVector> out(n);
  if (n == 1) {
    out[0] = CLHEP::HepLorentzVector(0, 0, 0, M);
    return out;
  }
  double sum = 0;
  for (double m : masses) sum += m;
  if (sum >= M) return {};
  // Intermediate invariant masses from sorted uniforms (Raubold and Lynch), accepted with the
  // product of the two-body momenta against its bound.
  std::vector<double> inv(n);
  double wmax = 1;
  {
    double below = masses[0], above = sum - masses[0];
    for (size_t i = 1; i < n; ++i) {
      above -= masses[i];
      wmax *= TwoBodyMomentum(M - above, below, masses[i]);
      below += masses[i];
    }
  }
  std::vector<double> r(n);
  for (int attempt = 0; attempt < 100000; ++attempt) {
    r[0] = 0;
    r[n - 1] = 1;
    for (size_t i = 1; i + 1 < n; ++i) r[i] = Flat();
    std::sort(r.begin() + 1, r.end() - 1);
    double partial = 0;
    double w = 1;
    for (size_t i = 0; i < n; ++i) {
      partial += masses[i];
      inv[i] = partial + r[i] * (M - sum);
      if (i > 0) w *= TwoBodyMomentum(inv[i], inv[i - 1], masses[i]);
    }
    if (w >= Flat() * wmax) break;
  }
  // Build the chain from the heaviest system down: inv[i] -> inv[i-1] + m_i.
  CLHEP::HepLorentzVector system(0, 0, 0, inv[n - 1]);
  for (size_t i = n - 1; i >= 1; --i) {
    const double p = TwoBodyMomentum(inv[i], inv[i - 1], masses[i]);
    const G4ThreeVector d = Isotropic();
    CLHEP::HepLorentzVector a(p * d, std::sqrt(p * p + masses[i] * masses[i]));
    CLHEP::HepLorentzVector b(-p * d, std::sqrt(p * p + inv[i - 1] * inv[i - 1]));
    const CLHEP::Hep3Vector boost = system.boostVector();
    a.boost(boost);
    b.boost(boost);
    out[i] = a;
    system = b;
    if (i == 1) out[0] = b;
  }
  return out;
}

std::vector<CLHEP::HepLorentzVector> MichelDecay(double mmu, double me) {
  const double emax = (mmu * mmu + me * me) / (2 * mmu);
  double x, e;
  do {
    x = Flat();
    e = x * emax;
  } while (e < me || Flat() > x * x * (3 - 2 * x));
  const double pe = std::sqrt(e * e - me * me);
  const G4ThreeVector de = Isotropic();
  CLHEP::HepLorentzVector electron(pe * de, e);
  CLHEP::HepLorentzVector rest = CLHEP::HepLorentzVector(0, 0, 0, mmu) - electron;
  const double mnn = rest.m();
  const G4ThreeVector dn = Isotropic();
  CLHEP::HepLorentzVector n1(0.5 * mnn * dn, 0.5 * mnn), n2(-0.5 * mnn * dn, 0.5 * mnn);
  n1.boost(rest.boostVector());
  n2.boost(rest.boostVector());
  return {electron, n1, n2};
}

void Engine::Decay(G4Track* track, bool atRest) {
  const G4ParticleDefinition* def = track->GetDefinition();
  const int code = def->GetPDGEncoding();
  std::vector<int> daughters = ChooseChannel(code);
  G4ParticleTable* table = G4ParticleTable::GetParticleTable();
  if (atRest) {
    // The wait at rest: exponential with the lifetime the definition has now.
    const double tau = def->GetPDGLifeTime();
    const double dt = tau > 0 ? -std::log(1 - Flat()) * tau : 0.0;
    track->SetGlobalTime(track->GetGlobalTime() + dt);
    track->SetLocalTime(track->GetLocalTime() + dt);
    track->SetProperTime(track->GetProperTime() + dt);
  }
  std::vector<const G4ParticleDefinition*> defs;
  std::vector<double> masses;
  for (int d : daughters) {
    const G4ParticleDefinition* dd = table->FindParticle(d);
    if (!dd) return;
    defs.push_back(dd);
    masses.push_back(dd->GetPDGMass());
  }
  const double M = track->GetDynamicParticle()->GetMass();
  std::vector<CLHEP::HepLorentzVector> p4;
  if (std::abs(code) == 13) p4 = MichelDecay(M, masses[0]);
  else if (!defs.empty()) p4 = PhaseSpace(M, masses);
  if (p4.empty()) {
    // No channel (or not open): the particle stops here and leaves its energy.
    KillTrack(track, true);
    return;
  }
  const double T = track->GetKineticEnergy();
  const double p = std::sqrt(T * (T + 2 * M));
  const G4ThreeVector boost = atRest || p == 0 ? G4ThreeVector() : (p / (T + M)) * track->GetMomentumDirection();
  const G4VProcess* creator = BuiltInProcess("Decay");
  for (size_t i = 0; i < p4.size(); ++i) {
    CLHEP::HepLorentzVector v = p4[i];
    if (boost.mag2() > 0) v.boost(boost);
    const double Td = std::max(0.0, v.e() - masses[i]);
    G4ThreeVector dir = v.vect().mag2() > 0 ? v.vect().unit() : Isotropic();
    AddSecondary(defs[i], dir, Td, creator);
  }
  track->SetKineticEnergy(0);
  track->SetTrackStatus(fStopAndKill);
}

}  // namespace g4lite
