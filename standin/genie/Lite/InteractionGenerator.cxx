#include "Lite/InteractionGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CLHEP/Random/RandomEngine.h"
#include "cetlib_except/exception.h"

namespace genie {
namespace lite {

using namespace constants;

struct InteractionGenerator::Table {
  int probe = 0;
  std::vector<double> free[3][2][2];  // [QE, RES, DIS][CC, NC][p, n], per free nucleon
  struct PerTarget {
    std::vector<double> qeBound[2][2];  // [CC, NC][p, n], Pauli suppressed
    std::vector<double> coh[2];         // [CC, NC], per nucleus
  };
  std::vector<PerTarget> targets;
};

namespace {

constexpr double kEMin = 0.05;
constexpr int kStatusInitial = 0, kStatusStable = 1, kStatusDecayed = 3, kStatusHitNucleon = 11,
              kStatusRemnant = 15;
// Attempts at one interaction's kinematics before its channel counts as closed at that energy.
constexpr int kKinematicsAttempts = 100000, kCoherentAttempts = 200000;

cet::exception Error() { return cet::exception("InteractionGenerator"); }

/// Refuses a table entry that is negative or not finite: every draw would inherit it.
void CheckTable(const std::vector<double>& v, double logEMin, double logEStep, int probe, const std::string& name) {
  for (size_t i = 0; i < v.size(); ++i)
    if (!(v[i] >= 0) || !std::isfinite(v[i]))
      throw Error() << "damaged cross-section table of probe " << probe << ", " << name << ": " << v[i] << " at "
                    << std::exp(logEMin + static_cast<double>(i) * logEStep)
                    << " GeV (the model parameters give no valid cross section)\n";
}

double Flat(CLHEP::HepRandomEngine& rng) { return rng.flat(); }

double MassOf(int pdg) {
  switch (std::abs(pdg)) {
    case 2212: return kProtonMass;
    case 2112: return kNeutronMass;
    case 211: return kPionMass;
    case 111: return kPi0Mass;
    case 11: return kElectronMass;
    case 13: return kMuonMass;
    case 15: return kTauMass;
  }
  return 0;
}

TLorentzVector Boost(const TLorentzVector& v, const TVector3& beta) {
  const double b2 = beta.Mag2();
  if (b2 <= 0) return v;
  const double gamma = 1 / std::sqrt(1 - b2);
  const double bp = beta.Dot(v.Vect());
  const double g2 = (gamma - 1) / b2;
  const TVector3 p = v.Vect() + beta * (g2 * bp + gamma * v.E());
  return TLorentzVector(p, gamma * (v.E() + bp));
}

TVector3 IsotropicDirection(CLHEP::HepRandomEngine& rng) {
  const double c = 2 * Flat(rng) - 1, s = std::sqrt(std::max(0.0, 1 - c * c)), phi = 2 * kPi * Flat(rng);
  return TVector3(s * std::cos(phi), s * std::sin(phi), c);
}

double TwoBodyMomentum(double M, double m1, double m2) {
  const double a = (M * M - (m1 + m2) * (m1 + m2)) * (M * M - (m1 - m2) * (m1 - m2));
  return a > 0 ? std::sqrt(a) / (2 * M) : 0;
}

/// Decays `parent` isotropically (in its rest frame) into n bodies of the given masses by
/// n-body phase space (accept-reject on the phase-space weight); empty when no configuration is
/// accepted within the attempt limit (the caller draws again).
std::vector<TLorentzVector> PhaseSpaceDecay(CLHEP::HepRandomEngine& rng, const TLorentzVector& parent,
                                            const std::vector<double>& masses, bool leadingBackward = false) {
  const size_t n = masses.size();
  const double M = parent.M();
  double sumM = 0;
  for (double m : masses) sumM += m;
  const double T = M - sumM;
  // Upper bound of the weight.
  double wmax = 1, emmax = T + masses[0], emmin = 0;
  for (size_t i = 1; i < n; ++i) {
    emmin += masses[i - 1];
    emmax += masses[i];
    wmax *= TwoBodyMomentum(emmax, emmin, masses[i]);
  }
  std::vector<double> r(n), invM(n);
  std::vector<double> pd(n);
  for (int attempt = 0; attempt < 20000; ++attempt) {
    r[0] = 0;
    r[n - 1] = 1;
    for (size_t i = 1; i + 1 < n; ++i) r[i] = Flat(rng);
    std::sort(r.begin() + 1, r.end() - 1);
    double partial = 0;
    for (size_t i = 0; i < n; ++i) {
      partial += masses[i];
      invM[i] = r[i] * T + partial;
    }
    double w = 1;
    for (size_t i = 1; i < n; ++i) {
      pd[i] = TwoBodyMomentum(invM[i], invM[i - 1], masses[i]);
      w *= pd[i];
    }
    if (Flat(rng) * wmax > w) continue;
    // Build the momenta from the lightest subsystem up.
    std::vector<TLorentzVector> out(n);
    out[0].SetXYZM(0, 0, 0, masses[0]);
    for (size_t i = 1; i < n; ++i) {
      const TVector3 dir = IsotropicDirection(rng);
      out[i].SetVectM(dir * pd[i], masses[i]);
      // Particles 0..i-1 recoil against particle i in the subsystem's rest frame.
      const double eSub = std::sqrt(pd[i] * pd[i] + invM[i - 1] * invM[i - 1]);
      const TVector3 beta = dir * (-pd[i] / eSub);
      for (size_t j = 0; j < i; ++j) out[j] = Boost(out[j], beta);
    }
    const TVector3 beta = parent.Vect() * (1 / parent.E());
    // Target fragmentation: the first body (the nucleon) goes backward along the system's flight
    // direction. Flipping every longitudinal component keeps the rest-frame sums and energies.
    if (leadingBackward && beta.Mag2() > 0) {
      const TVector3 axis = beta.Unit();
      if (out[0].Vect().Dot(axis) > 0)
        for (auto& v : out) v.SetVect(v.Vect() - axis * (2 * v.Vect().Dot(axis)));
    }
    for (auto& v : out) v = Boost(v, beta);
    return out;
  }
  return {};
}

int DeltaPdg(int charge) { return charge == 2 ? 2224 : charge == 1 ? 2214 : charge == 0 ? 2114 : 1114; }

/// simb interaction type of resonant single-pion production.
int ResonantType(bool anti, bool cc, int hitNucleon, int finalNucleon, int pionPdg) {
  const bool p = hitNucleon == 2212, fp = finalNucleon == 2212;
  if (cc && !anti) return p ? 1003 : (fp ? 1004 : 1005);
  if (cc && anti) return !p ? 1010 : (fp ? 1012 : 1011);
  const int base = anti ? 1013 : 1006;
  if (p) return base + (pionPdg == 111 ? 0 : 1);
  return base + (pionPdg == 111 ? 2 : 3);
}

TVector3 RotateFromZ(const TVector3& v, const TVector3& dir);

/// Builds the outgoing lepton for energy transfer nu and Q2 in the rest frame of the struck
/// system, where the probe has four-momentum kRest; false when the lepton cannot be made.
bool LeptonInRestFrame(CLHEP::HepRandomEngine& rng, const TLorentzVector& kRest, double ml, double nu, double Q2,
                       TLorentzVector& lep) {
  const double Er = kRest.E();
  const double El = Er - nu;
  if (El <= ml) return false;
  const double pl = std::sqrt(El * El - ml * ml);
  const double cosT = (2 * Er * El - ml * ml - Q2) / (2 * Er * pl);
  if (!(cosT >= -1 && cosT <= 1)) return false;
  const double sinT = std::sqrt(std::max(0.0, 1 - cosT * cosT)), phi = 2 * kPi * Flat(rng);
  const TVector3 p(pl * sinT * std::cos(phi), pl * sinT * std::sin(phi), pl * cosT);
  lep = TLorentzVector(RotateFromZ(p, kRest.Vect().Unit()), El);
  return true;
}

/// Rotation taking +z to `dir` applied to v.
TVector3 RotateFromZ(const TVector3& v, const TVector3& dir) {
  const TVector3 z(0, 0, 1);
  const TVector3 axis = z.Cross(dir);
  const double s = axis.Mag(), c = dir.Z();
  if (s < 1e-15) return c > 0 ? v : TVector3(v.X(), -v.Y(), -v.Z());
  const TVector3 k = axis * (1 / s);
  return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1 - c));
}

}  // namespace

