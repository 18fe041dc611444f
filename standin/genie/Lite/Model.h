// The simplified neutrino-nucleon interaction model behind the generator interface: parameters,
// per-nucleon cross sections (differential and integrated) of quasi-elastic, Delta(1232)
// resonant, deep-inelastic (quark-parton model, including the non-resonant continuum at low W)
// and coherent pion production, and the nuclear model (relativistic Fermi gas). Energies GeV,
// cross sections in 1e-38 cm2 (differential ones per GeV2 or per unit x and y). Formulas and
// their sources: docs/generator.md.
#pragma once

namespace genie {
namespace lite {

namespace constants {
inline constexpr double kProtonMass = 0.938272;
inline constexpr double kNeutronMass = 0.939565;
inline constexpr double kNucleonMass = 0.5 * (kProtonMass + kNeutronMass);
inline constexpr double kPionMass = 0.139570;
inline constexpr double kPi0Mass = 0.134977;
inline constexpr double kElectronMass = 0.000510999;
inline constexpr double kMuonMass = 0.105658;
inline constexpr double kTauMass = 1.77686;
inline constexpr double kDeltaMass = 1.232;
inline constexpr double kDeltaWidth = 0.117;
inline constexpr double kWMass = 80.379;
inline constexpr double kZMass = 91.1876;
inline constexpr double kAtomicMassUnit = 0.931494;
inline constexpr double kGF = 1.1663787e-5;          ///< Fermi constant, GeV^-2
inline constexpr double kCos2Cabibbo = 0.9742 * 0.9742;
inline constexpr double kGeV2ToCm2_38 = 0.3893794e11;  ///< 1 GeV^-2 in 1e-38 cm2
inline constexpr double kPi = 3.14159265358979323846;
}  // namespace constants

/// The model's tunable parameters with their nominal values. Normalisations are factors on the
/// channel's cross section.
struct ModelParameters {
  double MaCCQE = 0.99;   ///< axial mass of CC quasi-elastic scattering
  double MaNCEL = 0.99;   ///< axial mass of NC elastic scattering
  double EtaNCEL = 0.12;  ///< strange axial form factor of NC elastic scattering
  double NormCCQE = 1;
  double MvCCQE = 0.8426;  ///< vector dipole mass of the nucleon form factors (0.71 GeV2)
  double MaCCRES = 1.12;  ///< axial and vector masses of the Delta form factor, CC and NC
  double MvCCRES = 0.84;
  double MaNCRES = 1.12;
  double MvNCRES = 0.84;
  double NormCCRES = 1;
  double NormNCRES = 1;
  double MaCOHpi = 1.0;  ///< coherent pion: axial mass and nuclear radius scale (fm)
  double R0COHpi = 1.0;
  double NormDISCC = 1;
  double RnubarnuCC = 1;  ///< extra factor on anti-neutrino CC DIS
  double NormNC = 1;      ///< factor on every NC channel
  /// Non-resonant continuum (W below kWCut): factor per probe (nu, nubar), hit nucleon (p, n),
  /// current (CC, NC) and pion multiplicity (1, 2 or more): [probe][nucleon][current][mult].
  double NonRes[2][2][2][2] = {{{{0.4, 1.0}, {0.4, 1.0}}, {{0.4, 1.0}, {0.4, 1.0}}},
                               {{{0.4, 1.0}, {0.4, 1.0}}, {{0.4, 1.0}, {0.4, 1.0}}}};
  double Sin2ThetaW = 0.2312;
};

/// Border between the non-resonant continuum and deep-inelastic scattering proper (GeV).
inline constexpr double kWCut = 2.0;

enum class Channel { kQE, kRES, kDIS, kCOH };
inline constexpr int kNChannels = 4;

/// The struck system of one per-nucleon cross section: probe code, hit nucleon code (2212/2112),
/// current (true = CC).
struct ProbeNucleon {
  int probe = 14;
  int nucleon = 2112;
  bool cc = true;
};

/// Charged-lepton mass for CC (0 for NC) of probe `pdg`.
double OutgoingLeptonMass(int probePdg, bool cc);
/// PDG code of the outgoing lepton: nu CC -> code - 1, nubar CC -> code + 1, NC the probe.
int OutgoingLeptonPdg(int probePdg, bool cc);
/// Charge of the hadronic final state (units of e) for a hit nucleon and current.
int HadronicCharge(int probePdg, int nucleonPdg, bool cc);

/// Q2 limits of 2 -> 2 scattering (massless probe on a target of mass mIn at invariant s) into a
/// lepton of mass ml and a hadron of mass mOut; false when below threshold.
bool Q2Range(double s, double mIn, double ml, double mOut, double& q2min, double& q2max);

/// Llewellyn Smith quasi-elastic (CC) or elastic (NC) dsigma/dQ2 on a free nucleon at rest, E
/// the probe energy in its rest frame. Zero outside the kinematic range, for nu CC on protons
/// and nubar CC on neutrons.
double QEDiffXSec(const ModelParameters& p, const ProbeNucleon& pn, double E, double Q2);
/// Resonant Delta(1232) d2sigma/dW dQ2 summed over the Delta's decays.
double RESDiffXSec(const ModelParameters& p, const ProbeNucleon& pn, double E, double W, double Q2);
/// Quark-parton-model d2sigma/dx dy for W above the pion threshold; below kWCut (the
/// non-resonant continuum) scaled by the multiplicity-averaged NonRes factor.
double DISDiffXSec(const ModelParameters& p, const ProbeNucleon& pn, double E, double x, double y);
/// Probability that the continuum at W has one pion (else two or more) before the NonRes factors.
double OnePionProbability(double W);
/// The NonRes factor of multiplicity class `mult` (0: one pion, 1: two or more) for pn.
double NonResFactor(const ModelParameters& p, const ProbeNucleon& pn, int mult);
/// The NonRes factor averaged over the multiplicity at W (1 at and above kWCut).
double NonResAverage(const ModelParameters& p, const ProbeNucleon& pn, double W);
/// Coherent pion d2sigma/dQ2 dy on a nucleus of mass number A (t integrated).
double COHDiffXSec(const ModelParameters& p, int probePdg, bool cc, int A, double E, double Q2, double y);

/// Integrated cross sections (1e-38 cm2): per free nucleon for QE, RES and DIS, per nucleus for COH.
double QEXSec(const ModelParameters& p, const ProbeNucleon& pn, double E);
/// Quasi-elastic cross section on a bound nucleon of a Fermi gas of momentum kF (Pauli suppressed).
double QEXSecPauli(const ModelParameters& p, const ProbeNucleon& pn, double E, double kF);
double RESXSec(const ModelParameters& p, const ProbeNucleon& pn, double E);
double DISXSec(const ModelParameters& p, const ProbeNucleon& pn, double E);
double COHXSec(const ModelParameters& p, int probePdg, bool cc, int A, double E);

/// Fermi gas of a nucleus: Fermi momentum and binding energy (GeV); 0 for free nucleons.
struct FermiGas {
  double kF = 0;
  double Eb = 0;
};
FermiGas NuclearModel(int Z, int A);
/// Average Pauli suppression of quasi-elastic scattering at Q2 on a Fermi gas of momentum kF.
double PauliSuppression(double Q2, double kF);

/// Mass of nucleus (Z, A) in GeV (the proton and neutron masses for A = 1).
double NuclearMass(int Z, int A);
/// Nucleus code 100ZZZAAA0.
inline int NucleusPdg(int Z, int A) { return 1000000000 + Z * 10000 + A * 10; }

}  // namespace lite
}  // namespace genie
