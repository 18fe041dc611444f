// Continuous energy loss with fluctuations, multiple scattering and the electromagnetic
// discrete processes of the engine.
#include <cfloat>
#include <cmath>
#include <vector>

#include <CLHEP/Random/RandLandau.h>

#include "G4Material.hh"
#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PhysicalConstants.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "g4lite/Config.hh"
#include "g4lite/Engine.hh"
#include "g4lite/Geometry.hh"
#include "g4lite/ParticleKind.hh"
#include "g4lite/Physics.hh"

#include "TGeoNavigator.h"

namespace g4lite {

namespace {
constexpr double kMe = 0.51099895;
constexpr double kLandauMostProbable = -0.22278;

double Gauss() { return CLHEP::RandGaussQ::shoot(); }
double Flat() { return G4UniformRand(); }

// Two unit vectors completing d to an orthonormal basis.
void Basis(const G4ThreeVector& d, G4ThreeVector& u, G4ThreeVector& v) {
  u = std::abs(d.z()) < 0.9 ? d.cross(G4ThreeVector(0, 0, 1)).unit() : d.cross(G4ThreeVector(1, 0, 0)).unit();
  v = d.cross(u);
}

// Direction at polar angle (cos theta) and azimuth phi about d.
G4ThreeVector Rotate(const G4ThreeVector& d, double cost, double phi) {
  G4ThreeVector u, v;
  Basis(d, u, v);
  const double sint = std::sqrt(std::max(0.0, 1 - cost * cost));
  return (cost * d + sint * (std::cos(phi) * u + std::sin(phi) * v)).unit();
}

G4ThreeVector Isotropic() {
  const double c = 2 * Flat() - 1, phi = twopi * Flat(), s = std::sqrt(std::max(0.0, 1 - c * c));
  return G4ThreeVector(s * std::cos(phi), s * std::sin(phi), c);
}

// The Landau quantile function, and the mean of the distribution truncated at quantile r.
struct LandauQuantile : CLHEP::RandLandau {
  static double Q(double r) { return transform(r); }
};

class TruncatedLandau {
 public:
  TruncatedLandau() {
    // Cumulative integral of the quantile function on a grid fine near 0 and 1.
    const int n = 4000;
    double integral = 0, rPrev = 1e-9, qPrev = LandauQuantile::Q(rPrev);
    for (int i = 1; i <= n; ++i) {
      const double r = 0.5 * i / n;
      const double q = LandauQuantile::Q(r);
      integral += 0.5 * (q + qPrev) * (r - rPrev);
      rPrev = r;
      qPrev = q;
    }
    for (int i = 1; i <= n; ++i) {
      const double r = 1 - 0.5 * std::pow(10.0, -8.0 * i / n);
      const double q = LandauQuantile::Q(r);
      integral += 0.5 * (q + qPrev) * (r - rPrev);
      rPrev = r;
      qPrev = q;
      if (i % 10 == 0) {
        fR.push_back(r);
        fMean.push_back(integral / r);
      }
    }
  }
  /// Quantile at which the truncated mean is `mean`; < 0 when below the smallest tabulated.
  double QuantileForMean(double mean) const {
    if (mean <= fMean.front()) return -1;
    if (mean >= fMean.back()) return fR.back();
    size_t lo = 0, hi = fMean.size() - 1;
    while (hi - lo > 1) {
      const size_t mid = (lo + hi) / 2;
      (fMean[mid] <= mean ? lo : hi) = mid;
    }
    const double f = (mean - fMean[lo]) / (fMean[hi] - fMean[lo]);
    return fR[lo] + f * (fR[hi] - fR[lo]);
  }

