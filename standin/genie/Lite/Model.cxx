#include "Lite/Model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace genie {
namespace lite {

using namespace constants;

namespace {

// 16-point Gauss-Legendre nodes and weights on [-1, 1].
constexpr double kGLx[8] = {0.0950125098376374, 0.2816035507792589, 0.4580167776572274, 0.6178762444026438,
                            0.7554044083550030, 0.8656312023878318, 0.9445750230732326, 0.9894009349916499};
constexpr double kGLw[8] = {0.1894506104550685, 0.1826034150449236, 0.1691565193950025, 0.1495959888165767,
                            0.1246289712555339, 0.0951585116824928, 0.0622535239386479, 0.0271524594117541};

/// Integral of f over [a, b] split into n panels of 16-point Gauss-Legendre.
template <class F>
double Integrate(F&& f, double a, double b, int n = 4) {
  if (!(b > a)) return 0;
  const double h = (b - a) / n;
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    const double mid = a + (k + 0.5) * h, half = 0.5 * h;
    for (int i = 0; i < 8; ++i) sum += kGLw[i] * half * (f(mid - half * kGLx[i]) + f(mid + half * kGLx[i]));
  }
  return sum;
}

double Dipole(double Q2, double M) { return 1.0 / ((1 + Q2 / (M * M)) * (1 + Q2 / (M * M))); }

bool IsAnti(int pdg) { return pdg < 0; }

// Llewellyn Smith ratio of NC to CC for an isoscalar target with antineutrino/neutrino ratio r.
double LlewellynSmithRatio(const ModelParameters& p, bool anti) {
  const double s2 = p.Sin2ThetaW, r = 0.5;
  return 0.5 - s2 + 20.0 / 27.0 * s2 * s2 * (1 + (anti ? 1 / r : r));
}

// Parton momentum densities x q(x) of the proton (scaling forms, normalised to the valence
// numbers 2 and 1 and a sea of 0.022 momentum per light flavour; see docs).
struct Partons {
  double uv, dv, sea, strange;
};
Partons ProtonPartons(double x) {
  const double sx = std::sqrt(x), omx = 1 - x;
  Partons q;
  q.uv = 2.2422 * sx * omx * omx * omx;
  q.dv = 1.2613 * sx * omx * omx * omx * omx;
  q.sea = 0.176 * std::pow(omx, 7);
  q.strange = q.sea;
  return q;
}

}  // namespace

double OutgoingLeptonMass(int probePdg, bool cc) {
  if (!cc) return 0;
  switch (std::abs(probePdg)) {
    case 12: return kElectronMass;
    case 14: return kMuonMass;
    case 16: return kTauMass;
  }
  return 0;
}

int OutgoingLeptonPdg(int probePdg, bool cc) {
  if (!cc) return probePdg;
  return probePdg > 0 ? probePdg - 1 : probePdg + 1;
}

int HadronicCharge(int probePdg, int nucleonPdg, bool cc) {
  const int nucleonCharge = nucleonPdg == 2212 ? 1 : 0;
  if (!cc) return nucleonCharge;
  return nucleonCharge + (probePdg > 0 ? 1 : -1);
}

bool Q2Range(double s, double mIn, double ml, double mOut, double& q2min, double& q2max) {
  const double rs = std::sqrt(s);
  if (!(rs > ml + mOut)) return false;
  const double eNu = (s - mIn * mIn) / (2 * rs);
  const double eL = (s + ml * ml - mOut * mOut) / (2 * rs);
  const double pL = std::sqrt(std::max(eL * eL - ml * ml, 0.0));
  q2min = std::max(0.0, -ml * ml + 2 * eNu * (eL - pL));
  q2max = -ml * ml + 2 * eNu * (eL + pL);
  return q2max > q2min;
}