std::string ChannelName(Channel ch, bool cc, int nucleon) {
  static const char* const kNames[] = {"quasi-elastic", "resonant", "deep-inelastic", "coherent"};
  std::string name = std::string(cc ? "CC " : "NC ") + kNames[static_cast<int>(ch)];
  if (nucleon == 2212) name += " on protons";
  if (nucleon == 2112) name += " on neutrons";
  return name;
}

InteractionGenerator::InteractionGenerator(const ModelParameters& params, std::vector<int> probes,
                                           std::vector<std::array<int, 2>> targets, double eMax,
                                           ProcessSelection selection)
    : fParams(params), fProbes(std::move(probes)), fTargets(std::move(targets)), fSelection(selection) {
  eMax = std::max(eMax, 1.0) * 1.05;
  fNE = 48;
  fLogEMin = std::log(kEMin);
  fLogEStep = (std::log(eMax) - fLogEMin) / (fNE - 1);
  for (int probe : fProbes) {
    Table tab;
    tab.probe = probe;
    for (int cc = 0; cc < 2; ++cc)
      for (int nuc = 0; nuc < 2; ++nuc) {
        const ProbeNucleon pn{probe, nuc == 0 ? 2212 : 2112, cc == 0};
        for (int ch = 0; ch < 3; ++ch) tab.free[ch][cc][nuc].resize(static_cast<size_t>(fNE));
        for (int i = 0; i < fNE; ++i) {
          const double E = std::exp(fLogEMin + i * fLogEStep);
          tab.free[0][cc][nuc][static_cast<size_t>(i)] = QEXSec(fParams, pn, E);
          tab.free[1][cc][nuc][static_cast<size_t>(i)] = RESXSec(fParams, pn, E);
          tab.free[2][cc][nuc][static_cast<size_t>(i)] = DISXSec(fParams, pn, E);
        }
        for (Channel ch : {Channel::kQE, Channel::kRES, Channel::kDIS})
          CheckTable(tab.free[static_cast<int>(ch)][cc][nuc], fLogEMin, fLogEStep, probe,
                     ChannelName(ch, cc == 0, pn.nucleon) + " (free nucleon)");
      }
    for (const auto& [Z, A] : fTargets) {
      Table::PerTarget pt;
      const FermiGas fg = NuclearModel(Z, A);
      for (int cc = 0; cc < 2; ++cc) {
        pt.coh[cc].resize(static_cast<size_t>(fNE));
        for (int nuc = 0; nuc < 2; ++nuc) {
          const ProbeNucleon pn{probe, nuc == 0 ? 2212 : 2112, cc == 0};
          pt.qeBound[cc][nuc].resize(static_cast<size_t>(fNE));
          for (int i = 0; i < fNE; ++i) {
            const double E = std::exp(fLogEMin + i * fLogEStep);
            pt.qeBound[cc][nuc][static_cast<size_t>(i)] =
                A > 1 ? QEXSecPauli(fParams, pn, E, fg.kF) : tab.free[0][cc][nuc][static_cast<size_t>(i)];
          }
          CheckTable(pt.qeBound[cc][nuc], fLogEMin, fLogEStep, probe,
                     ChannelName(Channel::kQE, cc == 0, pn.nucleon) + " of " + std::to_string(NucleusPdg(Z, A)));
        }
        for (int i = 0; i < fNE; ++i)
          pt.coh[cc][static_cast<size_t>(i)] = COHXSec(fParams, probe, cc == 0, A, std::exp(fLogEMin + i * fLogEStep));
        CheckTable(pt.coh[cc], fLogEMin, fLogEStep, probe,
                   ChannelName(Channel::kCOH, cc == 0, 0) + " of " + std::to_string(NucleusPdg(Z, A)));
      }
      tab.targets.push_back(std::move(pt));
    }
    fTables.push_back(std::move(tab));
  }
}

