// Stopping powers, ranges and electromagnetic rates per material.
#include "g4lite/EmTables.hh"

#include <cfloat>
#include <cmath>
#include <map>
#include <memory>

#include "G4Element.hh"
#include "G4IonisParamMat.hh"
#include "G4Material.hh"
#include "G4PhysicalConstants.hh"
#include "G4SystemOfUnits.hh"
#include "g4lite/Config.hh"

namespace g4lite {

namespace {
constexpr double kMe = 0.51099895;  // MeV
}

double SpeciesMass(Species s) {
  static const double kMass[] = {0.51099895, 0.51099895, 105.6583755, 139.57039, 493.677, 938.27208816};
  return kMass[s];
}

Species SpeciesOf(int pdg) {
  switch (std::abs(pdg)) {
    case 11: return pdg > 0 ? kSpElectron : kSpPositron;
    case 13: return kSpMuon;
    case 211: return kSpPion;
    case 321: return kSpKaon;
    default: return kSpProton;
  }
}

double Grid::Energy(size_t i) { return kGridMin * std::pow(10.0, static_cast<double>(i) / kPerDecade); }
double Grid::Index(double e) { return std::log10(e / kGridMin) * kPerDecade; }

double Table::Value(double e) const {
  double x = Grid::Index(e);
  if (x <= 0) return fValues.front();
  const double last = static_cast<double>(fValues.size() - 1);
  if (x >= last) return fValues.back();
  const size_t i = static_cast<size_t>(x);
  const double f = x - static_cast<double>(i);
  const double a = fValues[i], b = fValues[i + 1];
  if (a > 0 && b > 0) return a * std::pow(b / a, f);
  return a + (b - a) * f;
}

double MaterialConstants::Delta(double betagamma) const {
  return material->GetIonisation()->DensityCorrection(std::log10(betagamma));
}

double Tmax(double mass, double T) {
  const double gamma = 1 + T / mass, bg2 = gamma * gamma - 1, r = kMe / mass;
  return 2 * kMe * bg2 / (1 + 2 * gamma * r + r * r);
}

double BetheDEDX(const MaterialConstants& m, double mass, double z, double T, double tcut) {
  // Below 2 MeV per proton mass Bethe's formula fails: the stopping power keeps rising as
  // T^-0.68 down to its maximum near 0.1 MeV per proton mass (the behaviour of the proton
  // tables), and below falls with the velocity (sqrt T).
  const double tlow = 2.0 * mass / 938.272, tpeak = 0.1 * mass / 938.272;
  if (T < tlow) {
    const double s = BetheDEDX(m, mass, z, tlow, tcut) * std::pow(tlow / std::max(T, tpeak), 0.68);
    return T < tpeak ? s * std::sqrt(T / tpeak) : s;
  }
  const double gamma = 1 + T / mass, bg2 = gamma * gamma - 1, beta2 = bg2 / (gamma * gamma);
  const double tm = Tmax(mass, T), tup = std::min(tcut, tm);
  const double I = m.meanExcitation;
  const double bracket = std::log(2 * kMe * bg2 * tup / (I * I)) - beta2 * (1 + tup / tm) - m.Delta(std::sqrt(bg2));
  return std::max(0.0, twopi_mc2_rcl2 * m.electronDensity * z * z / beta2 * bracket);
}

double ElectronDEDX(const MaterialConstants& m, double T, double tcut, bool positron) {
  const double t0 = 0.01;  // below 10 keV: rising as T^-1/2 towards lower energies
  if (T < t0) return ElectronDEDX(m, t0, tcut, positron) * std::sqrt(t0 / T);
  const double tau = T / kMe, gamma = tau + 1, beta2 = tau * (tau + 2) / (gamma * gamma);
  const double d = std::min(tcut / kMe, positron ? tau : 0.5 * tau);
  double F;
  if (!positron) {
    F = -1 - beta2 + std::log((tau - d) * d) + tau / (tau - d) + (0.5 * d * d + (2 * tau + 1) * std::log(1 - d / tau)) / (gamma * gamma);
  } else {
    const double y = 1 / (gamma + 1), d2 = d * d, d3 = d2 * d, d4 = d3 * d;
    F = std::log(tau * d) - beta2 / tau * (tau + 2 * d - 1.5 * d2 * y - (d - d3 / 3) * y * y - (0.5 * d2 - tau * d3 / 3 + 0.25 * d4) * y * y * y);
  }
  const double Ir = m.meanExcitation / kMe;
  const double bracket = std::log(2 * (tau + 2) / (Ir * Ir)) + F - m.Delta(std::sqrt(tau * (tau + 2)));
  return std::max(0.0, twopi_mc2_rcl2 * m.electronDensity / beta2 * bracket);
}

double BremDEDX(const MaterialConstants& m, double T, double kcut) {
  const double y = std::min(kcut / T, 1.0);
  return T / m.radLength * (4.0 / 3 * y - 2.0 / 3 * y * y + y * y * y / 3);
}

double MuonRadiativeDEDX(const MaterialConstants& m, double T) {
  // b(E) rises logarithmically from 0 at 0.5 GeV to its asymptotic value, about
  // 4.1 (m_e/m_mu)^2 / X0, near 1 TeV (Groom, Mokhov and Striganov's tables, approximately).
  const double E = T + 105.6583755;
  if (E <= 500.0) return 0.0;
  const double binf = 4.1 * sqr(kMe / 105.6583755) / m.radLength;
  const double f = std::min(1.0, std::log(E / 500.0) / std::log(2e6 / 500.0));
  return binf * f * E;
}

double KleinNishina(double k) {
  const double x = k / kMe;
  const double re2 = classic_electr_radius * classic_electr_radius;
  if (x < 1e-4) return 8.0 / 3 * pi * re2 * (1 - 2 * x);
  const double l = std::log(1 + 2 * x);
  return twopi * re2 * ((1 + x) / (x * x) * (2 * (1 + x) / (1 + 2 * x) - l / x) + l / (2 * x) - (1 + 3 * x) / sqr(1 + 2 * x));
}

double PairRate(const MaterialConstants& m, double k) {
  if (k <= 2 * kMe) return 0.0;
  const double fu = (28.0 / 9 * std::log(2 * k / kMe) - 218.0 / 27) / (28.0 / 9 * std::log(183.0 / std::cbrt(m.zEff)) - 2.0 / 27);
  if (fu <= 0) return 0.0;
  return 7.0 / (9.0 * m.radLength) * fu / std::pow(1 + std::pow(fu, 4), 0.25);
}

double PhotoRate(const MaterialConstants& m, double k) {
  // sigma = 0.08 b (Z/8)^4.5 (100 keV/k)^3 per atom, anchored to oxygen at 100 keV.
  double rate = 0;
  const G4Material* mat = m.material;
  const double* n = mat->GetVecNbOfAtomsPerVolume();
  for (size_t i = 0; i < mat->GetNumberOfElements(); ++i) {
    const double Z = mat->GetElement(static_cast<int>(i))->GetZ();
    rate += n[i] * 0.08 * barn * std::pow(Z / 8.0, 4.5) * std::pow(0.1 / k, 3);
  }
  return rate;
}

MaterialTables::MaterialTables(const G4Material* material, const double cutRange[4]) {
  fConst.material = material;
  fConst.electronDensity = material->GetElectronDensity();
  fConst.meanExcitation = material->GetIonisation()->GetMeanExcitationEnergy();
  fConst.radLength = material->GetRadlen();
  fConst.density = material->GetDensity();
  double ze = 0;
  const double* n = material->GetVecNbOfAtomsPerVolume();
  for (size_t i = 0; i < material->GetNumberOfElements(); ++i) {
    const double Z = material->GetElement(static_cast<int>(i))->GetZ();
    ze += n[i] * Z * Z;
  }
  fConst.zEff = ze / fConst.electronDensity;
  // Thresholds from the range cuts: e+- from the total e- range; photons the same energy as
  // electrons (a simplification); protons the cut range's kinetic energy scaled linearly.
  for (double& c : fCut) c = DBL_MAX;
  BuildSpecies(kSpElectron);  // total range first, without cuts
  auto threshold = [&](double range) {
    double e = EnergyFromCSDARange(kSpElectron, range);
    return std::min(std::max(e, 990e-6), 10.0 * GeV);
  };
  fCut[1] = threshold(cutRange[1]);
  fCut[2] = threshold(cutRange[2]);
  fCut[0] = threshold(cutRange[0]);
  fCut[3] = 100 * keV * cutRange[3] / 0.7;
  for (int s = 0; s < kNumSpecies; ++s) BuildSpecies(static_cast<Species>(s));
  BuildPhoton();
}

void MaterialTables::BuildSpecies(Species s) {
  const size_t N = Grid::kPoints;
  for (Table* t : {&fDedx[s], &fRange[s], &fTotalDedx[s], &fIonDedx[s], &fCsda[s], &fDeltaRate[s], &fBremRate[s]}) t->Resize(N);
  const double mass = SpeciesMass(s);
  const bool lepton = s == kSpElectron || s == kSpPositron;
  const double ecut = fCut[1], gcut = fCut[0];
  for (size_t i = 0; i < N; ++i) {
    const double T = Grid::Energy(i);
    double ion, ionFull, rad = 0, radFull = 0;
    if (lepton) {
      ion = ElectronDEDX(fConst, T, ecut, s == kSpPositron);
      ionFull = ElectronDEDX(fConst, T, DBL_MAX, s == kSpPositron);
      rad = BremDEDX(fConst, T, gcut);
      radFull = BremDEDX(fConst, T, T);
    } else {
      ion = BetheDEDX(fConst, mass, 1.0, T, ecut);
      ionFull = BetheDEDX(fConst, mass, 1.0, T, DBL_MAX);
      if (s == kSpMuon) rad = radFull = MuonRadiativeDEDX(fConst, T);
    }
    fDedx[s][i] = ion + rad;
    fTotalDedx[s][i] = ionFull + radFull;
    fIonDedx[s][i] = ionFull;
    // Discrete rates.
    const double gamma = 1 + T / mass, beta2 = 1 - 1 / (gamma * gamma);
    double delta = 0;
    if (lepton) {
      const double x = ecut / T;
      if (x < 0.5) {
        const double g2 = gamma * gamma;
        delta = fConst.electronDensity * twopi_mc2_rcl2 / kMe / (beta2 * (gamma - 1)) *
                (sqr(gamma - 1) / g2 * (0.5 - x) + 1 / x - 1 / (1 - x) - (2 * gamma - 1) / g2 * std::log((1 - x) / x));
      }
      const double y = gcut / T;
      if (y < 1) fBremRate[s][i] = (4.0 / 3 * std::log(1 / y) - 4.0 / 3 * (1 - y) + 0.5 * (1 - y * y)) / fConst.radLength;
    } else {
      const double tm = Tmax(mass, T);
      if (ecut < tm)
        delta = twopi_mc2_rcl2 * fConst.electronDensity / beta2 * ((1 / ecut - 1 / tm) - beta2 / tm * std::log(tm / ecut));
    }
    fDeltaRate[s][i] = std::max(0.0, delta);
  }
  // Ranges: R(T0) for the lowest point from the low-energy behaviour, then the integral of
  // T/S d(ln T) by the trapezoid rule.
  const double dlog = std::log(10.0) / Grid::kPerDecade;
  for (auto [S, R] : {std::pair{&fDedx[s], &fRange[s]}, std::pair{&fTotalDedx[s], &fCsda[s]}}) {
    const double T0 = Grid::Energy(0);
    (*R)[0] = (lepton ? 1.0 : 2.0) * T0 / (*S)[0];
    for (size_t i = 1; i < N; ++i) {
      const double a = Grid::Energy(i - 1) / (*S)[i - 1], b = Grid::Energy(i) / (*S)[i];
      (*R)[i] = (*R)[i - 1] + 0.5 * (a + b) * dlog;
    }
  }
}

void MaterialTables::BuildPhoton() {
  const size_t N = Grid::kPoints;
  fCompton.Resize(N);
  fPair.Resize(N);
  fPhoto.Resize(N);
  fAnnihRate.Resize(N);
  for (size_t i = 0; i < N; ++i) {
    const double k = Grid::Energy(i);
    fCompton[i] = fConst.electronDensity * KleinNishina(k);
    fPair[i] = g4lite::PairRate(fConst, k);
    fPhoto[i] = g4lite::PhotoRate(fConst, k);
    const double gamma = 1 + k / kMe, s = std::sqrt(gamma * gamma - 1);
    fAnnihRate[i] = fConst.electronDensity * pi * sqr(classic_electr_radius) / (gamma + 1) *
                    ((gamma * gamma + 4 * gamma + 1) / (gamma * gamma - 1) * std::log(gamma + s) - (gamma + 3) / s);
  }
}

namespace {
double InterpolateRange(const Table& range, double T) {
  const double T0 = Grid::Energy(0);
  if (T <= T0) return range[0] * std::sqrt(T / T0);  // heavy-particle low-energy form is close enough for both
  return range.Value(T);
}

double InvertRange(const Table& range, double r) {
  const auto& v = range.Values();
  if (r <= v[0]) return Grid::Energy(0) * sqr(r / v[0]);
  if (r >= v.back()) return Grid::Energy(v.size() - 1);
  size_t lo = 0, hi = v.size() - 1;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    (v[mid] <= r ? lo : hi) = mid;
  }
  // log-log interpolation between the two grid points
  const double f = std::log(r / v[lo]) / std::log(v[hi] / v[lo]);
  return Grid::Energy(lo) * std::pow(Grid::Energy(hi) / Grid::Energy(lo), f);
}
}  // namespace

double MaterialTables::Range(Species s, double T) const { return InterpolateRange(fRange[s], T); }
double MaterialTables::EnergyFromRange(Species s, double r) const { return InvertRange(fRange[s], r); }
double MaterialTables::CSDARange(Species s, double T) const { return InterpolateRange(fCsda[s], T); }
double MaterialTables::EnergyFromCSDARange(Species s, double r) const { return InvertRange(fCsda[s], r); }

namespace {
std::map<const G4Material*, std::unique_ptr<MaterialTables>>& TableStore() {
  static std::map<const G4Material*, std::unique_ptr<MaterialTables>> store;
  return store;
}
}  // namespace

const MaterialTables& TablesFor(const G4Material* material) {
  auto& store = TableStore();
  auto it = store.find(material);
  if (it != store.end()) return *it->second;
  auto t = std::make_unique<MaterialTables>(material, Config::Instance().cutRange);
  return *(store[material] = std::move(t));
}

void ResetTables() { TableStore().clear(); }

double ElectronRange(const G4Material* m, double T) { return TablesFor(m).CSDARange(kSpElectron, T); }

}  // namespace g4lite
