// Per-material tables of the engine's electromagnetic physics on a log energy grid: restricted
// and total stopping powers with their ranges for e-, e+, mu, pi, K and p; the rates (per mm) of
// the discrete processes (delta rays, bremsstrahlung, photon interactions, annihilation); and
// the production thresholds that the range cuts give. Built once per material at
// initialisation. Units: MeV, mm.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

class G4Material;

namespace g4lite {

enum Species { kSpElectron = 0, kSpPositron, kSpMuon, kSpPion, kSpKaon, kSpProton, kNumSpecies };
/// Mass (MeV) of each tabulated species.
double SpeciesMass(Species s);

/// A function tabulated on the engine's log energy grid, interpolated log-log (linear near 0).
class Table {
 public:
  void Resize(size_t n) {
    fValues.assign(n, 0.0);
    fLogRatios.clear();
  }
  double& operator[](size_t i) { return fValues[i]; }
  double operator[](size_t i) const { return fValues[i]; }
  /// Value at energy e (clamped to the grid).
  double Value(double e) const;
  const std::vector<double>& Values() const { return fValues; }
  /// Keeps ln(v[i + 1] / v[i]) of every interval (for inverting a filled, rising table).
  void KeepLogRatios();
  /// ln(v[i + 1] / v[i]): the kept value, or computed when none was kept.
  double LogRatio(size_t i) const;

 private:
  std::vector<double> fValues;
  std::vector<double> fLogRatios;
};

/// The energy grid: kGridMin ... kGridMax (MeV), kPerDecade points per decade.
struct Grid {
  static constexpr double kGridMin = 1e-3;
  static constexpr double kGridMax = 1e7;
  static constexpr int kPerDecade = 40;
  static constexpr int kPoints = 10 * kPerDecade + 1;
  static double Energy(size_t i);
  /// Fractional index of energy e.
  static double Index(double e);
};

/// What the screened bremsstrahlung formula needs of one element of a material.
struct RadiatorElement {
  double Z;
  double atoms;      // atoms per mm3
  double zz;         // Z (Z + xi): nuclear plus atomic-electron fields (Tsai's logarithms)
  double screening;  // 136 m_e / Z^(1/3) (MeV)
  double lnZ;        // (4/3) ln Z
  double coulomb;    // 4 f_c(Z), the Coulomb correction, applied above 50 MeV
};

/// Material constants the formulas need.
struct MaterialConstants {
  double electronDensity;   // per mm3
  double meanExcitation;    // MeV
  double radLength;         // mm
  double density;           // g/cm3 (CLHEP units)
  double zEff;              // electron-weighted mean Z
  const G4Material* material;
  std::vector<RadiatorElement> radiators;
  double Delta(double betagamma) const;
};

class MaterialTables {
 public:
  /// Builds the tables of `material` for range cuts (mm) of gamma, e-, e+, p.
  MaterialTables(const G4Material* material, const double cutRange[4]);

  const MaterialConstants& Constants() const { return fConst; }
  /// Production threshold (MeV) of gamma (0), e- (1), e+ (2), p (3).
  double Cut(int i) const { return fCut[i]; }

  /// Restricted stopping power (continuous loss, MeV/mm) and its range (mm).
  double DEDX(Species s, double T) const { return fDedx[s].Value(T); }
  double Range(Species s, double T) const;
  double EnergyFromRange(Species s, double range) const;
  /// Total stopping power (ionisation plus radiation, no cut) and the CSDA range.
  double TotalDEDX(Species s, double T) const { return fTotalDedx[s].Value(T); }
  double IonisationDEDX(Species s, double T) const { return fIonDedx[s].Value(T); }
  double CSDARange(Species s, double T) const;
  double EnergyFromCSDARange(Species s, double range) const;

  /// Rates (per mm) at kinetic energy T.
  double DeltaRate(Species s, double T) const { return fDeltaRate[s].Value(T); }
  double BremRate(Species s, double T) const { return fBremRate[s].Value(T); }
  double AnnihilationRate(double T) const { return fAnnihRate.Value(T); }
  double ComptonRate(double k) const { return fCompton.Value(k); }
  double PairRate(double k) const { return fPair.Value(k); }
  double PhotoRate(double k) const { return fPhoto.Value(k); }

 private:
  void BuildSpecies(Species s);
  void BuildPhoton();
  MaterialConstants fConst;
  double fCut[4];
  std::array<Table, kNumSpecies> fDedx, fRange, fTotalDedx, fIonDedx, fCsda, fDeltaRate, fBremRate;
  Table fAnnihRate, fCompton, fPair, fPhoto;
};

// Formulas (units MeV, mm; n = electron density per mm3).
/// Restricted Bethe stopping power of a heavy particle (mass M, charge z) with delta rays
/// above tcut excluded (tcut >= Tmax: the full formula).
double BetheDEDX(const MaterialConstants& m, double mass, double z, double T, double tcut);
/// Maximum energy transfer to a free electron.
double Tmax(double mass, double T);
/// Restricted Berger-Seltzer stopping power of electrons (positron false) or positrons.
double ElectronDEDX(const MaterialConstants& m, double T, double tcut, bool positron);
/// Restricted bremsstrahlung loss of e+- (photons below kcut stay continuous).
double BremDEDX(const MaterialConstants& m, double T, double kcut);
/// k dSigma/dk (per mm) of bremsstrahlung of an e+- of kinetic energy T emitting a photon of
/// energy k < T: screened Bethe-Heitler (see EmTables.cc).
double BremKernel(const MaterialConstants& m, double T, double k);
/// An upper bound of BremKernel over k at kinetic energy T (for rejection sampling).
double BremKernelBound(const MaterialConstants& m, double T);
/// Bremsstrahlung rate (per mm) of photons above kcut.
double BremRate(const MaterialConstants& m, double T, double kcut);
/// Muon radiative loss b(E) E (bremsstrahlung, pair production and photonuclear, continuous).
double MuonRadiativeDEDX(const MaterialConstants& m, double T);
/// Klein-Nishina cross section per electron (mm2) for photon energy k.
double KleinNishina(double k);
/// Pair production rate (per mm).
double PairRate(const MaterialConstants& m, double k);
/// Photoelectric rate (per mm).
double PhotoRate(const MaterialConstants& m, double k);
/// Electron CSDA range (mm) at T in `m` (used by Birks' law for neutral and zero-length steps).
double ElectronRange(const G4Material* m, double T);

}  // namespace g4lite

namespace g4lite {
/// The tables of `material` for the current range cuts, built on first request.
const MaterialTables& TablesFor(const G4Material* material);
/// Drops every table (the cuts changed); the next TablesFor builds again.
void ResetTables();
/// Species whose tables stand for particle `p` (heavy particles without their own table use
/// the proton's, scaled by mass and charge; see ScaledRange).
Species SpeciesOf(int pdg);
}  // namespace g4lite