InteractionGenerator::~InteractionGenerator() = default;

const InteractionGenerator::Table& InteractionGenerator::TableOf(int probe) const {
  for (const Table& t : fTables)
    if (t.probe == probe) return t;
  throw Error() << "no cross-section table for probe " << probe << "\n";
}

double InteractionGenerator::Interp(const std::vector<double>& v, double E) const {
  if (E <= kEMin) return 0;
  const double u = (std::log(E) - fLogEMin) / fLogEStep;
  const int i = std::min(static_cast<int>(u), fNE - 2);
  const double f = std::min(u - i, 1.0);
  return v[static_cast<size_t>(i)] * (1 - f) + v[static_cast<size_t>(i + 1)] * f;
}

double InteractionGenerator::PerNucleon(int probe, int t, double E, Channel ch, bool cc, int nucleon) const {
  const Table& tab = TableOf(probe);
  const int c = cc ? 0 : 1, n = nucleon == 2212 ? 0 : 1;
  switch (ch) {
    case Channel::kQE: return Interp(tab.targets[static_cast<size_t>(t)].qeBound[c][n], E);
    case Channel::kRES: return Interp(tab.free[1][c][n], E);
    case Channel::kDIS: return Interp(tab.free[2][c][n], E);
    case Channel::kCOH: return 0;
  }
  return 0;
}