double QEDiffXSec(const ModelParameters& p, const ProbeNucleon& pn, double E, double Q2) {
  const bool anti = IsAnti(pn.probe);
  if (pn.cc && (anti ? pn.nucleon != 2212 : pn.nucleon != 2112)) return 0;
  const double M = kNucleonMass, M2 = M * M;
  const double ml = OutgoingLeptonMass(pn.probe, pn.cc), ml2 = ml * ml;
  const double s = M2 + 2 * M * E;
  double q2min, q2max;
  if (!Q2Range(s, M, ml, M, q2min, q2max) || Q2 < q2min || Q2 > q2max) return 0;
  const double tau = Q2 / (4 * M2);
  const double GD = Dipole(Q2, p.MvCCQE);
  const double GE = GD, GM = 4.706 * GD;  // isovector Sachs form factors
  const double F1 = (GE + tau * GM) / (1 + tau);
  const double xiF2 = (GM - GE) / (1 + tau);
  const double Ma = pn.cc ? p.MaCCQE : p.MaNCEL;
  const double FA = -1.267 * Dipole(Q2, Ma) * (pn.cc ? 1.0 : 1.0 + p.EtaNCEL);
  const double FP = 2 * M2 * FA / (kPionMass * kPionMass + Q2);
  const double A = (ml2 + Q2) / M2 *
                   ((1 + tau) * FA * FA - (1 - tau) * F1 * F1 + tau * (1 - tau) * xiF2 * xiF2 + 4 * tau * F1 * xiF2 -
                    ml2 / (4 * M2) * ((F1 + xiF2) * (F1 + xiF2) + (FA + 2 * FP) * (FA + 2 * FP) - (Q2 / M2 + 4) * FP * FP));
  const double B = Q2 / M2 * FA * (F1 + xiF2);
  const double C = 0.25 * (FA * FA + F1 * F1 + tau * xiF2 * xiF2);
  const double su = 4 * M * E - Q2 - ml2;
  const double bracket = A + (anti ? 1 : -1) * B * su / M2 + C * su * su / (M2 * M2);
  const double coupling = pn.cc ? kCos2Cabibbo * p.NormCCQE : LlewellynSmithRatio(p, anti) * p.NormNC;
  const double d = M2 * kGF * kGF * coupling / (8 * kPi * E * E) * bracket * kGeV2ToCm2_38;
  return std::max(d, 0.0);
}

namespace {
// Delta(1232) of invariant mass W: P-wave width and normalised relativistic Breit-Wigner.
double PionMomentumInDelta(double W) {
  const double M = kNucleonMass, m = kPionMass;
  const double a = (W * W - (M + m) * (M + m)) * (W * W - (M - m) * (M - m));
  return a > 0 ? std::sqrt(a) / (2 * W) : 0;
}
double DeltaBreitWigner(double W) {
  // Pure in W, and the cross-section integrals ask for one W at every Q2 node in a row: the last
  // value is kept (keyed by W's bits).
  thread_local uint64_t lastW = 0;
  thread_local double lastValue = 0;
  thread_local bool kept = false;
  const uint64_t bits = std::bit_cast<uint64_t>(W);
  if (kept && bits == lastW) return lastValue;
  const double q = PionMomentumInDelta(W), q0 = PionMomentumInDelta(kDeltaMass);
  const double gamma = kDeltaWidth * std::pow(q / q0, 3) * kDeltaMass / W;
  const double d = W * W - kDeltaMass * kDeltaMass;
  lastValue = 2 / kPi * W * W * gamma / (d * d + W * W * gamma * gamma) * (kDeltaMass / W);
  lastW = bits;
  kept = true;
  return lastValue;
}
// Isospin weight of the Delta charge state a probe and hit nucleon make (CC: 1 for the
// Delta++/Delta-, 1/3 for the Delta+/Delta0; NC: 2/3 on either nucleon, scaled by the LS ratio).
double DeltaIsospinWeight(const ProbeNucleon& pn) {
  if (!pn.cc) return 2.0 / 3.0;
  const bool anti = IsAnti(pn.probe);
  const bool toDoubleCharge = anti ? pn.nucleon == 2112 : pn.nucleon == 2212;
  return toDoubleCharge ? 1.0 : 1.0 / 3.0;
}
constexpr double kDeltaNorm = 3.0;  // sets nu p -> l- Delta++ to about 0.8e-38 cm2 at a few GeV
constexpr double kWMaxDelta = 1.6;
}  // namespace

