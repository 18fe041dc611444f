// Stopping powers, ranges and electromagnetic rates per material.
#include "g4lite/EmTables.hh"

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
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

namespace {
double GridEnergy(size_t i) { return Grid::kGridMin * std::pow(10.0, static_cast<double>(i) / Grid::kPerDecade); }
}  // namespace

double Grid::Energy(size_t i) {
  static const std::array<double, kPoints> energies = [] {
    std::array<double, kPoints> e{};
    for (size_t k = 0; k < e.size(); ++k) e[k] = GridEnergy(k);
    return e;
  }();
  return i < energies.size() ? energies[i] : GridEnergy(i);
}

double Grid::Index(double e) {
  // A step reads several tables at one energy: the logarithm is taken once for them.
  thread_local double lastE = std::numeric_limits<double>::quiet_NaN(), lastIndex = 0;
  if (e != lastE) {
    lastIndex = std::log10(e / kGridMin) * kPerDecade;
    lastE = e;
  }
  return lastIndex;
}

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

void Table::KeepLogRatios() {
  fLogRatios.resize(fValues.empty() ? 0 : fValues.size() - 1);
  for (size_t i = 0; i < fLogRatios.size(); ++i) fLogRatios[i] = std::log(fValues[i + 1] / fValues[i]);
}

double Table::LogRatio(size_t i) const {
  return i < fLogRatios.size() ? fLogRatios[i] : std::log(fValues[i + 1] / fValues[i]);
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

// Bremsstrahlung of e+-: the Bethe-Heitler cross section with Thomas-Fermi screening in
// Butcher and Messel's fit of the screening functions (Nucl. Phys. 20 (1960) 15; the form of the
// Geant4 Physics Reference Manual, "Bremsstrahlung"), Tsai's radiation logarithms for the
// nuclear and atomic-electron fields and the Davies-Bethe-Maximon Coulomb correction above
// 50 MeV (Tsai, Rev. Mod. Phys. 46 (1974) 815). The complete-screening spectrum normalised to
// 1/X0 that this replaces holds only at high energy: in water it overstates the radiative
// stopping power of NIST ESTAR by 53 % at 10 MeV, 14 % at 100 MeV and 3.5 % at 1 GeV (this
// form: 4 %, 2 %, 2 %), which made electrons below a few hundred MeV radiate too soon.
namespace {
void ScreeningFunctions(double delta, double& phi1, double& phi2) {
  if (delta <= 1) {
    phi1 = 20.867 - 3.242 * delta + 0.625 * delta * delta;
    phi2 = 20.209 - 1.930 * delta - 0.086 * delta * delta;
  } else {
    phi1 = phi2 = 21.12 - 4.184 * std::log(delta + 0.952);
  }
}
constexpr double kCoulombThreshold = 50.0;  // MeV
}  // namespace

double BremKernel(const MaterialConstants& m, double T, double k) {
  if (k <= 0 || k >= T) return 0.0;
  const double E = T + kMe, y = k / E, base = k / (E * (E - k));
  const bool coulomb = T > kCoulombThreshold;
  double sum = 0;
  for (const RadiatorElement& r : m.radiators) {
    double phi1, phi2;
    ScreeningFunctions(r.screening * base, phi1, phi2);
    const double f = r.lnZ + (coulomb ? r.coulomb : 0.0);
    sum += r.atoms * r.zz * ((1 + sqr(1 - y)) * std::max(0.0, phi1 - f) - 2.0 / 3 * (1 - y) * std::max(0.0, phi2 - f));
  }
  return fine_structure_const * sqr(classic_electr_radius) * sum;
}

double BremKernelBound(const MaterialConstants& m, double T) {
  double phi1, phi2;
  ScreeningFunctions(0.0, phi1, phi2);
  double sum = 0;
  for (const RadiatorElement& r : m.radiators)
    sum += r.atoms * r.zz * 2 * std::max(0.0, phi1 - r.lnZ - (T > kCoulombThreshold ? r.coulomb : 0.0));
  return fine_structure_const * sqr(classic_electr_radius) * sum;
}

namespace {
// Simpson's rule with n (even) intervals.
template <class F>
double Simpson(F f, double a, double b, int n) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4 : 2) * f(a + i * h);
  return s * h / 3;
}
constexpr int kBremIntervals = 32;
}  // namespace