double InteractionGenerator::ChannelXSec(int probe, int t, double E, Channel ch, bool cc) const {
  if ((fSelection == ProcessSelection::kCC && !cc) || (fSelection == ProcessSelection::kNC && cc)) return 0;
  const auto& [Z, A] = fTargets[static_cast<size_t>(t)];
  if (ch == Channel::kCOH) return Interp(TableOf(probe).targets[static_cast<size_t>(t)].coh[cc ? 0 : 1], E);
  return Z * PerNucleon(probe, t, E, ch, cc, 2212) + (A - Z) * PerNucleon(probe, t, E, ch, cc, 2112);
}

double InteractionGenerator::TotalXSec(int probe, int t, double E) const {
  double sum = 0;
  for (int cc = 0; cc < 2; ++cc)
    for (Channel ch : {Channel::kQE, Channel::kRES, Channel::kDIS, Channel::kCOH})
      sum += ChannelXSec(probe, t, E, ch, cc == 0);
  return sum;
}

bool InteractionGenerator::Generate(CLHEP::HepRandomEngine& rng, int probe, double E, int t,
                                    GeneratedInteraction& out) const {
  if (!(E > 0) || !std::isfinite(E)) throw Error() << "probe " << probe << " energy " << E << " GeV is not positive\n";
  const auto [Z, A] = fTargets[static_cast<size_t>(t)];
  out = GeneratedInteraction();
  out.probe = probe;
  out.Z = Z;
  out.A = A;
  out.targetPdg = NucleusPdg(Z, A);
  const bool anti = probe < 0;

  // Channel, current and hit nucleon by their cross sections.
  struct Option {
    Channel ch;
    bool cc;
    int nucleon;
    double xs;
  };
  std::vector<Option> options;
  double total = 0;
  for (int cc = 0; cc < 2; ++cc) {
    if ((fSelection == ProcessSelection::kCC && cc == 1) || (fSelection == ProcessSelection::kNC && cc == 0)) continue;
    for (Channel ch : {Channel::kQE, Channel::kRES, Channel::kDIS}) {
      for (int nucleon : {2212, 2112}) {
        const int count = nucleon == 2212 ? Z : A - Z;
        const double xs = count * PerNucleon(probe, t, E, ch, cc == 0, nucleon);
        if (xs > 0) options.push_back({ch, cc == 0, nucleon, xs}), total += xs;
      }
    }
    const double coh = ChannelXSec(probe, t, E, Channel::kCOH, cc == 0);
    if (coh > 0) options.push_back({Channel::kCOH, cc == 0, 0, coh}), total += coh;
  }
  if (!(total > 0))
    throw Error() << "no interaction possible for probe " << probe << " at " << E << " GeV on " << out.targetPdg
                  << ": every channel's cross section is zero there (such an energy must not be drawn)\n";
  double pick = Flat(rng) * total;
  Option chosen = options.back();
  for (const Option& o : options) {
    if ((pick -= o.xs) < 0) {
      chosen = o;
      break;
    }
  }
  out.channel = chosen.ch;
  out.cc = chosen.cc;
  out.hitNucleon = chosen.nucleon;
  out.xsec = chosen.xs / (chosen.nucleon == 2212 ? std::max(Z, 1) : chosen.nucleon == 2112 ? std::max(A - Z, 1) : 1);
  // The tables are made on a free nucleon at rest and interpolated between their nodes; the
  // kinematics on a bound nucleon (binding, Fermi motion, Pauli blocking) open at another energy.
  // Below it, and in a sliver above it where hardly any configuration is allowed, no attempt
  // succeeds: the channel drawn is closed at E and no interaction is made.
  const auto closed = [&out] {
    out.particles.clear();
    return false;
  };

  const ProbeNucleon pn{probe, chosen.nucleon, chosen.cc};
  const double ml = OutgoingLeptonMass(probe, chosen.cc);
  const int lepPdg = OutgoingLeptonPdg(probe, chosen.cc);
  const double MA = NuclearMass(Z, A);
  // Quasi-elastic: when even the most energetic struck nucleon cannot give the lepton and the
  // least energetic final nucleon above the Fermi sea, energy conservation closes it outright.
  const int qeNucleon = chosen.cc ? (anti ? 2112 : 2212) : chosen.nucleon;
  if (chosen.ch == Channel::kQE) {
    const FermiGas fg = NuclearModel(Z, A);
    const double mIn = MassOf(chosen.nucleon), mOut = MassOf(qeNucleon);
    if (E + std::sqrt(fg.kF * fg.kF + mIn * mIn) - fg.Eb < ml + std::sqrt(fg.kF * fg.kF + mOut * mOut)) return closed();
  }
  const TLorentzVector k(0, 0, E, E);
  out.probeP4 = k;
  auto& parts = out.particles;
  parts.push_back({probe, kStatusInitial, -1, 0, k});
  parts.push_back({out.targetPdg, kStatusInitial, -1, MA, TLorentzVector(0, 0, 0, MA)});

  if (chosen.ch == Channel::kCOH) {
    out.mode = 3;
    out.nuanceType = chosen.cc ? 1097 : 1096;
    const int pionPdg = chosen.cc ? (anti ? -211 : 211) : 111;
    const double mpi = MassOf(pionPdg);
    // Accept-reject in (log Q2, log y).
    const double lqMin = std::log(1e-4), lqMax = std::log(std::max(2 * E * E, 1e-3));
    const double lyMin = std::log(mpi / E), lyMax = 0;
    double fmax = 0;
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 24; ++j) {
        const double q2 = std::exp(lqMin + (i + 0.5) * (lqMax - lqMin) / 24);
        const double y = std::exp(lyMin + (j + 0.5) * (lyMax - lyMin) / 24);
        fmax = std::max(fmax, q2 * y * COHDiffXSec(fParams, probe, chosen.cc, A, E, q2, y));
      }
    fmax *= 2.0;
    for (int attempt = 0;; ++attempt) {
      if (attempt > kCoherentAttempts) return closed();
      const double q2 = std::exp(lqMin + Flat(rng) * (lqMax - lqMin));
      const double y = std::exp(lyMin + Flat(rng) * (lyMax - lyMin));
      const double f = q2 * y * COHDiffXSec(fParams, probe, chosen.cc, A, E, q2, y);
      if (Flat(rng) * fmax > f) continue;
      TLorentzVector lep;
      if (!LeptonInRestFrame(rng, k, ml, y * E, q2, lep)) continue;
      const TLorentzVector q = k - lep;
      const TLorentzVector sys = q + TLorentzVector(0, 0, 0, MA);
      const double rs = sys.M();
      if (!(rs > mpi + MA)) continue;
      // pi + nucleus in the system's rest frame, angle from exp(-b|t|).
      const TVector3 beta = sys.Vect() * (1 / sys.E());
      const TLorentzVector qStar = Boost(q, -beta);
      const double pStar = TwoBodyMomentum(rs, mpi, MA), ePi = std::sqrt(pStar * pStar + mpi * mpi);
      const double R0 = fParams.R0COHpi * 5.068, b = R0 * R0 * std::pow(A, 2.0 / 3.0) / 3;
      const double a = 2 * b * qStar.P() * pStar;
      const double u = Flat(rng);
      const double c = a > 1e-8 ? 1 + std::log(u + (1 - u) * std::exp(-2 * a)) / a : 2 * u - 1;
      const TVector3 qdir = qStar.Vect().Unit();
      TVector3 perp = qdir.Orthogonal().Unit();
      const double phi = 2 * kPi * Flat(rng);
      perp = perp * std::cos(phi) + qdir.Cross(perp) * std::sin(phi);
      const double s = std::sqrt(std::max(0.0, 1 - c * c));
      const TVector3 pv = (qdir * c + perp * s) * pStar;
      const TLorentzVector piLab = Boost(TLorentzVector(pv, ePi), beta);
      const TLorentzVector recoil = sys - piLab;
      out.diffXsec = f / (q2 * y);
      out.t = std::abs((q - piLab).M2());
      out.leptonIndex = 2;
      parts.push_back({lepPdg, kStatusStable, 0, MassOf(lepPdg), lep});
      parts.push_back({pionPdg, kStatusStable, 1, mpi, piLab});
      parts.push_back({out.targetPdg, kStatusStable, 1, MA, recoil});
      out.hadSystP4 = piLab;
      const double M = kNucleonMass;
      out.Q2 = -q.M2();
      out.q2 = q.M2();
      out.y = q.E() / E;
      out.x = out.Q2 / (2 * M * q.E());
      out.W = mpi;
      break;
    }
  } else {
    // Struck nucleon: Fermi gas momentum (p2 distribution up to kF), binding taken from its energy.
    const FermiGas fg = NuclearModel(Z, A);
    const double mN = MassOf(chosen.nucleon);
    const int hitIndex = 2;
    out.hitNucleonIndex = hitIndex;
    const int nucleonCharge = chosen.nucleon == 2212 ? 1 : 0;
    const int hadCharge = HadronicCharge(probe, chosen.nucleon, chosen.cc);
    TLorentzVector pN, lep;
    std::vector<GeneratedParticle> hadrons;
    GeneratedParticle resonance;
    bool haveResonance = false;
    for (int attempt = 0;; ++attempt) {
      if (attempt > kKinematicsAttempts) return closed();
      hadrons.clear();
      haveResonance = false;
      if (A > 1) {
        const double p = fg.kF * std::cbrt(Flat(rng));
        pN.SetVect(IsotropicDirection(rng) * p);
        pN.SetE(std::sqrt(p * p + mN * mN) - fg.Eb);
      } else {
        pN.SetXYZT(0, 0, 0, mN);
      }
      const double mOff = pN.M();
      const TVector3 betaN = pN.Vect() * (1 / pN.E());
      const TLorentzVector kRest = Boost(k, -betaN);  // the probe in the nucleon's rest frame
      const double Er = kRest.E();
      double nu = 0, Q2 = 0, f = 0;
      if (chosen.ch == Channel::kQE) {
        double lo, hi;
        const double mOut = MassOf(qeNucleon);
        if (!Q2Range(mOff * mOff + 2 * mOff * Er, mOff, ml, mOut, lo, hi)) continue;
        double fmax = 0;
        for (int i = 0; i < 32; ++i) fmax = std::max(fmax, QEDiffXSec(fParams, pn, Er, lo + (i + 0.5) * (hi - lo) / 32));
        Q2 = lo + Flat(rng) * (hi - lo);
        f = QEDiffXSec(fParams, pn, Er, Q2);
        if (Flat(rng) * fmax * 1.3 > f) continue;
        nu = (Q2 + mOut * mOut - mOff * mOff) / (2 * mOff);
        if (!LeptonInRestFrame(rng, kRest, ml, nu, Q2, lep)) continue;
        lep = Boost(lep, betaN);
        const TLorentzVector pOut = k + pN - lep;
        if (A > 1 && pOut.P() < fg.kF) continue;  // Pauli blocking
        hadrons.push_back({qeNucleon, kStatusStable, hitIndex, mOut, pOut});
        out.mode = 0;
        out.nuanceType = chosen.cc ? 1001 : 1002;
      } else if (chosen.ch == Channel::kRES) {
        const double wmin = kNucleonMass + kPionMass, wmax = std::min(1.6, std::sqrt(mOff * mOff + 2 * mOff * Er) - ml);
        if (wmax <= wmin) continue;
        double lo, hi;
        if (!Q2Range(mOff * mOff + 2 * mOff * Er, mOff, ml, wmin, lo, hi)) continue;
        double fmax = 0;
        for (int i = 0; i < 48; ++i)
          for (int j = 0; j < 12; ++j)
            fmax = std::max(fmax, RESDiffXSec(fParams, pn, Er, wmin + (i + 0.5) * (wmax - wmin) / 48,
                                              lo + (j + 0.5) * (hi - lo) / 12));
        const double W = wmin + Flat(rng) * (wmax - wmin);
        Q2 = lo + Flat(rng) * (hi - lo);
        f = RESDiffXSec(fParams, pn, Er, W, Q2);
        if (f <= 0 || Flat(rng) * fmax * 1.5 > f) continue;
        nu = (Q2 + W * W - mOff * mOff) / (2 * mOff);
        if (!LeptonInRestFrame(rng, kRest, ml, nu, Q2, lep)) continue;
        lep = Boost(lep, betaN);
        const TLorentzVector delta = k + pN - lep;
        const int dPdg = DeltaPdg(hadCharge);
        int nOut, piOut;
        const bool chargedMode = Flat(rng) < 1.0 / 3.0;
        switch (hadCharge) {
          case 2: nOut = 2212, piOut = 211; break;
          case 1: nOut = chargedMode ? 2112 : 2212, piOut = chargedMode ? 211 : 111; break;
          case 0: nOut = chargedMode ? 2212 : 2112, piOut = chargedMode ? -211 : 111; break;
          default: nOut = 2112, piOut = -211; break;
        }
        if (delta.M() <= MassOf(nOut) + MassOf(piOut)) continue;
        const auto decay = PhaseSpaceDecay(rng, delta, {MassOf(nOut), MassOf(piOut)});
        if (decay.empty()) continue;
        resonance = {dPdg, kStatusDecayed, hitIndex, delta.M(), delta};
        haveResonance = true;
        hadrons.push_back({nOut, kStatusStable, 3, MassOf(nOut), decay[0]});
        hadrons.push_back({piOut, kStatusStable, 3, MassOf(piOut), decay[1]});
        out.mode = 1;
        out.resonant = true;
        out.nuanceType = ResonantType(anti, chosen.cc, chosen.nucleon, nOut, piOut);
      } else {
        // Deep-inelastic / continuum: (log x, y).
        const double lxMin = std::log(1e-5);
        double fmax = 0;
        for (int i = 0; i < 24; ++i)
          for (int j = 0; j < 16; ++j) {
            const double x = std::exp(lxMin + (i + 0.5) * -lxMin / 24), y = (j + 0.5) / 16;
            fmax = std::max(fmax, x * DISDiffXSec(fParams, pn, Er, x, y));
          }
        const double x = std::exp(lxMin * (1 - Flat(rng))), y = Flat(rng);
        f = DISDiffXSec(fParams, pn, Er, x, y);
        if (f <= 0 || Flat(rng) * fmax * 2.0 > x * f) continue;
        nu = y * Er;
        Q2 = 2 * mOff * Er * x * y;
        if (!LeptonInRestFrame(rng, kRest, ml, nu, Q2, lep)) continue;
        lep = Boost(lep, betaN);
        const TLorentzVector X = k + pN - lep;
        const double W = X.M();
        if (!(W > kNucleonMass + kPionMass + 0.001)) continue;
        // Multiplicity: below kWCut the continuum's one- or multi-pion class by the NonRes
        // factors, above it a Poisson number of pions around 1.3 ln W2 + 0.5.
        int nPions;
        if (W < kWCut) {
          const double p1 = OnePionProbability(W) * NonResFactor(fParams, pn, 0);
          const double p2 = (1 - OnePionProbability(W)) * NonResFactor(fParams, pn, 1);
          nPions = Flat(rng) * (p1 + p2) < p1 ? 1 : 2 + (Flat(rng) < 0.3 ? 1 : 0);
        } else {
          const double mean = std::max(0.5 + 1.3 * std::log(W * W), 1.5);
          // Poisson by multiplication of uniforms.
          const double L = std::exp(-mean);
          int kk = 0;
          double prod = Flat(rng);
          while (prod > L) prod *= Flat(rng), ++kk;
          nPions = std::max(kk, 2);
        }
        // At least about 0.2 GeV of kinetic energy per pion: phase space near threshold is empty.
        while (nPions > 1 && kNucleonMass + nPions * (kPionMass + 0.2) > W) --nPions;
        // Leading nucleon and pion charges: charge conserved, charges drawn evenly then adjusted.
        int nucleonOut = Flat(rng) < 0.5 ? 2212 : 2112;
        int need = hadCharge - (nucleonOut == 2212 ? 1 : 0);
        if (std::abs(need) > nPions) {
          nucleonOut = nucleonOut == 2212 ? 2112 : 2212;
          need = hadCharge - (nucleonOut == 2212 ? 1 : 0);
        }
        if (std::abs(need) > nPions) continue;
        std::vector<int> charges(static_cast<size_t>(nPions));
        int sum = 0;
        for (int& c : charges) c = static_cast<int>(Flat(rng) * 3) - 1, sum += c;
        while (sum != need) {
          int& c = charges[static_cast<size_t>(Flat(rng) * nPions) % charges.size()];
          if (sum < need && c < 1) ++c, ++sum;
          else if (sum > need && c > -1) --c, --sum;
        }
        std::vector<int> codes{nucleonOut};
        for (int c : charges) codes.push_back(c > 0 ? 211 : c < 0 ? -211 : 111);
        std::vector<double> masses;
        double summ = 0;
        for (int c : codes) masses.push_back(MassOf(c)), summ += MassOf(c);
        if (summ >= W) continue;
        const auto momenta = PhaseSpaceDecay(rng, X, masses, true);
        if (momenta.empty()) continue;
        for (size_t i = 0; i < codes.size(); ++i)
          hadrons.push_back({codes[i], kStatusStable, hitIndex, masses[i], momenta[i]});
        out.mode = 2;
        out.nuanceType = chosen.cc ? 1091 : 1092;
        // The quark the current couples to: a valence quark of the struck nucleon.
        out.hitQuark = chosen.cc ? (anti ? 2 : 1) : (Flat(rng) < 0.5 ? 1 : 2);
      }
      out.diffXsec = f;
      (void)nu;
      (void)Q2;
      break;
    }
    parts.push_back({chosen.nucleon, kStatusHitNucleon, 1, mN, pN});
    if (haveResonance) parts.push_back(resonance);
    out.leptonIndex = static_cast<int>(parts.size());
    parts.push_back({lepPdg, kStatusStable, 0, MassOf(lepPdg), lep});
    TLorentzVector had;
    for (const auto& h : hadrons) {
      parts.push_back(h);
      had += h.p4;
    }
    out.hadSystP4 = had;
    if (A > 1) {
      const int remZ = Z - nucleonCharge, remA = A - 1;
      const TLorentzVector rem = TLorentzVector(0, 0, 0, MA) - pN;
      parts.push_back({NucleusPdg(remZ, remA), kStatusRemnant, 1, rem.M(), rem});
    }
    // Kinematics from the stored four-vectors.
    const TLorentzVector q = k - lep;
    const double pq = pN.Dot(q), pk = pN.Dot(k);
    out.hitNucP4 = pN;
    out.Q2 = -q.M2();
    out.q2 = q.M2();
    out.x = out.Q2 / (2 * pq);
    out.y = pq / pk;
    out.W = (pN + q).M();
    out.t = 0;
  }
  for (const auto& p : parts) {
    if (p.status != kStatusStable) continue;
    switch (p.pdg) {
      case 211: ++out.nPiPlus; break;
      case -211: ++out.nPiMinus; break;
      case 111: ++out.nPi0; break;
      case 2212: ++out.nProton; break;
      case 2112: ++out.nNeutron; break;
    }
  }
  return true;
}

/// Rotates every particle of `gi` so that the probe travels along `dir` (unit vector).
void RotateInteraction(GeneratedInteraction& gi, const TVector3& dir) {
  for (auto& p : gi.particles) p.p4.SetVect(RotateFromZ(p.p4.Vect(), dir));
  gi.probeP4.SetVect(RotateFromZ(gi.probeP4.Vect(), dir));
  gi.hitNucP4.SetVect(RotateFromZ(gi.hitNucP4.Vect(), dir));
  gi.hadSystP4.SetVect(RotateFromZ(gi.hadSystP4.Vect(), dir));
}

}  // namespace lite
}  // namespace genie