double RESDiffXSec(const ModelParameters& p, const ProbeNucleon& pn, double E, double W, double Q2) {
  const double M = kNucleonMass, ml = OutgoingLeptonMass(pn.probe, pn.cc);
  if (W <= M + kPionMass || W > kWMaxDelta) return 0;
  double q2min, q2max;
  if (!Q2Range(M * M + 2 * M * E, M, ml, W, q2min, q2max) || Q2 < q2min || Q2 > q2max) return 0;
  const double y = (W * W - M * M + Q2) / (2 * M * E);
  if (y <= 0 || y >= 1) return 0;
  const double Ma = pn.cc ? p.MaCCRES : p.MaNCRES, Mv = pn.cc ? p.MvCCRES : p.MvNCRES;
  const double ff = 0.5 * (Dipole(Q2, Ma) * Dipole(Q2, Ma) + Dipole(Q2, Mv) * Dipole(Q2, Mv));
  const bool anti = IsAnti(pn.probe);
  const double helicity = anti ? 0.25 + 0.75 * (1 - y) * (1 - y) : 0.75 + 0.25 * (1 - y) * (1 - y);
  const double coupling = pn.cc ? kCos2Cabibbo * p.NormCCRES : LlewellynSmithRatio(p, anti) * p.NormNCRES * p.NormNC;
  return kDeltaNorm * DeltaIsospinWeight(pn) * coupling * kGF * kGF / (2 * kPi) * kGeV2ToCm2_38 * ff * helicity *
         DeltaBreitWigner(W);
}

double OnePionProbability(double W) {
  const double w2 = kNucleonMass + 2 * kPionMass;
  if (W <= w2) return 1;
  return std::max(0.3, 1 - 0.7 * (W - w2) / (kWCut - w2));
}

double NonResFactor(const ModelParameters& p, const ProbeNucleon& pn, int mult) {
  return p.NonRes[IsAnti(pn.probe) ? 1 : 0][pn.nucleon == 2212 ? 0 : 1][pn.cc ? 0 : 1][mult > 0 ? 1 : 0];
}

double NonResAverage(const ModelParameters& p, const ProbeNucleon& pn, double W) {
  if (W >= kWCut) return 1;
  const double p1 = OnePionProbability(W);
  return p1 * NonResFactor(p, pn, 0) + (1 - p1) * NonResFactor(p, pn, 1);
}

double DISDiffXSec(const ModelParameters& p, const ProbeNucleon& pn, double E, double x, double y) {
  if (x <= 0 || x >= 1 || y <= 0 || y >= 1) return 0;
  const double M = kNucleonMass, ml = OutgoingLeptonMass(pn.probe, pn.cc);
  const double Q2 = 2 * M * E * x * y;
  const double W2 = M * M + 2 * M * E * y * (1 - x);
  const double W = std::sqrt(W2);
  if (W <= M + kPionMass) return 0;
  // The lepton must be able to carry its mass: E_l = E(1 - y) >= ml and Q2 within the limits.
  double q2min, q2max;
  if (!Q2Range(M * M + 2 * M * E, M, ml, W, q2min, q2max) || Q2 < q2min || Q2 > q2max) return 0;
  const Partons pr = ProtonPartons(x);
  // Neutron densities by isospin.
  const bool proton = pn.nucleon == 2212;
  const double u = (proton ? pr.uv : pr.dv) + pr.sea, d = (proton ? pr.dv : pr.uv) + pr.sea;
  const double ubar = pr.sea, dbar = pr.sea, s = pr.strange, sbar = pr.strange;
  const double omy2 = (1 - y) * (1 - y);
  const bool anti = IsAnti(pn.probe);
  double bracket;
  double propagator;
  if (pn.cc) {
    // nu: d, s absorb the W+ (flat in y), ubar with (1 - y)^2; nubar the mirror.
    bracket = anti ? (dbar + sbar) + u * omy2 : (d + s) + ubar * omy2;
    bracket *= p.NormDISCC * (anti ? p.RnubarnuCC : 1.0);
    propagator = 1 / ((1 + Q2 / (kWMass * kWMass)) * (1 + Q2 / (kWMass * kWMass)));
  } else {
    const double s2 = p.Sin2ThetaW;
    const double uL = 0.5 - 2.0 / 3.0 * s2, uR = -2.0 / 3.0 * s2, dL = -0.5 + 1.0 / 3.0 * s2, dR = 1.0 / 3.0 * s2;
    auto term = [&](double gl, double gr, double q, double qbar) {
      const double a = gl * gl + gr * gr * omy2, b = gr * gr + gl * gl * omy2;
      return anti ? a * qbar + b * q : a * q + b * qbar;
    };
    bracket = (term(uL, uR, u, ubar) + term(dL, dR, d, dbar) + term(dL, dR, s, sbar)) * p.NormNC;
    propagator = 1 / ((1 + Q2 / (kZMass * kZMass)) * (1 + Q2 / (kZMass * kZMass)));
  }
  // The parton densities are momentum densities x q(x): the 2x q(x) of the formula is 2 (x q).
  const double sigma0 = kGF * kGF * M * E / kPi * kGeV2ToCm2_38;
  return sigma0 * 2 * bracket * propagator * NonResAverage(p, pn, W);
}