 private:
  std::vector<double> fR, fMean;
};

const TruncatedLandau& Landau() {
  static const TruncatedLandau table;
  return table;
}
}  // namespace

Scaling ScalingOf(const G4ParticleDefinition* def, double mass, double charge) {
  const int a = std::abs(def->GetPDGEncoding());
  Scaling s{kSpProton, 1.0, charge * charge};
  if (a == 11) s.species = def->GetPDGEncoding() > 0 ? kSpElectron : kSpPositron;
  else if (a == 13) s.species = kSpMuon;
  else if (a == 211) s.species = kSpPion;
  else if (a == 321) s.species = kSpKaon;
  s.massRatio = mass / SpeciesMass(s.species);
  if (s.species == kSpElectron || s.species == kSpPositron) s.massRatio = 1.0;
  if (s.z2 <= 0) s.z2 = 1.0;
  return s;
}

double ScaledDEDX(const MaterialTables& t, const Scaling& s, double T) { return s.z2 * t.DEDX(s.species, T / s.massRatio); }
double ScaledRange(const MaterialTables& t, const Scaling& s, double T) {
  return s.massRatio / s.z2 * t.Range(s.species, T / s.massRatio);
}
double ScaledEnergyFromRange(const MaterialTables& t, const Scaling& s, double r) {
  return s.massRatio * t.EnergyFromRange(s.species, r * s.z2 / s.massRatio);
}
double ScaledCSDARange(const MaterialTables& t, const Scaling& s, double T) {
  return s.massRatio / s.z2 * t.CSDARange(s.species, T / s.massRatio);
}
double ScaledEnergyFromCSDARange(const MaterialTables& t, const Scaling& s, double r) {
  return s.massRatio * t.EnergyFromCSDARange(s.species, r * s.z2 / s.massRatio);
}

PhysicsView View(const G4Track* track, const MaterialTables& tables) {
  const G4ParticleDefinition* def = track->GetDefinition();
  const EmClass em = EmClassOf(def);
  PhysicsView v{};
  v.charged = (em == kEmElectron || em == kEmPositron || em == kEmHeavy) && track->GetDynamicParticle()->GetMass() > 0;
  v.scaling = ScalingOf(def, track->GetDynamicParticle()->GetMass(), track->GetDynamicParticle()->GetCharge() / eplus);
  v.range = v.charged ? ScaledRange(tables, v.scaling, track->GetKineticEnergy()) : DBL_MAX;
  const int a = std::abs(def->GetPDGEncoding());
  v.ioniName = em == kEmElectron || em == kEmPositron ? "eIoni"
               : a == 13                            ? "muIoni"
               : def->GetParticleType() == "nucleus" ? "ionIoni"
                                                     : "hIoni";
  return v;
}

double MeanLoss(const Scaling& sc, const MaterialTables& tables, double T, double s, double range) {
  if (s < 0.01 * range) return ScaledDEDX(tables, sc, T) * s;
  if (s >= range) return T;
  return T - ScaledEnergyFromRange(tables, sc, range - s);
}

double MaxStepIn(const G4Material* m) {
  const auto& ms = Config::Instance().maxStep;
  auto it = ms.find(m->GetName());
  return it == ms.end() ? DBL_MAX : it->second * mm;
}

bool HasAtRestProcess(const G4ParticleDefinition* def) {
  const int code = def->GetPDGEncoding();
  if (code == -11 || code == -211 || code == -321 || code == -2212) return true;
  return !def->GetPDGStable() && def->GetPDGLifeTime() > 0;
}

double Engine::SampleFluctuation(const MaterialTables& tables, double mass, double charge, double T, double meanLoss,
                                 double s, int emClass) const {
  if (meanLoss <= 0 || s <= 0) return meanLoss;
  const MaterialConstants& m = tables.Constants();
  const bool lepton = emClass == kEmElectron || emClass == kEmPositron;
  const double gamma = 1 + T / mass, bg2 = gamma * gamma - 1, beta2 = bg2 / (gamma * gamma);
  const double tmax = lepton ? (emClass == kEmElectron ? 0.5 * T : T) : Tmax(mass, T);
  const double tup = std::min(tables.Cut(1), tmax);
  const double xi = twopi_mc2_rcl2 * m.electronDensity * charge * charge * s / beta2;
  if (xi <= 0 || tup <= 0) return meanLoss;
  auto gaussian = [&] {
    const double sigma = std::sqrt(std::max(0.0, xi * tup * (1 - 0.5 * beta2)));
    for (int i = 0; i < 10; ++i) {
      const double loss = meanLoss + sigma * Gauss();
      if (loss >= 0 && loss <= 2 * meanLoss) return loss;
    }
    return meanLoss;
  };
  if (xi / tup > 10 || meanLoss > 0.5 * T) return gaussian();
  // Thin layers: Landau's distribution about Bichsel's most probable loss, truncated so that
  // its mean is the restricted mean loss (delta rays above the cut are made explicitly).
  const double I = m.meanExcitation;
  const double mp = xi * (std::log(2 * kMe * bg2 / I) + std::log(xi / I) + 0.200 - beta2 - m.Delta(std::sqrt(bg2)));
  const double target = (meanLoss - mp) / xi + kLandauMostProbable;
  const double r = Landau().QuantileForMean(target);
  if (r < 0) return gaussian();
  const double lambda = LandauQuantile::Q(r * Flat());
  return std::max(0.0, mp + xi * (lambda - kLandauMostProbable));
}

void Engine::MultipleScattering(G4Track* track, double s, double T0, double T1, bool onBoundary,
                                G4ThreeVector& position, G4ThreeVector& direction) {
  const double mass = track->GetDynamicParticle()->GetMass();
  const double z = track->GetDynamicParticle()->GetCharge() / eplus;
  const double T = 0.5 * (T0 + T1);
  if (T <= 0) return;
  const double p = std::sqrt(T * (T + 2 * mass)), E = T + mass, beta = p / E;
  const double X0 = fTables->Constants().radLength;
  // Highland's width applied to the whole path so far: the variance of this step is the
  // growth of theta0^2, so the result does not depend on the step size.
  auto theta2 = [&](double t) {
    if (t <= 0) return 0.0;
    const double f = std::max(0.0, 1 + 0.038 * std::log(t * z * z / (beta * beta)));
    return sqr(13.6 * MeV / (beta * p) * std::abs(z)) * t * f * f;
  };
  // The path so far counts at the current momentum: a stretch travelled at p_i beta_i scattered
  // as (p beta / p_i beta_i)^2 of its length would now, so a slowing particle is not scattered
  // as if all its earlier (stiffer) path had been at the present momentum.
  const double pb = p * beta;
  const double t0 = fMscPBeta > 0 ? fMscPath * sqr(pb / fMscPBeta) : 0.0, t1 = t0 + s / X0;
  fMscPath = t1;
  fMscPBeta = pb;
  const double var = theta2(t1) - theta2(t0);
  if (var <= 0) return;
  const double sigma = std::sqrt(var);
  G4ThreeVector u, v;
  Basis(direction, u, v);
  const double z1x = Gauss(), z2x = Gauss(), z1y = Gauss(), z2y = Gauss();
  const double thx = sigma * z2x, thy = sigma * z2y;
  const double theta = std::min(std::sqrt(thx * thx + thy * thy), pi);
  const double phi = std::atan2(thy, thx);
  const G4ThreeVector newDir = (std::cos(theta) * direction + std::sin(theta) * (std::cos(phi) * u + std::sin(phi) * v)).unit();
  {
    // Correlated lateral displacement, kept only where the end point stays in its volume; on a
    // boundary it is kept within the face, so the step still ends there.
    double yx = s * sigma * (z1x / std::sqrt(12.0) + 0.5 * z2x), yy = s * sigma * (z1y / std::sqrt(12.0) + 0.5 * z2y);
    const double lat = std::sqrt(yx * yx + yy * yy);
    if (lat > 0.5 * s) {
      yx *= 0.5 * s / lat;
      yy *= 0.5 * s / lat;
    }
    G4ThreeVector shift = yx * u + yy * v;
    if (onBoundary) {
      const double* nrm = fNavigator->FindNormal();
      const G4ThreeVector n(nrm[0], nrm[1], nrm[2]);
      shift -= shift.dot(n) * n;
    }
    const G4ThreeVector shifted = position + shift;
    if (fNavigator->IsSameLocation(shifted.x() / cm, shifted.y() / cm, shifted.z() / cm)) {
      position = shifted;
      fNavigator->SetCurrentPoint(shifted.x() / cm, shifted.y() / cm, shifted.z() / cm);
    }
  }
  direction = newDir;
  fNavigator->SetCurrentDirection(direction.x(), direction.y(), direction.z());
}

double Engine::ProcessRate(int proc, const G4Track* track, double T) const {
  if (T <= 0) return 0;
  const G4ParticleDefinition* def = track->GetDefinition();
  const EmClass em = EmClassOf(def);
  const HadClass had = HadClassOf(def);
  const MaterialTables& t = *fTables;
  switch (proc) {
    case kPDelta:
      if (em == kEmElectron || em == kEmPositron) return t.DeltaRate(em == kEmElectron ? kSpElectron : kSpPositron, T);
      if (em == kEmHeavy) {
        const Scaling sc = ScalingOf(def, track->GetDynamicParticle()->GetMass(), track->GetDynamicParticle()->GetCharge() / eplus);
        return sc.z2 * t.DeltaRate(sc.species, T / sc.massRatio);
      }
      return 0;
    case kPBrem:
      return em == kEmElectron || em == kEmPositron ? t.BremRate(em == kEmElectron ? kSpElectron : kSpPositron, T) : 0;
    case kPAnnih: return em == kEmPositron ? t.AnnihilationRate(T) : 0;
    case kPCompton: return em == kEmGamma ? t.ComptonRate(T) : 0;
    case kPPair: return em == kEmGamma ? t.PairRate(T) : 0;
    case kPPhoto: return em == kEmGamma ? t.PhotoRate(T) : 0;
    case kPInelastic:
      if (had == kHadNone) return 0;
      return InelasticRate(track->GetMaterial(), had == kHadNeutron ? kHadNucleon : had, T) *
             (had == kHadNeutron && T < 20 * MeV ? 0.0 : 1.0);
    case kPElastic: return had == kHadNeutron ? NeutronElasticRate(track->GetMaterial(), T) : 0;
    case kPCapture: return had == kHadNeutron ? NeutronCaptureRate(track->GetMaterial(), T) : 0;
    default: return 0;
  }
}

const G4VProcess* Engine::PostStepInteraction(int proc, G4Track* track) {
  const EmClass em = EmClassOf(track->GetDefinition());
  switch (proc) {
    case kPDelta: ElectronDelta(track); return BuiltInProcess(View(track, *fTables).ioniName);
    case kPBrem: Bremsstrahlung(track); return BuiltInProcess("eBrem");
    case kPAnnih: Annihilation(track, false); return BuiltInProcess("annihil");
    case kPCompton: Compton(track); return BuiltInProcess("compt");
    case kPPair: PairProduction(track); return BuiltInProcess("conv");
    case kPPhoto: Photoelectric(track); return BuiltInProcess("phot");
    case kPInelastic: HadronInelastic(track, false); return BuiltInProcess(track->GetDefinition()->GetParticleName() + "Inelastic");
    case kPElastic: NeutronElastic(track); return BuiltInProcess("hadElastic");
    case kPCapture: NeutronCapture(track); return BuiltInProcess("nCapture");
    default: (void)em; return nullptr;
  }
}

void Engine::AtRestProcess(G4Track* track) {
  const int code = track->GetDefinition()->GetPDGEncoding();
  if (code == -11) {
    Annihilation(track, true);
  } else if (code == -211 || code == -321 || code == -2212) {
    HadronInelastic(track, true);
  } else if (!track->GetDefinition()->GetPDGStable() && track->GetDefinition()->GetPDGLifeTime() > 0) {
    Decay(track, true);
  }
  track->SetTrackStatus(fStopAndKill);
}

void Engine::ElectronDelta(G4Track* track) {
  const G4ParticleDefinition* def = track->GetDefinition();
  const EmClass em = EmClassOf(def);
  const double T = track->GetKineticEnergy(), mass = track->GetDynamicParticle()->GetMass();
  const double cut = fTables->Cut(1);
  double td;
  if (em == kEmElectron || em == kEmPositron) {
    // Moller: epsilon from 1/eps^2 on [cut/T, 1/2], accepted with the rest of the cross section.
    const double x = cut / T;
    if (x >= 0.5) return;
    const double gamma = 1 + T / kMe, g2 = gamma * gamma;
    double eps;
    do {
      eps = x / (1 - Flat() * (1 - 2 * x));
      const double f = sqr(gamma - 1) / g2 * eps * eps + 1 - (2 * gamma - 1) / g2 * eps + eps * eps / sqr(1 - eps) -
                       (2 * gamma - 1) / g2 * eps * eps / (1 - eps);
      if (f >= 2.25 * Flat()) break;
    } while (true);
    td = eps * T;
  } else {
    const double tm = Tmax(mass, T);
    if (cut >= tm) return;
    const double gamma = 1 + T / mass, beta2 = 1 - 1 / (gamma * gamma);
    do {
      td = cut * tm / (tm - Flat() * (tm - cut));
    } while (Flat() > 1 - beta2 * td / tm);
  }
  const double p0 = std::sqrt(T * (T + 2 * mass)), pd = std::sqrt(td * (td + 2 * kMe));
  const double cost = std::min(1.0, td * (T + mass + kMe) / (pd * p0));
  const G4ThreeVector d0 = track->GetMomentumDirection();
  const G4ThreeVector dd = Rotate(d0, cost, twopi * Flat());
  const G4ThreeVector pnew = p0 * d0 - pd * dd;
  AddSecondary(G4ParticleTable::GetParticleTable()->FindParticle(11), dd, td, BuiltInProcess(View(track, *fTables).ioniName));
  track->SetKineticEnergy(T - td);
  // Heavy particles keep their direction: Highland's width already holds the scattering on
  // atomic electrons, so deflecting them here would count it twice.
  if (pnew.mag2() > 0 && (em == kEmElectron || em == kEmPositron)) track->SetMomentumDirection(pnew.unit());
  fNavigator->SetCurrentDirection(track->GetMomentumDirection().x(), track->GetMomentumDirection().y(),
                                  track->GetMomentumDirection().z());
}

void Engine::Bremsstrahlung(G4Track* track) {
  const double T = track->GetKineticEnergy(), kc = fTables->Cut(0);
  if (kc >= T) return;
  // dSigma/dk ~ kernel / k: k from 1/k on [kc, T], kept with the kernel over its bound.
  const MaterialConstants& m = fTables->Constants();
  const double bound = BremKernelBound(m, T);
  double y;
  do {
    y = kc / T * std::pow(T / kc, Flat());
  } while (Flat() * bound > BremKernel(m, T, y * T));
  const double k = y * T, E = T + kMe;
  const double theta = kMe / E * std::sqrt(-2 * std::log(1 - Flat()));
  const G4ThreeVector dg = Rotate(track->GetMomentumDirection(), std::cos(std::min(theta, pi)), twopi * Flat());
  AddSecondary(G4ParticleTable::GetParticleTable()->FindParticle(22), dg, k, BuiltInProcess("eBrem"));
  track->SetKineticEnergy(T - k);
  if (T - k <= 0) track->SetTrackStatus(fStopButAlive);
}

void Engine::Annihilation(G4Track* track, bool atRest) {
  const G4ParticleDefinition* gamma = G4ParticleTable::GetParticleTable()->FindParticle(22);
  const G4VProcess* creator = BuiltInProcess("annihil");
  if (atRest) {
    const G4ThreeVector d = Isotropic();
    AddSecondary(gamma, d, kMe, creator);
    AddSecondary(gamma, -d, kMe, creator);
  } else {
    // Two photons isotropic in the centre-of-mass frame, boosted to the laboratory.
    const double T = track->GetKineticEnergy(), E = T + kMe, p = std::sqrt(T * (T + 2 * kMe));
    const double W = std::sqrt(2 * kMe * (E + kMe));
    const double bcm = p / (E + kMe), gcm = (E + kMe) / W;
    const G4ThreeVector axis = track->GetMomentumDirection();
    const double c = 2 * Flat() - 1, phi = twopi * Flat();
    for (int sign : {1, -1}) {
      const double cs = sign * c, ecm = 0.5 * W;
      const double elab = gcm * ecm * (1 + bcm * cs);
      const double pl = gcm * ecm * (cs + bcm), pt = ecm * std::sqrt(std::max(0.0, 1 - cs * cs));
      const double ph = sign > 0 ? phi : phi + pi;
      G4ThreeVector u, v;
      Basis(axis, u, v);
      const G4ThreeVector dir = pl * axis + pt * (std::cos(ph) * u + std::sin(ph) * v);
      AddSecondary(gamma, dir, elab, creator);
    }
  }
  track->SetKineticEnergy(0);
  track->SetTrackStatus(fStopAndKill);
}

void Engine::Compton(G4Track* track) {
  const double k = track->GetKineticEnergy(), kappa = k / kMe;
  const double eps0 = 1 / (1 + 2 * kappa), eps02 = eps0 * eps0;
  const double a1 = -std::log(eps0), a2 = 0.5 * (1 - eps02);
  double eps, onecost, sint2;
  do {
    double eps2;
    if (a1 / (a1 + a2) > Flat()) {
      eps = std::exp(-a1 * Flat());
      eps2 = eps * eps;
    } else {
      eps2 = eps02 + (1 - eps02) * Flat();
      eps = std::sqrt(eps2);
    }
    onecost = (1 - eps) / (eps * kappa);
    sint2 = onecost * (2 - onecost);
    if (1 - eps * sint2 / (1 + eps2) >= Flat()) break;
  } while (true);
  const G4ThreeVector d0 = track->GetMomentumDirection();
  const G4ThreeVector d1 = Rotate(d0, 1 - onecost, twopi * Flat());
  const double k1 = eps * k, te = k - k1;
  const G4ThreeVector pe = k * d0 - k1 * d1;
  if (te > 1 * keV) AddSecondary(G4ParticleTable::GetParticleTable()->FindParticle(11), pe, te, BuiltInProcess("compt"));
  else Deposit(te);
  track->SetKineticEnergy(k1);
  track->SetMomentumDirection(d1);
  fNavigator->SetCurrentDirection(d1.x(), d1.y(), d1.z());
}

void Engine::PairProduction(G4Track* track) {
  const double k = track->GetKineticEnergy();
  if (k <= 2 * kMe) return;
  const double e0 = kMe / k;
  double eps;
  do {
    eps = e0 + (1 - 2 * e0) * Flat();
  } while (Flat() > 1 - 4.0 / 3 * eps * (1 - eps));
  const G4ThreeVector d0 = track->GetMomentumDirection();
  const double phi = twopi * Flat();
  const G4VProcess* creator = BuiltInProcess("conv");
  G4ParticleTable* table = G4ParticleTable::GetParticleTable();
  const double Em = eps * k, Ep = k - Em;
  auto angle = [&](double E) { return std::min(pi, kMe / E * std::sqrt(-2 * std::log(1 - Flat()))); };
  AddSecondary(table->FindParticle(11), Rotate(d0, std::cos(angle(Em)), phi), Em - kMe, creator);
  AddSecondary(table->FindParticle(-11), Rotate(d0, std::cos(angle(Ep)), phi + pi), Ep - kMe, creator);
  track->SetKineticEnergy(0);
  track->SetTrackStatus(fStopAndKill);
}

void Engine::Photoelectric(G4Track* track) {
  const double k = track->GetKineticEnergy();
  if (k > 1 * keV) AddSecondary(G4ParticleTable::GetParticleTable()->FindParticle(11), Isotropic(), k, BuiltInProcess("phot"));
  else Deposit(k);
  track->SetKineticEnergy(0);
  track->SetTrackStatus(fStopAndKill);
}

}  // namespace g4lite