double BremDEDX(const MaterialConstants& m, double T, double kcut) {
  const double kmax = std::min(kcut, T);
  if (kmax <= 0) return 0.0;
  return Simpson([&](double k) { return k < T ? BremKernel(m, T, k) : 0.0; }, 0.0, kmax, kBremIntervals);
}

double BremRate(const MaterialConstants& m, double T, double kcut) {
  if (kcut >= T) return 0.0;
  return Simpson([&](double u) { return BremKernel(m, T, std::exp(u)); }, std::log(kcut), std::log(T), kBremIntervals);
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
  // Total cross section per atom from the parametrisation of the Geant4 Physics Reference
  // Manual ("Gamma conversion", a fit to the data 1.5 MeV - 100 GeV, Z = 1 ... 100),
  // sigma = Z (Z + 1) [F1(X) + F2(X) Z + F3(X) / Z] microbarn with X = ln(k / m_e) and F1..F3
  // fifth-order polynomials, continued below 1.5 MeV as (k - 2 m_e)^2. Against NIST's water
  // attenuation table (minus Klein-Nishina) it is within 1 % from 3 to 20 MeV, where the
  // interpolation between the unscreened and screened asymptotes that it replaces was 60 %
  // low at 4 MeV, and it is 4 % below that interpolation at 50-100 MeV.
  if (k <= 2 * kMe) return 0.0;
  static const double a[6] = {8.7842e+2, -1.9625e+3, 1.2949e+3, -2.0028e+2, 1.2575e+1, -2.8333e-1};
  static const double b[6] = {-1.0342e+1, 1.7692e+1, -8.2381, 1.3063, -9.0815e-2, 2.3586e-3};
  static const double c[6] = {-4.5263e+2, 1.1161e+3, -8.6749e+2, 2.1773e+2, -2.0467e+1, 6.5372e-1};
  constexpr double kLow = 1.5;  // MeV
  const double X = std::log(std::max(k, kLow) / kMe);
  auto poly = [X](const double* p) { return p[0] + X * (p[1] + X * (p[2] + X * (p[3] + X * (p[4] + X * p[5])))); };
  const double f1 = poly(a), f2 = poly(b), f3 = poly(c);
  const double threshold = k < kLow ? sqr((k - 2 * kMe) / (kLow - 2 * kMe)) : 1.0;
  double rate = 0;
  for (const RadiatorElement& r : m.radiators)
    rate += r.atoms * std::max(0.0, r.Z * (r.Z + 1) * (f1 + f2 * r.Z + f3 / r.Z)) * microbarn;
  return rate * threshold;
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
  for (size_t i = 0; i < material->GetNumberOfElements(); ++i) {
    const double Z = material->GetElement(static_cast<int>(i))->GetZ();
    // Tsai's radiation logarithms (Review of Particle Physics, "Radiation length"; tabulated
    // for Z <= 4) and the Coulomb correction f_c(Z).
    static const double kLrad[] = {0, 5.31, 4.79, 4.74, 4.71}, kLprad[] = {0, 6.144, 5.621, 5.805, 5.924};
    const int iz = static_cast<int>(std::lround(Z));
    const double lrad = iz <= 4 ? kLrad[iz] : std::log(184.15 / std::cbrt(Z));
    const double lprad = iz <= 4 ? kLprad[iz] : std::log(1194.0 / std::cbrt(Z * Z));
    const double a2 = sqr(fine_structure_const * Z);
    const double fc = a2 * (1 / (1 + a2) + 0.20206 - 0.0369 * a2 + 0.0083 * a2 * a2 - 0.002 * a2 * a2 * a2);
    const double xi = lprad / (lrad - fc);
    fConst.radiators.push_back({Z, n[i], Z * (Z + xi), 136 * kMe / std::cbrt(Z), 4.0 / 3 * std::log(Z), 4 * fc});
  }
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
      fBremRate[s][i] = g4lite::BremRate(fConst, T, gcut);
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
    R->KeepLogRatios();  // every step of a charged particle inverts a range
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
  const double f = std::log(r / v[lo]) / range.LogRatio(lo);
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