double COHDiffXSec(const ModelParameters& p, int probePdg, bool cc, int A, double E, double Q2, double y) {
  if (A < 2 || y <= 0 || y >= 1) return 0;
  const double M = kNucleonMass, ml = OutgoingLeptonMass(probePdg, cc);
  const double nu = y * E;
  if (nu <= kPionMass + 1e-6 || E * (1 - y) <= ml) return 0;
  // Lepton kinematics: Q2 within the limits of an outgoing lepton of energy E - nu.
  const double El = E - nu, pl = std::sqrt(std::max(El * El - ml * ml, 0.0));
  const double q2lo = 2 * E * (El - pl) - ml * ml, q2hi = 2 * E * (El + pl) - ml * ml;
  if (Q2 < std::max(q2lo, 0.0) || Q2 > q2hi) return 0;
  const double x = Q2 / (2 * M * nu);
  if (x >= 1) return 0;
  // Rein-Sehgal: PCAC pion amplitude times the pion-nucleus elastic cross section, t integrated
  // from |t_min| with slope b = R0^2 A^(2/3) / 3, nuclear absorption exp(-<L>/lambda).
  const double fpi = 0.93 * kPionMass;
  const double sigmaPiN = 40.0 / 0.3893794;  // 40 mb in GeV^-2
  const double r = 0.3;
  const double R0 = p.R0COHpi * 5.068;  // fm in GeV^-1
  const double b = R0 * R0 * std::pow(A, 2.0 / 3.0) / 3;
  const double tmin = (Q2 + kPionMass * kPionMass) * (Q2 + kPionMass * kPionMass) / (4 * nu * nu);
  // <L> = 9R/16 through nuclear matter of 0.16 nucleons/fm3 with a 25 mb pion-nucleon inelastic cross section.
  const double absorption = std::exp(-9.0 / 16.0 * p.R0COHpi * std::cbrt(A) * 0.16 * 2.5);
  const double propagator = Dipole(Q2, p.MaCOHpi) * (1 + Q2 / (p.MaCOHpi * p.MaCOHpi));  // (Ma2/(Ma2+Q2))^2
  const double dxdy = kGF * kGF * M * E / (2 * kPi * kPi) * fpi * fpi * A * A * (1 - y) * sigmaPiN * sigmaPiN *
                      (1 + r * r) / (16 * kPi) * propagator * std::exp(-b * tmin) / b * absorption;
  const double coupling = cc ? kCos2Cabibbo : LlewellynSmithRatio(p, probePdg < 0) * p.NormNC;
  // dx = dQ2 / (2 M nu)
  return dxdy / (2 * M * nu) * coupling * kGeV2ToCm2_38;
}

double QEXSec(const ModelParameters& p, const ProbeNucleon& pn, double E) {
  const double M = kNucleonMass, ml = OutgoingLeptonMass(pn.probe, pn.cc);
  double lo, hi;
  if (!Q2Range(M * M + 2 * M * E, M, ml, M, lo, hi)) return 0;
  return Integrate([&](double q2) { return QEDiffXSec(p, pn, E, q2); }, lo, hi, 6);
}

double QEXSecPauli(const ModelParameters& p, const ProbeNucleon& pn, double E, double kF) {
  const double M = kNucleonMass, ml = OutgoingLeptonMass(pn.probe, pn.cc);
  double lo, hi;
  if (!Q2Range(M * M + 2 * M * E, M, ml, M, lo, hi)) return 0;
  return Integrate([&](double q2) { return QEDiffXSec(p, pn, E, q2) * PauliSuppression(q2, kF); }, lo, hi, 6);
}

double RESXSec(const ModelParameters& p, const ProbeNucleon& pn, double E) {
  const double M = kNucleonMass, ml = OutgoingLeptonMass(pn.probe, pn.cc);
  const double wmin = M + kPionMass;
  const double wmax = std::min(kWMaxDelta, std::sqrt(M * M + 2 * M * E) - ml);
  return Integrate(
      [&](double W) {
        double lo, hi;
        if (!Q2Range(M * M + 2 * M * E, M, ml, W, lo, hi)) return 0.0;
        return Integrate([&](double q2) { return RESDiffXSec(p, pn, E, W, q2); }, lo, hi, 2);
      },
      wmin, wmax, 6);
}

double DISXSec(const ModelParameters& p, const ProbeNucleon& pn, double E) {
  // x on a logarithmic scale (the sea rises at small x), y linear.
  const double lxmin = std::log(1e-5);
  return Integrate(
      [&](double lx) {
        const double x = std::exp(lx);
        return x * Integrate([&](double y) { return DISDiffXSec(p, pn, E, x, y); }, 0.0, 1.0, 3);
      },
      lxmin, 0.0, 5);
}

double COHXSec(const ModelParameters& p, int probePdg, bool cc, int A, double E) {
  if (A < 2) return 0;
  const double ymin = kPionMass / E;
  if (ymin >= 1) return 0;
  return Integrate(
      [&](double ly) {
        const double y = std::exp(ly);
        return y * Integrate([&](double lq) { return std::exp(lq) * COHDiffXSec(p, probePdg, cc, A, E, std::exp(lq), y); },
                             std::log(1e-6), std::log(2 * E * E), 3);
      },
      std::log(ymin), 0.0, 3);
}

FermiGas NuclearModel(int Z, int A) {
  if (A <= 1) return {};
  if (A <= 4) return {0.169, 0.017};
  if (Z <= 6) return {0.221, 0.025};
  if (Z <= 8) return {0.225, 0.027};
  if (Z <= 22) return {0.240, 0.030};
  return {0.250, 0.033};
}

double PauliSuppression(double Q2, double kF) {
  if (kF <= 0) return 1;
  const double M = kNucleonMass;
  const double nu = Q2 / (2 * M);
  const double q = std::sqrt(Q2 + nu * nu);
  if (q >= 2 * kF) return 1;
  const double r = q / kF;
  return 0.75 * r - r * r * r / 16;
}

double NuclearMass(int Z, int A) {
  if (A == 1) return Z == 1 ? kProtonMass : kNeutronMass;
  // Semi-empirical binding energy (GeV).
  const double a = A, z = Z;
  double B = 0.01575 * a - 0.0178 * std::pow(a, 2.0 / 3.0) - 0.000711 * z * (z - 1) / std::cbrt(a) -
             0.0237 * (a - 2 * z) * (a - 2 * z) / a;
  if (A > 4) {
    const int n = A - Z;
    if (Z % 2 == 0 && n % 2 == 0) B += 0.0112 / std::sqrt(a);
    if (Z % 2 == 1 && n % 2 == 1) B -= 0.0112 / std::sqrt(a);
  } else {
    B = 0.0;
  }
  return Z * kProtonMass + (A - Z) * kNeutronMass - std::max(B, 0.0);
}

}  // namespace lite
}  // namespace genie
